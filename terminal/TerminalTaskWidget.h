#pragma once

#include "base/TaskPageWidget.h"

#include <QByteArray>
#include <QPointer>

class AppTranceiver;
class DataPump;
class QVTerminal;

namespace Ui {
class TerminalTaskWidget;
}

namespace dorave {
class Envelope;
}

namespace google::protobuf {
class Message;
}

// The task page of one terminal session: it owns the channel's transceiver, speaks the
// terminal-session protocol over it, and joins it to a terminal widget through a DataPump.
// The page ends only when the channel closes: it then emits disconnected() and its owner
// deletes it.
class TerminalTaskWidget : public TaskPageWidget
{
    Q_OBJECT
public:
    // Takes the transceiver as its child and sends the client's handshake at once.
    explicit TerminalTaskWidget(AppTranceiver* tranceiver, QWidget* parent = nullptr);
    ~TerminalTaskWidget() override;

    QString title() const override;
    QString acronym() const override;

    QVTerminal* terminal() const { return m_terminal; }

signals:
    void disconnected();

public slots:
    void setAttached(bool attached) override;

private slots:
    void closeClicked();
    void sendTerminalData(const QByteArray& data);
    void processRawMessage(const char* data, int dataLength);
    void mh_config(const google::protobuf::Message& msgBase);
    void mh_data_packet(const google::protobuf::Message& msgBase);

private:
    void sendEnvelope(const dorave::Envelope& envelope);

    Ui::TerminalTaskWidget* m_ui;
    QPointer<AppTranceiver> m_tranceiver;
    QVTerminal* m_terminal = nullptr;
    DataPump* m_pump;
};
