/*
 * Joins the channel of one terminal session to a terminal widget. What the terminal writes to the
 * pump leaves it as dataOut and goes to the transceiver in a data-packet envelope; envelopes from
 * the transceiver are parsed and dispatched to the mh_ slots, which feed the pump or set the echo.
 * Outgoing messages pass through sendEnvelope(), which drops them when the transceiver is gone.
 * The constructor opens the pump and connects both sides before it sends the handshake, so an
 * answer finds them ready.
 */
#include "terminal/TerminalTaskWidget.h"

#include "ui_TerminalTaskWidget.h"

#include "base/ModalDialog.h"
#include "connection/AppTranceiver.h"
#include "connection/EnvelopeDispatcher.h"
#include "connection/ProtocolUtil.h"
#include "terminal/DataPump.h"
#include "terminal/QVTerminal.h"

#include "dorave.pb.h"

#include <QMessageBox>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const EnvelopeDispatcher::Policy& terminalPolicy()
{
    static const EnvelopeDispatcher::Policy policy = [] {
        EnvelopeDispatcher::Policy p;
        p.noHandlerLevel = QtDebugMsg;
        p.noHandlerText = "No 'vuterm' message handler found for";
        p.parseFailureLevel = QtWarningMsg;
        p.parseFailureText = "TerminalTaskWidget::processRawMessage() - Unable to parse envelope";
        return p;
    }();
    return policy;
}

} // namespace

TerminalTaskWidget::TerminalTaskWidget(AppTranceiver* tranceiver, QWidget* parent)
    : TaskPageWidget(parent)
    , m_ui(new Ui::TerminalTaskWidget)
    , m_tranceiver(tranceiver)
    , m_pump(new DataPump(this))
{
    if (tranceiver)
        tranceiver->setParent(this);
    m_ui->setupUi(this);

    connect(m_ui->detachButton, &QPushButton::clicked, this, &TaskPageWidget::detachClicked);
    connect(m_ui->closeButton, &QPushButton::clicked, this, &TerminalTaskWidget::closeClicked);
    if (tranceiver) {
        connect(tranceiver, &AppTranceiver::disconnected, this, &TerminalTaskWidget::disconnected);
        connect(tranceiver, &AppTranceiver::rawMessageRcvd, this, &TerminalTaskWidget::processRawMessage);
    }
    connect(m_pump, &DataPump::dataOut, this, &TerminalTaskWidget::sendTerminalData);

    // Unbuffered: the terminal asks bytesAvailable, which counts only the pump's own buffer.
    m_pump->open(QIODevice::ReadWrite | QIODevice::Unbuffered);

    m_terminal = new QVTerminal(m_ui->pageContainer);
    m_terminal->setIODevice(m_pump);
    auto* layout = new QVBoxLayout;
    layout->addWidget(m_terminal);
    m_ui->pageContainer->setLayout(layout);
    // Focus given to the page goes to the terminal, so keys reach the session without a click.
    setFocusProxy(m_terminal);

    dorave::Envelope envelope;
    dorave::Handshake* handshake = envelope.mutable_handshake();
    handshake->set_ui_version(Protocol::ClientVersion);
    if (dorave::Handshake_Type_IsValid(dorave::Handshake::TERMINAL))
        handshake->set_type(dorave::Handshake::TERMINAL);
    sendEnvelope(envelope);
}

TerminalTaskWidget::~TerminalTaskWidget()
{
    // The transceiver is one of the children: nothing it says on its way out reaches the page.
    releaseChildren();
    // This is a plain struct of pointers, not a QObject child, so it needs its own delete; the
    // widgets it names belong to the page.
    delete m_ui;
}

QString TerminalTaskWidget::title() const
{
    return QStringLiteral("Virtual Terminal");
}

QString TerminalTaskWidget::acronym() const
{
    return QStringLiteral("VT");
}

void TerminalTaskWidget::setAttached(bool attached)
{
    TaskPageWidget::setAttached(attached);
    // The detach button's icon follows the page's attached property in the style sheet.
    QStyle* style = m_ui->detachButton->style();
    // Qt does not apply a style sheet again when a property changes; unpolish and polish make it
    // do so. The base class must have set the property first.
    style->unpolish(m_ui->detachButton);
    style->polish(m_ui->detachButton);
}

void TerminalTaskWidget::closeClicked()
{
    // The channel may close while the question is open, and the page be deleted with it.
    ModalDialog<QMessageBox> box(this, QMessageBox::Question, tr("Close Terminal Session"),
                                 tr("Are you sure you want to terminate this process?"),
                                 QMessageBox::Yes | QMessageBox::No, this);
    // exec() runs a nested event loop, so ownerAlive() must be asked before any member is touched.
    // A yes only sends the request to end the process; the page stays until the channel closes.
    const int answer = box.exec();
    if (!box.ownerAlive() || answer == QMessageBox::No)
        return;
    dorave::Envelope envelope;
    // Nothing is filled in: the mutable_ call itself marks the message as present in the envelope.
    envelope.mutable_kill_process();
    sendEnvelope(envelope);
}

void TerminalTaskWidget::sendTerminalData(const QByteArray& data)
{
    if (data.isEmpty())
        return;
    dorave::Envelope envelope;
    // The explicit size keeps zero bytes, which would end a C string.
    envelope.mutable_data_packet()->set_data(data.constData(), size_t(data.size()));
    sendEnvelope(envelope);
}

void TerminalTaskWidget::processRawMessage(const char* data, int dataLength)
{
    dorave::Envelope envelope;
    EnvelopeDispatcher::parseAndDispatch(this, envelope, data, dataLength, terminalPolicy());
}

void TerminalTaskWidget::mh_config(const google::protobuf::Message& msgBase)
{
    const auto& config = dynamic_cast<const dorave::Config&>(msgBase);
    // A configuration without the field leaves the echo as it was.
    if (config.has_echo())
        m_terminal->setEcho(config.echo());
}

void TerminalTaskWidget::mh_data_packet(const google::protobuf::Message& msgBase)
{
    const auto& packet = dynamic_cast<const dorave::DataPacket&>(msgBase);
    const std::string& data = packet.data();
    // The QByteArray copies the bytes, which belong to the envelope in processRawMessage() and go
    // when it does.
    m_pump->dataIn(QByteArray(data.data(), int(data.size())));
}

void TerminalTaskWidget::sendEnvelope(const dorave::Envelope& envelope)
{
    QByteArray bytes;
    if (m_tranceiver && Protocol::serialize(envelope, bytes))
        m_tranceiver->rawMessageSend(bytes);
}
