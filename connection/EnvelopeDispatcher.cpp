/*
 * Uses protobuf reflection to list the payloads of an envelope and Qt's meta-object system to find
 * a slot for each by name. All calls are synchronous and happen one after another, so a handler
 * sees the effects of those before it. Data that does not parse never reaches this stage when it
 * comes through parseAndDispatch.
 */
#include "connection/EnvelopeDispatcher.h"

#include <QByteArray>
#include <QDebug>
#include <QMetaMethod>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <vector>

bool EnvelopeDispatcher::parse(google::protobuf::Message& envelope, const char* data, int length, const Policy& policy)
{
    if (length < 0 || (length > 0 && !data) || !envelope.ParseFromArray(data, length)) {
        QDebug(policy.parseFailureLevel).noquote() << policy.parseFailureText;
        return false;
    }
    return true;
}

void EnvelopeDispatcher::dispatch(QObject* receiver, const google::protobuf::Message& envelope, const Policy& policy)
{
    const google::protobuf::Reflection* reflection = envelope.GetReflection();
    // ListFields yields just the fields that are set, ordered by number; that gives the handlers
    // their order.
    std::vector<const google::protobuf::FieldDescriptor*> fields;
    reflection->ListFields(envelope, &fields);

    // A handler may end in the receiver's deletion (a nested event loop, a closed page).
    QPointer<QObject> guard(receiver);
    for (const google::protobuf::FieldDescriptor* field : fields) {
        // Checked before each field: once a handler has deleted the receiver, the remaining
        // payloads are dropped.
        if (!guard)
            return;
        if (field->number() < policy.lowestFieldNumber)
            continue;
        // Scalar and repeated fields have no single message to hand over and are passed by without
        // a log line.
        if (field->cpp_type() != google::protobuf::FieldDescriptor::CPPTYPE_MESSAGE || field->is_repeated())
            continue;
        if (policy.trace)
            policy.trace(*field);

        // The signature must be in Qt's normalized form, without const and &, or the lookup fails.
        // A field "open" becomes "mh_open(google::protobuf::Message)", or
        // "mh_open(quint32,google::protobuf::Message)" with a window id.
        const QByteArray name = QByteArrayLiteral("mh_") + QByteArray::fromStdString(field->name());
        const QByteArray signature = name
            + (policy.passWindowId ? QByteArrayLiteral("(quint32,google::protobuf::Message)")
                                   : QByteArrayLiteral("(google::protobuf::Message)"));
        // Looked up first so that a missing handler gives only the receiver's own line.
        const int index = receiver->metaObject()->indexOfMethod(signature.constData());
        if (index < 0) {
            QDebug(policy.noHandlerLevel).noquote()
                << policy.noHandlerText << QStringLiteral("\"%1\"").arg(QString::fromStdString(field->name()));
            continue;
        }
        const QMetaMethod method = receiver->metaObject()->method(index);
        const google::protobuf::Message& payload = reflection->GetMessage(envelope, field);
        // The connection must be direct: the payload is a reference into the envelope, and Message
        // is abstract, so it could not be copied for a queued call.
        if (policy.passWindowId)
            method.invoke(receiver, Qt::DirectConnection, Q_ARG(quint32, 0u),
                          Q_ARG(google::protobuf::Message, payload));
        else
            method.invoke(receiver, Qt::DirectConnection, Q_ARG(google::protobuf::Message, payload));
    }
}

// True means that the bytes parsed, not that a handler was found.
bool EnvelopeDispatcher::parseAndDispatch(QObject* receiver, google::protobuf::Message& envelope, const char* data,
                                          int length, const Policy& policy)
{
    if (!parse(envelope, data, length, policy))
        return false;
    dispatch(receiver, envelope, policy);
    return true;
}
