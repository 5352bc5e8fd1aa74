// A classic session on a hub channel of the client's main window, fed a run of
// screen-protocol envelopes that the fuzzer's bytes build: each carries one or two of the
// payloads a server sends, filled field by field (names of the shown screen's fields, a
// real form description, real documents and printouts for the file messages, values at
// the edges of their types), or, now and then, raw bytes. A short input makes long ones
// too: a text now and then is a piece of it repeated to thousands of characters, and an
// envelope now and then is sent thousands of times in a row, as a server may send them.
// Overlays and viewers that open stay unanswered until the channel ends. The session must
// survive all of it without a fault or a leak, go with its channel, and keep within what
// an input may cost (InputBudget), each envelope a step of its own.
//
// The window is made once and kept: each input opens channel 1, and ends it while the
// keyboard focus is where the input says (placeFocus).

#include "FuzzShell.h"
#include "FuzzSupport.h"
#include "InputBudget.h"
#include "MessageFiller.h"

#include "classic/ClassicApplicationWidget.h"
#include "classic/PageOverlays.h"
#include "classic/RingMenuButton.h"
#include "classic/RingMenuWidget.h"
#include "classic/TableLookupDialog.h"
#include "classic/VuFieldWidget.h"

#include "SessionRig.h"
#include "ViewerFixtures.h"

#include <google/protobuf/descriptor.h>

#include <QApplication>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using google::protobuf::FieldDescriptor;

const char* const kNames[] = { "name", "code", "city", "nosuch", "" };
const char* const kFileNames[] = { "prn", "report.pdf", "chart.png", "notes.txt", "page.html", "" };

// Documents a server sends for viewing, made once, in set-up.
const std::vector<std::string>& documents()
{
    static const std::vector<std::string> made = [] {
        std::vector<std::string> out;
        out.push_back(vutest::makePdf(2, QStringLiteral("Statement")).toStdString());
        out.push_back(vutest::makeImage("PNG", QSize(40, 30)).toStdString());
        out.push_back(vutest::makeImage("BMP", QSize(3, 2)).toStdString());
        out.push_back("Student  Balance\r\nA. Aho   12.50\f\r\nPage 2\n");
        return out;
    }();
    return made;
}

// Now and then a text of up to 8,160 characters: a piece of up to four characters (a
// blank when none) repeated.
std::string longString(FuzzedDataProvider& in)
{
    const size_t length = size_t(in.ConsumeIntegral<uint8_t>()) * 32;
    std::string piece = in.ConsumeRandomLengthString(4);
    if (piece.empty())
        piece = " ";
    std::string text;
    while (text.size() < length)
        text += piece;
    return text;
}

std::string someString(FuzzedDataProvider& in, const FieldDescriptor* field)
{
    if (in.ConsumeIntegralInRange(0, 15) == 0)
        return longString(in);
    if (field->name() == "screen" && in.ConsumeBool())
        return vutest::twoFieldScreen().toStdString();
    if (field->containing_type() == Pb::FileMessage::descriptor()) {
        if (field->name() == "file" && in.ConsumeBool())
            return documents().at(in.ConsumeIntegralInRange<size_t>(0, documents().size() - 1));
        if (field->name() == "name" && in.ConsumeBool())
            return kFileNames[in.ConsumeIntegralInRange<size_t>(0, std::size(kFileNames) - 1)];
        return in.ConsumeRandomLengthString(field->name() == "file" ? 2048 : 24);
    }
    if (in.ConsumeBool())
        return kNames[in.ConsumeIntegralInRange<size_t>(0, std::size(kNames) - 1)];
    return in.ConsumeRandomLengthString(24);
}

void receive(MainWindow& window, vufuzz::InputBudget& budget, const QByteArray& bytes)
{
    vufuzz::InputBudget::received(size_t(bytes.size()));
    window.hubChannelMessageRcvd(1, bytes.constData(), bytes.size());
    budget.endStep("an envelope");
}

void receive(MainWindow& window, vufuzz::InputBudget& budget, const Pb::UIEnvelope& envelope)
{
    receive(window, budget, QByteArray::fromStdString(envelope.SerializeAsString()));
}

// How many times an envelope is sent in a row: now and then up to 2,041, and no more than
// the input has left of RepeatsPerInput, so that an input's time stays within what one
// input may take (a server that floods the client with envelopes that each cost their
// share is slow, not broken).
constexpr int RepeatsPerInput = 2048;
int someRepeats(FuzzedDataProvider& in, int& left)
{
    if (in.ConsumeIntegralInRange(0, 7) != 0)
        return 1;
    const int repeats = std::max(1, std::min(left, 1 + in.ConsumeIntegral<uint8_t>() * 8));
    left -= repeats;
    return repeats;
}

