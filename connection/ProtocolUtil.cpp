/*
 * Converts text between QString and Latin-1 bytes, finds the characters that would be lost on the
 * way, and encodes protobuf messages into byte arrays. The text checks go by UTF-16 unit: one
 * above 0xFF does not fit. Serialising measures first, so an oversized message is refused before
 * room is taken for it.
 */
#include "connection/ProtocolUtil.h"

#include <QDebug>

#include <google/protobuf/message.h>

namespace Protocol {

const char* const ClientVersion = "1.9.0-285";

QString fromLatin1(const std::string& bytes)
{
    return QString::fromLatin1(bytes.data(), static_cast<int>(bytes.size()));
}

std::string toLatin1(const QString& text)
{
    const QByteArray latin1 = text.toLatin1();
    return std::string(latin1.constData(), static_cast<size_t>(latin1.size()));
}

bool isLatin1(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return false;
    }
    return true;
}

QString outsideLatin1(const QString& text)
{
    QString found;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i).unicode() <= 0xFF)
            continue;
        // A character beyond the Basic Multilingual Plane is two units: both are taken together
        // and the extra ++i skips the second. A lone surrogate is reported by itself.
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const QString character = text.mid(i, pair ? 2 : 1);
        if (pair)
            ++i;
        if (!found.contains(character))
            found += character;
    }
    return found;
}

bool fitsInMessage(const google::protobuf::Message& message, size_t* size)
{
    const size_t bytes = message.ByteSizeLong();
    if (size)
        *size = bytes;
    if (bytes > static_cast<size_t>(MaxMessageSize)) {
        qWarning() << "Protocol::serialize() - message too large to send:"
                   << QString::fromStdString(message.GetTypeName()) << bytes;
        return false;
    }
    return true;
}

bool serialize(const google::protobuf::Message& message, QByteArray& out)
{
    size_t size = 0;
    if (!fitsInMessage(message, &size)) {
        out.clear();
        return false;
    }
    out.resize(static_cast<int>(size));
    // Relies on the sizes ByteSizeLong cached in fitsInMessage, so the message must not change in
    // between.
    message.SerializeWithCachedSizesToArray(reinterpret_cast<quint8*>(out.data()));
    return true;
}

} // namespace Protocol
