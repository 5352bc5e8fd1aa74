/*
 * Turns a short run of bytes into a file whose stated sizes and structure come from those bytes.
 * make reads the kind and calls one builder, and the builder goes on reading from the same
 * Description, so the order of the reads is the format that seeds depend on. The builders choose
 * the numbers and leave most of the file syntax to the document and picture helpers. name applies
 * the same modulo to the kind byte as make, which keeps a file's name and its content in step.
 */
#include "ViewedFileMaker.h"

#include "peer/PeerDocuments.h"
#include "support/FarGeometry.h"
#include "support/PictureContainers.h"

#include <QList>
#include <QRect>
#include <QtEndian>

namespace vufuzz {

namespace {

    // The order is part of the format: these values are the kind byte of a description and the
    // index into the table in name(). Kinds is the count and must stay last.
    enum Kind
    {
        Pdf,
        Icon,
        Cursor,
        Gif,
        IconInSvg,
        GifInSvg,
        SharedPdf,
        FarSvg,
        Kinds
    };

    // The description, read from the front; 0 once it runs out.
    class Description
    {
    public:
        Description(const uint8_t* bytes, std::size_t size)
            : m_bytes(bytes)
            , m_size(size)
        {
        }
        uint8_t next() { return m_at < m_size ? m_bytes[m_at++] : 0; }
        int next16()
        {
            // The high byte is read in a statement of its own because the operands of | have no
            // fixed order of evaluation. Bytes 0x01 0x2C give 300; if only the 0x01 is left, the
            // low byte is 0 and the result is 256.
            const int high = next();
            return high << 8 | next();
        }

    private:
        const uint8_t* m_bytes;
        std::size_t m_size;
        std::size_t m_at = 0;
    };

    QByteArray number(Description& in)
    {
        switch (in.next() % 8) {
        case 0:
            return QByteArray::number(in.next16());
        case 1:
            // Gives 10 to 38 zeros, so the largest is 10^38, still below the largest finite float
            // of about 3.4 * 10^38.
            return "1" + QByteArray(10 + in.next() % 29, '0') + ".0";
        case 2:
            return PeerDocuments::pdfInfinity();
        case 3:
            return "-" + PeerDocuments::pdfInfinity();
        case 4:
            return "-" + QByteArray::number(in.next16());
        case 5:
            return "0";
        case 6:
            return "0.00001";
        default:
            return QByteArray::number(in.next()) + "." + QByteArray::number(in.next());
        }
    }

    QByteArray box(Description& in)
    {
        QByteArray sides;
        // Nothing orders the four numbers, so a box may be inverted or have no area.
        for (int side = 0; side < 4; ++side)
            sides += (side > 0 ? " " : "") + number(in);
        return "[" + sides + "]";
    }

    QByteArray pdf(Description& in)
    {
        QList<QByteArray> pages;
        for (int count = 1 + in.next() % 4; count > 0; --count) {
            QByteArray page = "/MediaBox " + box(in);
            if (in.next() % 2)
                page += " /CropBox " + box(in);
            // PDF allows only multiples of 90 here, so 45 tests how a reader takes an invalid
            // rotation.
            static const char* const rotations[] = { "", " /Rotate 90", " /Rotate 180", " /Rotate 270", " /Rotate 45" };
            page += rotations[in.next() % 5];
            pages << page;
        }
        return PeerDocuments::pdfOfPages(pages);
    }

    // A bitmap entry as an icon holds it: its header, then rows of colour and of the mask, cut
    // to a few kilobytes.
    QByteArray bitmapEntry(int width, int height, int bits)
    {
        QByteArray header(40, '\0');
        qToLittleEndian<quint32>(40, header.data());
        // The height is doubled because an icon's bitmap header counts the colour rows and the
        // mask rows together: a picture 16 high states 32.
        qToLittleEndian<qint32>(width, header.data() + 4);
        qToLittleEndian<qint32>(height * 2, header.data() + 8);
        qToLittleEndian<quint16>(1, header.data() + 12);
        qToLittleEndian<quint16>(quint16(bits), header.data() + 14);
        // Each row is padded to four bytes: 10 pixels at 24 bits take 32 bytes of colour and 4 of
        // mask. The product with the height needs 64 bits, as 65535 by 65535 at 32 bits comes to
        // over 17 billion bytes.
        const qint64 rows = qint64((width * bits + 31) / 32 * 4 + (width + 31) / 32 * 4) * height;
        // The palette has four bytes a colour: 8 bytes for 1 bit, 1024 for 8 bits, none for 24 or
        // 32.
        QByteArray colours(bits <= 8 ? 4 << bits : 0, '\x40');
        // The rows are cut to 4096 bytes while the header keeps the full size, so a large picture
        // claims more than it holds.
        return header + colours + QByteArray(int(qMin<qint64>(rows, 4096)), '\x7f');
    }

