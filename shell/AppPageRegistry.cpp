/*
 * Keeps the registered makers in a hash that is built on first use, so a registration may come as
 * early as static initialisation.
 */
#include "shell/AppPageRegistry.h"

#include <QHash>

namespace {
QHash<int, AppPageRegistry::Maker>& makers()
{
    static QHash<int, AppPageRegistry::Maker> table;
    return table;
}
} // namespace

void AppPageRegistry::registerMaker(AppTranceiver::AppType type, Maker maker)
{
    if (maker)
        makers().insert(type, std::move(maker));
    else
        makers().remove(type);
}

AppPageRegistry::Maker AppPageRegistry::maker(AppTranceiver::AppType type)
{
    return makers().value(type);
}
