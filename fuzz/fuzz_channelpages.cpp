// The terminal and dictionary-editor pages on a hub channel's transceiver, fed a run of
// their protocols' envelopes built field by field from the fuzzer's bytes (terminal data
// with escape sequences, configurations, dictionaries with sources and keys), or now and
// then raw bytes. Neither page may fault or leak, and the terminal's screen must keep its
// bounds: no line wider than the screen, the cursor on it.

#include "FuzzSupport.h"
#include "InputBudget.h"
#include "MessageFiller.h"

#include "DictEditRig.h"

#include "connection/ChannelTranceiver.h"
#include "terminal/QVTerminal.h"
#include "terminal/TerminalTaskWidget.h"

#include "dorave.pb.h"

#include <QCoreApplication>
#include <QEvent>

#include <google/protobuf/descriptor.h>

#include <memory>
#include <string>

namespace {

using google::protobuf::FieldDescriptor;

// Strings are joined from fragments so that separate draws can form a whole escape sequence, as
// "\x1b[", "9999" and "m" do. Bytes fields get up to 24 parts and text fields up to three, which
// gives bytes fields room for long runs of sequences.
std::string someString(FuzzedDataProvider& in, const FieldDescriptor* field)
{
    static const char* const pieces[] = { "\x1b[", "\x1b[2J", "\x1b[H", "\x1b[?1h", "\x1b[4h", ";",
                                          "m",     "\r\n",    "\x1b(B", "CUSTOMER", "name",    "9999" };
    std::string text;
    const int count = in.ConsumeIntegralInRange(0, field->type() == FieldDescriptor::TYPE_BYTES ? 24 : 3);
    for (int i = 0; i < count; ++i) {
        if (in.ConsumeBool())
            text += pieces[in.ConsumeIntegralInRange<size_t>(0, std::size(pieces) - 1)];
        else
            text += in.ConsumeRandomLengthString(16);
    }
    return text;
}

QByteArray bytesOf(const google::protobuf::Message& message)
{
    return QByteArray::fromStdString(message.SerializeAsString());
}

// Sends up to twelve envelopes to the transceiver. The entries of kinds must be fields of
// Envelope, since reflection sets them on it, and kinds must not be empty, because size() - 1
// would wrap around.
template<class Envelope>
void feed(FuzzedDataProvider& in, vufuzz::MessageFiller& filler, ChannelTranceiver* transceiver,
          const std::vector<const FieldDescriptor*>& kinds, vufuzz::InputBudget& budget,
          const std::function<void()>& check)
{
    for (int envelopes = 0; envelopes < 12 && in.remaining_bytes() > 0 && transceiver; ++envelopes) {
        QByteArray bytes;
        // About one message in ten is raw bytes, which need not parse as an envelope at all.
        if (in.ConsumeIntegralInRange(0, 9) == 0) {
            const std::string raw = in.ConsumeRandomLengthString(256);
            bytes = QByteArray(raw.data(), int(raw.size()));
        } else {
            Envelope envelope;
            const FieldDescriptor* field = kinds[in.ConsumeIntegralInRange<size_t>(0, kinds.size() - 1)];
            // Starting at depth 1 counts the envelope as the level above, so messages nest at most
            // two levels below the payload.
            filler.fill(*envelope.GetReflection()->MutableMessage(&envelope, field), 1);
            bytes = bytesOf(envelope);
        }
        transceiver->channelDataRcvd(bytes.constData(), bytes.size());
        budget.endStep("an envelope");
        // Checking after each envelope, rather than once at the end, ties a broken screen to the
        // message that broke it.
        check();
    }
}

void checkTerminal(const QVTerminal* terminal)
{
    const QVTLayout& layout = terminal->layout();
    for (int i = 0; i < layout.lineCount(); ++i) {
        // A line may be exactly Columns long, but the cursor counts from 0 and must stay below
        // Columns. If the layout had no lines, the cursor check would fail at any position.
        if (layout.lineAt(i).size() > QVTLayout::Columns)
            vufuzz::fail("a terminal line is wider than the screen");
    }
    const QPoint cursor = terminal->parser().cursorPos();
    if (cursor.x() < 0 || cursor.x() >= QVTLayout::Columns || cursor.y() < 0 || cursor.y() >= layout.lineCount())
        vufuzz::fail("the terminal's cursor left the screen");
}

} // namespace

// libFuzzer calls this once before the first input, so the application is shared by all inputs,
// while pages and transceivers are made anew for each.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vufuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    // The handshake opens the page and is sent first.
    static const std::vector<const FieldDescriptor*> terminalKinds
        = vufuzz::MessageFiller::payloads(dorave::Envelope::descriptor(), { "handshake" });
    // Built on the first input and kept: the pointers belong to generated descriptors, which live
    // as long as the process.
    static const std::vector<const FieldDescriptor*> dictionaryKinds
        = vufuzz::MessageFiller::payloads(dictedit::Envelope::descriptor(), { "handshake" });
    FuzzedDataProvider in(bytes, size);
    vufuzz::MessageFiller filler(in, someString);
    vufuzz::InputBudget budget(size);
    // The first draw chooses the page. FuzzedDataProvider takes numbers from the end of the input,
    // so in a seed this choice is the last byte.
    if (in.ConsumeBool()) {
        QPointer<ChannelTranceiver> transceiver = new ChannelTranceiver(7);
        dorave::Envelope handshake;
        handshake.mutable_handshake()->set_ui_version("4.0.2");
        handshake.mutable_handshake()->set_type(dorave::Handshake::TERMINAL);
        const QByteArray hello = bytesOf(handshake);
        transceiver->channelDataRcvd(hello.constData(), hello.size());
        auto page = std::make_unique<TerminalTaskWidget>(transceiver);
        // The check reads the page through a reference, so page must stay alive until feed
        // returns.
        feed<dorave::Envelope>(in, filler, transceiver, terminalKinds, budget,
                               [&page] { checkTerminal(page->terminal()); });
        // What the envelopes posted runs now, while the page still exists to receive it.
        QCoreApplication::processEvents();
        page.reset();
        // The page goes before the transceiver it was given. If the transceiver has been deleted
        // by then, the QPointer is null and the delete does nothing.
        delete transceiver.data();
    } else {
        auto rig = std::make_unique<vutest::DictEditRig>();
        // A QPointer of its own outlives the rig, so after the reset it tells whether the
        // transceiver went too; only one that is left is deleted here.
        QPointer<ChannelTranceiver> transceiver = rig->transceiver;
        feed<dictedit::Envelope>(in, filler, transceiver, dictionaryKinds, budget, [] {});
        QCoreApplication::processEvents();
        rig.reset();
        delete transceiver.data();
    }
    // processEvents does not carry out deleteLater here, so such objects are destroyed now;
    // otherwise they would pile up from input to input and could look like leaks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