    QByteArray icon(Description& in, bool cursor)
    {
        QList<vutest::IconEntry> entries;
        for (int count = 1 + in.next() % 3; count > 0; --count) {
            const int directoryWidth = in.next();
            const int directoryHeight = in.next();
            const bool bitmap = in.next() % 2;
            const int width = in.next16();
            const int height = in.next16();
            static const int bits[] = { 1, 8, 24, 32 };
            // Only a bitmap reads the further byte for its depth, so a PNG entry is one byte
            // shorter in the description.
            entries << vutest::IconEntry { QSize(directoryWidth, directoryHeight),
                                           bitmap ? bitmapEntry(width, height, bits[in.next() % 4])
                                                  : vutest::pngHeaderOnly(quint32(width), quint32(height)) };
        }
        return vutest::iconFile(entries, cursor);
    }

    QByteArray gif(Description& in)
    {
        const QSize screen(in.next16(), in.next16());
        QList<QRect> frames;
        // Frames are not clipped to the screen: one may start beyond its edge or have no width.
        for (int count = 1 + in.next() % 3; count > 0; --count) {
            const int left = in.next16();
            const int top = in.next16();
            const int width = in.next16();
            frames << QRect(left, top, width, in.next16());
        }
        return vutest::gifOnScreen(screen, frames);
    }

    QByteArray inSvg(const QByteArray& picture)
    {
        // The label is image/png whichever picture is passed in, so only the bytes tell an icon
        // from a GIF.
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"40\" "
               "height=\"30\"><rect width=\"40\" height=\"30\" fill=\"teal\"/><image width=\"20\" height=\"30\" "
               "xlink:href=\"data:image/png;base64,"
            + picture.toBase64() + "\"/></svg>";
    }

    QByteArray sharedPdf(Description& in)
    {
        // Sharing keeps the file small while the walk grows: 16 names at each of 8 levels make
        // 16^8, about 4.3 billion, paths.
        const int fanOut = 1 + in.next() % 16;
        const int levels = 1 + in.next() % 8;
        return PeerDocuments::pdfOfSharedTree(fanOut, levels, in.next() % 2 == 0);
    }

    QByteArray farSvg(Description& in)
    {
        const int side = 8 + 16 * in.next();
        QByteArray paths;
        for (int count = 1 + in.next() % 3; count > 0; --count) {
            const auto direction = vutest::Zigzag(in.next() % 3);
            // Starts at 10 and gains up to eight more zeros: a byte of 3 gives 10000, and the most
            // is 10^9.
            qint64 reach = 10;
            for (int power = in.next() % 9; power > 0; --power)
                reach *= 10;
            const int legs = 1 + in.next();
            static const char* const styles[] = { "fill=\"teal\"", "fill=\"none\" stroke=\"teal\" stroke-width=\"6\"",
                                                  "fill=\"none\" stroke=\"teal\" stroke-dasharray=\"4 2\"",
                                                  "fill=\"olive\" stroke=\"teal\" stroke-width=\"3\"" };
            paths += vutest::zigzagPath(side, direction, reach, legs, styles[in.next() % 4]);
        }
        return vutest::squareSvg(side, paths);
    }

} // namespace

QString ViewedFileMaker::name(uint8_t kind)
{
    static const char* const names[]
        = { "generated.pdf",     "generated.ico",     "generated.cur",      "generated.gif",
            "generated-ico.svg", "generated-gif.svg", "generated-tree.pdf", "generated-far.svg" };
    return QString::fromLatin1(names[kind % Kinds]);
}

QByteArray ViewedFileMaker::make(const uint8_t* description, std::size_t size)
{
    Description in(description, size);
    // An empty description reads as zeros throughout: a PDF of one page with the box [0 0 0 0], no
    // crop box and no rotation. The pointer is not read when size is 0.
    switch (in.next() % Kinds) {
    case Pdf:
        return pdf(in);
    case Icon:
        return icon(in, false);
    case Cursor:
        return icon(in, true);
    case Gif:
        return gif(in);
    case IconInSvg:
        return inSvg(icon(in, false));
    case GifInSvg:
        return inSvg(gif(in));
    case SharedPdf:
        return sharedPdf(in);
    default:
        return farSvg(in);
    }
}

} // namespace vufuzz
