#pragma once

#include "connection/FrameReader.h"
#include "connection/MainConnection.h"
#include "connection/PayloadInflater.h"

#include "menu.pb.h"

#include <QByteArray>

#include <array>

// Menu envelopes written straight in wire format, for menus far too large to build as
// parsed messages (millions of entries would take gigabytes before they were sent), and
// their delivery to a menu session as a compressed frame.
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

// A varint field: tag, value.
inline QByteArray varintField(int number, quint64 value)
{
    return varint(quint64(number) << 3) + varint(value);
}

// An envelope whose message (envelope field message) holds count empty entries of its
// repeated field entry, followed by the message's other fields, already on the wire.
inline QByteArray wideList(int message, int entry, int count, const QByteArray& rest = QByteArray())
{
    const QByteArray empty = field(entry, QByteArray());
    QByteArray body;
    body.reserve(count * empty.size() + rest.size());
    for (int i = 0; i < count; ++i)
        body += empty;
    body += rest;
    return field(message, body);
}

// A list of a menu envelope that the client bounds: its name, where its entries lie (the
// envelope's message and the repeated field in it) and its bound.
struct BoundedList
{
    const char* name;
    int message;
    int entry;
    qint64 bound;
};

// The listing, the printers, the scheduled processes and the releases, in that order.
inline const std::array<BoundedList, 4>& boundedLists()
{
    static const std::array<BoundedList, 4> lists { {
        { "listing", Menu::Envelope::kFileinfodataFieldNumber, Menu::FileInfoData::kFileinfoFieldNumber,
          MainConnection::MaxListing },
        { "printers", Menu::Envelope::kPrinterdataFieldNumber, Menu::PrinterData::kPrinterFieldNumber,
          MainConnection::MaxPrinters },
        { "scheduled processes", Menu::Envelope::kSchedprocdataFieldNumber, Menu::SchedProcData::kSchedprocFieldNumber,
          MainConnection::MaxSchedProcs },
        { "releases", Menu::Envelope::kReleaselistFieldNumber, Menu::ReleaseList::kReleaseFieldNumber,
          MainConnection::MaxReleases },
    } };
    return lists;
}

// Hands the session a compressed menu payload as the hub link does: inflated under the
// frame limit, then given over. False when it does not inflate.
inline bool deliverCompressed(MainConnection& connection, const QByteArray& compressed)
{
    QByteArray inflated;
    if (PayloadInflater::inflate(compressed.constData(), compressed.size(), FrameReader::MaxFrameLength, inflated)
        != PayloadInflater::Result::Ok)
        return false;
    connection.processMessage(inflated.constData(), inflated.size());
    return true;
}

} // namespace vutest::menuwire
