/*
 * Registers the two compiled-in Qt resource collections, guarded by a static flag against a second
 * run.
 */
#include "resources/VuResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must stand outside any namespace.
static void initCollections()
{
    Q_INIT_RESOURCE(vuresources);
    Q_INIT_RESOURCE(vufonts);
}

void vuInitResources()
{
    static bool initialised = false;
    if (initialised)
        return;
    initialised = true;
    initCollections();
}
