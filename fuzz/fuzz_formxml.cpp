// Form descriptions as raw bytes, in whatever shape they come: a classic session on the
// client's main window receives a screen or a pop-up whose description is the input after
// its first two bytes (the first chooses screen or pop-up and the row override, the second
// the screen id and whether the page is painted). The fuzzer mutates seeds of
// real forms and of odd shapes (other letter cases, wrapping elements, other property
// types, unknown classes and properties, broken or hostile markup) with a dictionary of
// the description's words. Whatever the page accepts places no cell outside the grid's
// rows and columns, and the page paints.

#include "FormPlacements.h"
#include "FuzzShell.h"
#include "FuzzSupport.h"
#include "InputBudget.h"

#include "SessionRig.h"

#include "classic/ApplicationConnection.h"
#include "classic/ClassicApplicationWidget.h"

namespace {

void receive(MainWindow& window, const Pb::UIEnvelope& envelope)
{
    const std::string bytes = envelope.SerializeAsString();
    window.hubChannelMessageRcvd(1, bytes.data(), int(bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vufuzz::FuzzShell::make();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size < 2)
        return 0;
    vufuzz::FuzzShell& shell = vufuzz::FuzzShell::instance();
    MainWindow& window = shell.window();
    static const int rows[] = { -1, 0, 3, 9998, 9999, 10000, 2147483647 };
    const bool popup = bytes[0] & 1;
    const int row = rows[(bytes[0] >> 1) % std::size(rows)];
    const int screenId = bytes[1] % 3;
    const bool paint = bytes[1] & 4;
    const QByteArray description(reinterpret_cast<const char*>(bytes + 2), int(size - 2));
    {
        vufuzz::InputBudget budget(size);
        vufuzz::WindowSweep sweep;
        window.hubChannelState(1, true);
        Pb::UIEnvelope handshake;
        handshake.mutable_handshake()->set_ui_version("4.2.0");
        receive(window, handshake);
        if (window.sessions().size() != 1)
            vufuzz::fail("the handshake opened no session");
        QPointer<ApplicationConnection> session = window.sessions().first();

        Pb::UIEnvelope envelope;
        envelope.set_pid(4711);
        envelope.set_window_id(7);
        if (popup) {
            envelope.mutable_load_popup()->set_screen(description.constData(), size_t(description.size()));
            envelope.mutable_load_popup()->set_screen_id(screenId);
            envelope.mutable_load_popup()->set_row(row);
        } else {
            envelope.mutable_load_screen()->set_screen(description.constData(), size_t(description.size()));
            envelope.mutable_load_screen()->set_screen_id(screenId);
            envelope.mutable_load_screen()->set_row(row);
        }
        receive(window, envelope);
        vufuzz::settle();
        if (ClassicApplicationWidget* page = session ? session->getAppWidget(7) : nullptr) {
            vufuzz::FormPlacements::checkWithinGrid(*page, description);
            if (paint)
                page->grab();
        }
        window.hubChannelState(1, false);
    }
    shell.takeChannelSent(1);
    if (!window.sessions().isEmpty())
        vufuzz::fail("a session outlived its channel");
    return 0;
}
