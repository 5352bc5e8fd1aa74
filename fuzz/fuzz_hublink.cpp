// The hub link as it runs: the client's hub connection logs in over TLS on loopback to the
// scripted hub, and the hub then sends what the fuzzer's bytes make of it: frames of the
// control protocol, the menu protocol and the channels (whole, compressed or not, the
// envelopes filled field by field), frames of any type, and raw bytes that cut, merge or
// break the framing, with pauses in which the client reads and answers. The channels go to
// the client's main window, as the start-up controller wires them. The client must read
// every frame it is given without a fault, keep what it buffers bounded, and end the link
// when the framing is broken; the next input logs in on a new link.

#include "FuzzShell.h"
#include "FuzzSupport.h"
#include "InputBudget.h"
#include "LinkDelivery.h"
#include "MessageFiller.h"

#include "connection/HostInfo.h"
#include "connection/HubConnection.h"
#include "peer/PeerCertificates.h"
#include "peer/PeerHub.h"

#include <QtEndian>

#include <google/protobuf/descriptor.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <memory>
#include <string>

namespace {

using google::protobuf::FieldDescriptor;

// How long one delivery may take: far more than loopback needs.
constexpr int DeliveryBoundMs = 3000;

std::string someString(FuzzedDataProvider& in, const FieldDescriptor* field)
{
    static const char* const pieces[] = { "Main Menu", "AR/LIST", "r1", "Live", "4.2.0", "" };
    if (in.ConsumeBool())
        return pieces[in.ConsumeIntegralInRange<size_t>(0, std::size(pieces) - 1)];
    return in.ConsumeRandomLengthString(32);
}

template<class Envelope>
QByteArray someEnvelope(FuzzedDataProvider& in, vufuzz::MessageFiller& filler,
                        const std::vector<const FieldDescriptor*>& kinds)
{
    Envelope envelope;
    const FieldDescriptor* field = kinds[in.ConsumeIntegralInRange<size_t>(0, kinds.size() - 1)];
    filler.fill(*envelope.GetReflection()->MutableMessage(&envelope, field), 1);
    return QByteArray::fromStdString(envelope.SerializeAsString());
}

struct Link
{
    PeerHub& peer;
    HubConnection& hub;

    QPointer<QSslSocket> clientSocket() const
    {
        for (QSslSocket* socket : hub.findChildren<QSslSocket*>()) {
            if (socket->state() == QAbstractSocket::ConnectedState)
                return socket;
        }
        return nullptr;
    }
    void deliver() { vufuzz::deliverAll(peer.connection(), clientSocket(), DeliveryBoundMs); }
};

// The scripted hub and what the client is told of it, made in set-up for the process.
struct Kept
{
    const std::vector<const FieldDescriptor*> controlKinds
        = vufuzz::MessageFiller::payloads(VuHubProto::Envelope::descriptor(), {});
    const std::vector<const FieldDescriptor*> menuKinds
        = vufuzz::MessageFiller::payloads(Menu::Envelope::descriptor(), {});
    PeerHub peer { PeerCertificates::CaSigned };
    HostInfo host;

    Kept()
    {
        if (!peer.start())
            vufuzz::fail("the scripted hub could not listen");
        PeerCertificates::trustAuthority();
        host.name = QStringLiteral("fuzz");
        host.host = QStringLiteral("localhost");
        host.port = peer.port();
    }
};

Kept* kept = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vufuzz::FuzzShell::make();
    kept = new Kept;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    vufuzz::FuzzShell& shell = vufuzz::FuzzShell::instance();
    PeerHub* peer = &kept->peer;
    const std::vector<const FieldDescriptor*>& controlKinds = kept->controlKinds;
    const std::vector<const FieldDescriptor*>& menuKinds = kept->menuKinds;
    FuzzedDataProvider in(bytes, size);
    vufuzz::MessageFiller filler(in, someString);
    peer->helloAck().set_supports_compression(in.ConsumeBool());
    peer->setMenuConnectAnswer(in.ConsumeBool());
    {
        vufuzz::InputBudget budget(size);
        vufuzz::WindowSweep sweep;
        auto hub = std::make_unique<HubConnection>();
        MainWindow& window = shell.window();
        QObject::connect(hub.get(), &HubConnection::channelState, &window, &MainWindow::hubChannelState);
        QObject::connect(hub.get(), &HubConnection::channelMessageRcvd, &window, &MainWindow::hubChannelMessageRcvd);
        QObject::connect(hub.get(), &HubConnection::channelCloseAll, &window, &MainWindow::destroyHubConnections);
        hub->setChannelCheck([&window](ushort channelId) { return window.hubChannel(channelId) != nullptr; });
        hub->m_hostInfo = &kept->host;
        hub->startConnection(in.ConsumeBool());
        if (!vufuzz::waitFor([&hub] { return hub->state() == HubConnection::Connected; }, vufuzz::StepBoundMs))
            vufuzz::fail("the client did not log in to the scripted hub");
        Link link { *peer, *hub };
        link.deliver();
        budget.endStep("the log-in");
        for (int item = 0; item < 16 && in.remaining_bytes() > 0 && link.clientSocket(); ++item) {
            const bool compress = in.ConsumeBool();
            switch (in.ConsumeIntegralInRange(0, 7)) {
            case 0:
                peer->sendRaw(QByteArray::fromStdString(in.ConsumeRandomLengthString(512)));
                break;
            case 1:
                peer->sendFrame(PeerHub::Menu, someEnvelope<Menu::Envelope>(in, filler, menuKinds), true);
                break;
            case 2: {
                const QByteArray payload = someEnvelope<VuHubProto::Envelope>(in, filler, controlKinds);
                peer->sendFrame(PeerHub::Control, payload, compress);
                break;
            }
            case 3:
                peer->sendMenuPayload(someEnvelope<Menu::Envelope>(in, filler, menuKinds));
                break;
            case 4: {
                const quint32 channel = in.ConsumeIntegralInRange<quint32>(0, 3);
                if (in.ConsumeBool())
                    peer->openChannel(channel);
                else if (in.ConsumeBool())
                    peer->closeChannel(channel);
                else
                    peer->sendChannelPayload(quint16(channel),
                                             QByteArray::fromStdString(in.ConsumeRandomLengthString(256)), compress);
                break;
            }
            case 5: {
                // A frame of any type, its payload as given.
                const quint16 type = in.ConsumeIntegral<quint16>();
                peer->sendRaw(PeerHub::frameBytes(type, QByteArray::fromStdString(in.ConsumeRandomLengthString(256))));
                break;
            }
            default:
                link.deliver();
                break;
            }
            budget.endStep("what the hub sent");
        }
        link.deliver();
        vufuzz::settle();
        hub.reset();
        vufuzz::settle();
    }
    if (!shell.window().sessions().isEmpty())
        vufuzz::fail("a session outlived the link");
    return 0;
}
