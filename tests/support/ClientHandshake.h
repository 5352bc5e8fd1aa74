#pragma once

#include "connection/ProtocolUtil.h"

#include "uidlg.pb.h"

#include <google/protobuf/descriptor.h>

#include <QByteArray>
#include <QtTest>

#include <vector>

namespace vutest {

// The first message of a terminal or dictionary-editor page: its own envelope with a
// handshake naming the client's version and the page's type. Checks that the client's
// encoding is exactly `golden`, that `golden` parses back to that handshake alone, and
// that the same bytes read as a screen envelope whose handshake has the same type, as
// the transceivers read every channel's first message.
template<class Envelope, class Type> void checkClientHandshake(const QByteArray& golden, Type type)
{
    Envelope envelope;
    auto* handshake = envelope.mutable_handshake();
    handshake->set_ui_version(Protocol::ClientVersion);
    handshake->set_type(type);
    QByteArray encoded;
    QVERIFY(Protocol::serialize(envelope, encoded));
    QCOMPARE(encoded.toHex(' '), golden.toHex(' '));

    Envelope parsed;
    QVERIFY(parsed.ParseFromArray(golden.constData(), golden.size()));
    std::vector<const google::protobuf::FieldDescriptor*> present;
    parsed.GetReflection()->ListFields(parsed, &present);
    QCOMPARE(int(present.size()), 1);
    QVERIFY(parsed.has_handshake());
    QCOMPARE(QByteArray::fromStdString(parsed.handshake().ui_version()), QByteArray("1.9.0-285"));
    QVERIFY(!parsed.handshake().has_is_menuopt());
    QVERIFY(parsed.handshake().has_type());
    QCOMPARE(parsed.handshake().type(), type);

    Pb::UIEnvelope screen;
    QVERIFY(screen.ParseFromArray(golden.constData(), golden.size()));
    QVERIFY(!screen.has_pid());
    QVERIFY(!screen.has_window_id());
    QVERIFY(screen.has_handshake());
    QCOMPARE(QByteArray::fromStdString(screen.handshake().ui_version()), QByteArray("1.9.0-285"));
    QVERIFY(!screen.handshake().has_is_menuopt());
    QVERIFY(screen.handshake().has_type());
    QCOMPARE(int(screen.handshake().type()), int(type));
    QVERIFY(screen.GetReflection()->GetUnknownFields(screen).empty());
    QVERIFY(screen.handshake().GetReflection()->GetUnknownFields(screen.handshake()).empty());
}

} // namespace vutest
