#include "shell/AppPageRegistry.h"

#include "dictedit/DictEditTaskWidget.h"
#include "shell/MainWindow.h"
#include "terminal/TerminalTaskWidget.h"

// One line per kind of page the client has built in.
void AppPageRegistry::registerBuiltIns()
{
    registerMaker(AppTranceiver::TerminalApp, [](AppTranceiver* transceiver, MainWindow* window) -> TaskPageWidget* {
        return new TerminalTaskWidget(transceiver, window);
    });
    registerMaker(AppTranceiver::DictEditApp, [](AppTranceiver* transceiver, MainWindow* window) -> TaskPageWidget* {
        return new DictEditTaskWidget(transceiver, window);
    });
}
