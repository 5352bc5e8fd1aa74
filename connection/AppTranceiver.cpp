/*
 * Decides once per channel what kind of application is talking, then becomes a plain relay. The
 * timer starts in the constructor and races the first message: whichever comes first settles
 * m_appType through setAppType, which announces it. From then on each message leaves through
 * rawMessageRcvd unparsed.
 */
#include "connection/AppTranceiver.h"

#include <QDebug>
#include <QTimer>

#include "uidlg.pb.h"

AppTranceiver::AppTranceiver(QObject* parent)
    : QObject(parent)
    , m_handshakeTimer(new QTimer(this))
{
    // Queued connections need the type registered at run time to carry the argument of
    // appTypeChanged.
    qRegisterMetaType<AppTranceiver::AppType>("AppTranceiver::AppType");
    m_handshakeTimer->setObjectName(QStringLiteral("handshakeTimer"));
    m_handshakeTimer->setSingleShot(true);
    // A coarse timer may fire up to 5% early, before the limit a server is given.
    m_handshakeTimer->setTimerType(Qt::PreciseTimer);
    connect(m_handshakeTimer, &QTimer::timeout, this, &AppTranceiver::handshakeTimeout);
    m_handshakeTimer->start(HandshakeTimeoutMs);
}

AppTranceiver::~AppTranceiver() = default;

ushort AppTranceiver::channelId() const
{
    return 0;
}

void AppTranceiver::handshakeTimeout()
{
    qCritical() << "AppTranceiver::processIncomingMessage() - handshake timeout.";
    setAppType(InvalidApp);
}

void AppTranceiver::processIncomingMessage(const char* data, int dataLength)
{
    // Even an unusable first message ends the wait; for later messages the timer is already
    // inactive and this does nothing.
    m_handshakeTimer->stop();
    // Any settled kind takes this branch, InvalidApp included, so a second handshake is never
    // read.
    if (m_appType != UnknownApp) {
        emit rawMessageRcvd(data, dataLength);
        return;
    }

    Pb::UIEnvelope envelope;
    if (dataLength < 0 || (dataLength > 0 && !data) || !envelope.ParseFromArray(data, dataLength)) {
        qCritical() << "AppTranceiver::processIncomingMessage() - Unable to parse first message.";
        setAppType(InvalidApp);
        return;
    }
    if (!envelope.has_handshake()) {
        qCritical() << "AppTranceiver::processIncomingMessage() - First message not 'handshake'.";
        setAppType(InvalidApp);
        return;
    }
    const Pb::Handshake& handshake = envelope.handshake();
    // Version and flag are stored before setAppType, because directly connected receivers of
    // appTypeChanged run inside that call and may read them.
    m_appVersion = QString::fromLatin1(handshake.ui_version().data(), static_cast<int>(handshake.ui_version().size()));
    m_isMenuOpt = handshake.is_menuopt();
    qInfo() << "AppTranceiver::processIncomingMessage() - App version =" << m_appVersion
            << " is menuOpt:" << m_isMenuOpt;

    switch (handshake.type()) {
    case Pb::Handshake_Type_TERMINAL:
        setAppType(TerminalApp);
        break;
    case Pb::Handshake_Type_DICTEDIT:
        setAppType(DictEditApp);
        break;
    // A type without a case of its own counts as a classic application, not as an invalid one.
    default:
        setAppType(ClassicApp);
        break;
    }
}

void AppTranceiver::setAppType(AppTranceiver::AppType appType)
{
    if (m_appType == appType)
        return;
    m_appType = appType;
    emit appTypeChanged(appType);
}
