#pragma once

#include "menu.pb.h"

#include <QByteArray>

// Menu envelopes written straight in wire format, for menus far too large to build as
// parsed messages (millions of entries would take gigabytes before they were sent).
namespace vutest::menuwire {

inline QByteArray varint(quint64 value)
{
    QByteArray bytes;
    do {
        bytes.append(char((value & 0x7f) | (value > 0x7f ? 0x80 : 0)));
        value >>= 7;
    } while (value);
    return bytes;
}

// One length-delimited field: tag, length, bytes.
inline QByteArray field(int number, const QByteArray& bytes)
{
    return varint(quint64(number) << 3 | 2) + varint(quint64(bytes.size())) + bytes;
}

// An envelope whose menu is a root with this path and title and count empty entries below.
inline QByteArray wideMenu(const QByteArray& rootPath, int count, const QByteArray& title = "Main")
{
    QByteArray root
        = field(Menu::MenuData::kShortdescFieldNumber, title) + field(Menu::MenuData::kMenupathFieldNumber, rootPath);
    const QByteArray empty = field(Menu::MenuData::kMenudataFieldNumber, QByteArray());
    root.reserve(root.size() + count * empty.size());
    for (int i = 0; i < count; ++i)
        root += empty;
    return field(Menu::Envelope::kMenudataFieldNumber, root);
}

} // namespace vutest::menuwire