// Where the keyboard focus is when the channel ends, as the input says: where the session
// left it, or on a page's ring menu, one of its fields, its overlay or its lookup list, the
// page on the task bar or, detached, in a window of its own. A page's children go after
// its own part, and what the focused one does as it goes must not reach the page. The
// window is made active, not shown: its pages take the focus, and one that goes is not
// hidden first (hiding would move the focus out of it before it is deleted).
void placeFocus(FuzzedDataProvider& in, MainWindow& window)
{
    const int where = in.ConsumeIntegralInRange(0, 4);
    const QList<ClassicApplicationWidget*> pages = window.findChildren<ClassicApplicationWidget*>();
    if (where == 0 || pages.isEmpty())
        return;
    ClassicApplicationWidget* page = pages.at(in.ConsumeIntegralInRange<int>(0, pages.size() - 1));
    QWidget* target = nullptr;
    if (where == 1) {
        target = page->findChild<RingMenuWidget*>()->currentButton();
    } else if (where == 2) {
        const QList<VuFieldWidget*> fields = page->findChildren<VuFieldWidget*>();
        if (!fields.isEmpty())
            target = fields.at(in.ConsumeIntegralInRange<int>(0, fields.size() - 1));
    } else if (where == 3) {
        if (QWidget* overlay = page->overlays()->overlay()) {
            const QList<QWidget*> inside = overlay->findChildren<QWidget*>();
            const auto takes = std::find_if(inside.begin(), inside.end(), [](QWidget* widget) {
                return widget->isVisibleTo(widget->window()) && widget->isEnabled()
                    && (widget->focusPolicy() & Qt::TabFocus);
            });
            target = takes == inside.end() ? overlay : *takes;
        }
    } else {
        target = page->overlays()->tableLookup();
    }
    if (!target)
        return;
    if (in.ConsumeBool() && page->isAttached())
        emit page->detachClicked();
    QApplication::setActiveWindow(target->window());
    target->setFocus(Qt::OtherFocusReason);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vufuzz::FuzzShell::make();
    documents();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    vufuzz::FuzzShell& shell = vufuzz::FuzzShell::instance();
    MainWindow& window = shell.window();
    // The handshake opens the session and is sent first.
    static const std::vector<const FieldDescriptor*> kinds
        = vufuzz::MessageFiller::payloads(Pb::UIEnvelope::descriptor(), { "handshake" });
    FuzzedDataProvider in(bytes, size);
    vufuzz::MessageFiller filler(in, someString);
    {
        vufuzz::InputBudget budget;
        vufuzz::WindowSweep sweep;
        window.hubChannelState(1, true);
        Pb::UIEnvelope handshake;
        handshake.mutable_handshake()->set_ui_version("4.2.0");
        handshake.mutable_handshake()->set_is_menuopt(in.ConsumeBool());
        receive(window, budget, handshake);
        if (window.sessions().size() != 1)
            vufuzz::fail("the handshake opened no session");
        if (in.ConsumeBool()) {
            receive(window, budget, vutest::fullScreenEnvelope());
            for (const char* name : { "code", "city" }) {
                Pb::UIEnvelope put;
                *put.mutable_put_field()->mutable_field_id() = vutest::fieldId(1, name);
                put.mutable_put_field()->set_attribute_mask(0);
                receive(window, budget, put);
            }
        }
        int repeatsLeft = RepeatsPerInput;
        for (int envelopes = 0; envelopes < 12 && in.remaining_bytes() > 0; ++envelopes) {
            QByteArray message;
            if (in.ConsumeIntegralInRange(0, 9) == 0) {
                const std::string raw = in.ConsumeRandomLengthString(256);
                message = QByteArray(raw.data(), int(raw.size()));
            } else {
                Pb::UIEnvelope envelope;
                envelope.set_pid(4711);
                if (in.ConsumeBool())
                    envelope.set_window_id(uint32_t(filler.someInt()));
                const int payloadCount = in.ConsumeIntegralInRange(1, 2);
                for (int p = 0; p < payloadCount; ++p) {
                    const FieldDescriptor* field = kinds[in.ConsumeIntegralInRange<size_t>(0, kinds.size() - 1)];
                    filler.fill(*envelope.GetReflection()->MutableMessage(&envelope, field), 1);
                }
                message = QByteArray::fromStdString(envelope.SerializeAsString());
            }
            for (int times = someRepeats(in, repeatsLeft); times > 0; --times)
                receive(window, budget, message);
            // What the envelopes posted (viewers, printouts, lookups) runs before the next,
            // and the window paints what a user would see (overlays and their shadows).
            if (in.ConsumeBool()) {
                vufuzz::settle();
                window.grab();
                budget.endStep("what the envelopes posted, and a paint");
            }
        }
        vufuzz::settle();
        placeFocus(in, window);
        window.hubChannelState(1, false);
    }
    shell.takeChannelSent(1);
    if (!window.sessions().isEmpty())
        vufuzz::fail("a session outlived its channel");
    return 0;
}
