#pragma once

#include <QByteArray>
#include <QString>

#include <string>

namespace google::protobuf {
class Message;
}

// The one set of helpers that every protocol of the client goes through: the client's
// version text, Latin-1 text in and out of string fields, and serialisation of a
// message into a byte array of exactly its encoded size.
namespace Protocol {

// Sent in every handshake of the client: hub hello, menu handshake, and the screen,
// terminal and dictionary-editor handshakes.
extern const char* const ClientVersion;

// One byte per character; embedded NUL bytes survive.
QString fromLatin1(const std::string& bytes);
// A character outside Latin-1 becomes a question mark: callers that send a name or text
// the user chose or typed check it with isLatin1 first and refuse it when that fails, since
// a '?' in its place names another file or reads as a wildcard.
std::string toLatin1(const QString& text);

// Whether every character of text can be written in Latin-1, one byte each.
bool isLatin1(const QString& text);
// The characters of text that Latin-1 cannot hold, each once, in the order they first
// appear; a character outside the Basic Multilingual Plane stays whole. Empty when
// isLatin1(text).
QString outsideLatin1(const QString& text);

// The largest encoding the protobuf runtime can serialise.
constexpr qint64 MaxMessageSize = 2147483647;

// Writes the message into out, resized to exactly its encoded size. A message whose
// encoding would exceed MaxMessageSize is refused: a warning naming the message type is
// logged, out is cleared and false is returned.
bool serialize(const google::protobuf::Message& message, QByteArray& out);
// Checks the size only; used by serialize and by callers that frame the bytes themselves.
bool fitsInMessage(const google::protobuf::Message& message, size_t* size = nullptr);

} // namespace Protocol
