/*
 * Plays the hub's side for a dictionary-editor page: bytes enter through the transceiver's
 * channelDataRcvd(), and what the page sends comes out of channelDataSend() into one list. The
 * constructor sends the handshake before it makes the page, because a transceiver consumes its
 * first message as the handshake. Tests then feed an edit, work the widgets and read the recorded
 * messages.
 */
#pragma once

#include "connection/ChannelTranceiver.h"
#include "dictedit/DictEditTaskWidget.h"

#include "dictedit.pb.h"

#include <QComboBox>
#include <QList>
#include <QPointer>
#include <QTest>

#include <memory>

namespace vutest {

// A dictionary-editor page on a hub channel's transceiver, fed as the hub would feed it;
// every message the page sends is recorded and parsed.
struct DictEditRig
{
    QPointer<ChannelTranceiver> transceiver = new ChannelTranceiver(9);
    std::unique_ptr<DictEditTaskWidget> page;
    QList<QByteArray> sent;

    DictEditRig()
    {
        // The lambda holds this, so a rig has to stay where it was made.
        QObject::connect(transceiver, &ChannelTranceiver::channelDataSend, transceiver,
                         [this](ushort, const QByteArray& data) { sent.append(data); });
        dictedit::Envelope handshake;
        handshake.mutable_handshake()->set_ui_version("3.1.0");
        handshake.mutable_handshake()->set_type(dictedit::Handshake::DICTEDIT);
        receive(handshake);
        page.reset(new DictEditTaskWidget(transceiver));
    }
    void receive(const QByteArray& bytes) { transceiver->channelDataRcvd(bytes.constData(), bytes.size()); }
    void receive(const dictedit::Envelope& envelope)
    {
        receive(QByteArray::fromStdString(envelope.SerializeAsString()));
    }
    void beginEdit(const dictedit::BeginDictionaryEdit& edit)
    {
        dictedit::Envelope envelope;
        *envelope.mutable_begin_edit() = edit;
        receive(envelope);
    }
    // Gives an empty envelope when nothing was sent, so a test that must tell the two apart checks
    // sent itself.
    dictedit::Envelope lastSent() const
    {
        dictedit::Envelope envelope;
        if (!sent.isEmpty())
            envelope.ParseFromArray(sent.last().constData(), sent.last().size());
        return envelope;
    }
    template<class T> T* find(const char* name) const { return page->findChild<T*>(QLatin1String(name)); }
    QStringList items(const char* combo) const
    {
        QStringList texts;
        auto* box = find<QComboBox>(combo);
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    }
};

} // namespace vutest
