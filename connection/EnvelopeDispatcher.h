#pragma once

#include <QtGlobal>

#include <functional>

class QObject;

namespace google::protobuf {
class FieldDescriptor;
class Message;
} // namespace google::protobuf

// Turns one received envelope of any protocol into calls of its receiver's handlers:
// each set payload field, in ascending field number, goes to the receiver's slot named
// "mh_" + the field's name, invoked directly through the meta-object system. A payload
// needs no table or switch: declaring the slot is what makes it handled.
//
// Handlers are declared as slots taking `const google::protobuf::Message&` (and, for
// receivers with passWindowId, a `quint32` window id first).
class EnvelopeDispatcher
{
public:
    // What differs between the receivers.
    struct Policy
    {
        // Fields numbered below this are not dispatched (the screen envelope's header).
        int lowestFieldNumber = 0;
        // Handlers take (quint32 windowId, const Message&); the window id passed is always 0.
        bool passWindowId = false;
        // Called before each dispatched field, for the receiver's own trace line; may be empty.
        std::function<void(const google::protobuf::FieldDescriptor& field)> trace;
        // Logged, followed by the field's name, when the receiver has no handler.
        QtMsgType noHandlerLevel = QtWarningMsg;
        const char* noHandlerText = "No message handler found for";
        // Logged when the bytes do not parse as the envelope.
        QtMsgType parseFailureLevel = QtCriticalMsg;
        const char* parseFailureText = "Unable to parse Envelope";
    };

    // Parses the bytes into envelope (which is cleared first). Returns false, after the
    // policy's parse-failure line, when they are not a well-formed envelope; nothing is
    // dispatched then. Does not dispatch: callers may look at the envelope first.
    static bool parse(google::protobuf::Message& envelope, const char* data, int length, const Policy& policy);

    // Dispatches every set field of envelope to receiver, as described above. A handler
    // may open a nested event loop; the receiver must then outlive the call, which the
    // caller guarantees (the envelope is the caller's own).
    static void dispatch(QObject* receiver, const google::protobuf::Message& envelope, const Policy& policy);

    // parse, then dispatch when it parsed.
    static bool parseAndDispatch(QObject* receiver, google::protobuf::Message& envelope, const char* data, int length,
                                 const Policy& policy);
};
