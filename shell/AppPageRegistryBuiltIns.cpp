#include "shell/AppPageRegistry.h"

// One line per kind of page the client has built in.
void AppPageRegistry::registerBuiltIns()
{
}
