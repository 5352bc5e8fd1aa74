#include "shell/AppPageRegistry.h"

#include "dictedit/DictEditTaskWidget.h"
#include "shell/MainWindow.h"

// One line per kind of page the client has built in.
void AppPageRegistry::registerBuiltIns()
{
    registerMaker(AppTranceiver::DictEditApp, [](AppTranceiver* transceiver, MainWindow* window) -> TaskPageWidget* {
        return new DictEditTaskWidget(transceiver, window);
    });
}
