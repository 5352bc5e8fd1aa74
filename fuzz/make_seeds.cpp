// Writes the fuzzers' seed corpus: one folder per fuzzer under the folder given, a few
// ordinary inputs each, and the inputs of the faults found so far, which every run
// replays first:
//  - a menu title of 1 Mi colons (cleaned in one pass, not one copy per colon);
//  - a root with a 1 MiB path and 8,000 empty entries (keys not copied into every node);
//  - 4 million empty entries (refused before they are parsed);
//  - listings, printer, scheduled-process and release lists of 4 million empty entries,
//    and one entry past each bound (refused before they are parsed);
//  - a compressed payload that states 256 MiB and holds 4 bytes (memory as it inflates);
//  - a limit above what a byte array holds (refused);
//  - a form cell wholly above row 0 in a tall screen (placed as one cell, not stretched to
//    the screen's last row and past the page's).
// The server text fuzzer starts from markup that names local files in every way markup
// can, in each format a label may be given, and from lengths past any document's, alone
// and summed.
// The viewers' fuzzer starts from real documents of each kind the client views, from
// images and pages whose declared sizes are past the viewers' bounds, and from descriptions
// of PDFs whose pages the engine reads as infinite or empty and of pictures whose parts
// are larger than their directory or screen says. The inputs that found faults since are
// kept in fuzz/corpus with the rest of the minimised corpus.
// Usage: fuzz_seeds <folder>

#include "connection/FrameReader.h"
#include "connection/HubConnection.h"
#include "connection/ProtocolUtil.h"
#include "support/MenuWire.h"
#include "ViewerFixtures.h"

#include "menu.pb.h"
#include "vuhub.pb.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QFile>
#include <QtEndian>

#include <cstdio>

namespace {

using vutest::menuwire::wideList;
using vutest::menuwire::wideMenu;

QString root;

bool write(const QString& fuzzer, const QString& name, const QByteArray& bytes)
{
    if (!QDir().mkpath(root + QLatin1Char('/') + fuzzer))
        return false;
    QFile file(root + QLatin1Char('/') + fuzzer + QLatin1Char('/') + name);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian<quint32>(value, bytes.data());
    return bytes;
}

QByteArray bigEndian16(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToBigEndian<quint16>(value, bytes.data());
    return bytes;
}

template<typename Message> QByteArray wire(const Message& message)
{
    QByteArray bytes;
    Protocol::serialize(message, bytes);
    return bytes;
}

// A stream cut into pieces as the frame reader's fuzzer reads them: a length byte, then
// that many bytes plus one.
QByteArray inPieces(const QByteArray& stream, int piece)
{
    QByteArray out;
    for (int at = 0; at < stream.size(); at += piece) {
        const QByteArray part = stream.mid(at, piece);
        out += char(part.size() - 1);
        out += part;
    }
    return out;
}

QByteArray frame(const QByteArray& body)
{
    return bigEndian32(quint32(body.size())) + body;
}

// A compressed payload whose size field states 256 MiB over a stream of 4 bytes.
QByteArray statesTooMuch()
{
    QByteArray payload = qCompress(QByteArray("tiny"));
    qToBigEndian<quint32>(FrameReader::MaxFrameLength, payload.data());
    return payload;
}

QByteArray manyColons()
{
    return wideMenu("", 0, "Reports " + QByteArray(1024 * 1024, ':'));
}

QByteArray longPathManyEntries()
{
    return wideMenu(QByteArray(1024 * 1024, 'p'), 8000);
}

QByteArray ordinaryMenu()
{
    Menu::Envelope envelope;
    Menu::MenuData* main = envelope.mutable_menudata();
    main->set_shortdesc("Main");
    Menu::MenuData* ar = main->add_menudata();
    ar->set_shortdesc("Accounts Receivable Menu");
    ar->set_menupath("AR/LIST");
    ar->set_password("saltsalt0123");
    Menu::MenuData* aging = ar->add_menudata();
    aging->set_shortdesc("Aging ::");
    aging->add_menudata()->set_menupath("AR/AGING.opt");
    main->add_menudata()->set_shortdesc("Payroll menu:");
    return wire(envelope);
}

QByteArray hubFrame(quint16 type, const QByteArray& payload, bool compress)
{
    if (!compress)
        return bigEndian16(type) + payload;
    return bigEndian16(type | HubConnection::CompressedFlag) + qCompress(payload);
}

bool writeAll()
{
    bool ok = true;

    const QByteArray stream = frame("abc") + frame(QByteArray()) + frame(QByteArray(300, 'x'));
    ok &= write("fuzz_framereader", "frames-in-one-piece", inPieces(stream, 64));
    ok &= write("fuzz_framereader", "frames-byte-by-byte", inPieces(stream.left(40), 1));
    ok &= write("fuzz_framereader", "length-over-the-limit", inPieces(bigEndian32(FrameReader::MaxFrameLength + 1), 4));

    const QByteArray text = QByteArray("The quick brown fox. ").repeated(200);
    ok &= write("fuzz_inflater", "inflates", bigEndian32(FrameReader::MaxFrameLength) + qCompress(text));
    ok &= write("fuzz_inflater", "states-256MiB-holds-4-bytes",
                bigEndian32(FrameReader::MaxFrameLength) + statesTooMuch());
    QByteArray pastInt = qCompress(QByteArray("tiny"));
    qToBigEndian<quint32>(0x80000010u, pastInt.data());
    ok &= write("fuzz_inflater", "limit-above-a-byte-array", bigEndian32(0xffffffffu) + pastInt);
    QByteArray understated = qCompress(text);
    qToBigEndian<quint32>(100, understated.data());
    ok &= write("fuzz_inflater", "understated", bigEndian32(FrameReader::MaxFrameLength) + understated);

    VuHubProto::Envelope ack;
    ack.mutable_hello_ack()->set_supports_compression(true);
    VuHubProto::Envelope notify;
    notify.mutable_notify()->set_message("Maintenance at noon");
    VuHubProto::Envelope status;
    status.mutable_menu_connection_status()->set_is_connected(false);
    VuHubProto::Envelope ping;
    ping.mutable_ping()->set_timestamp(12345);
    VuHubProto::Envelope force;
    force.mutable_force_disconnect();
    for (const auto& [name, envelope] :
         { std::make_pair("hello-ack", ack), std::make_pair("notify", notify), std::make_pair("menu-status", status),
           std::make_pair("ping", ping), std::make_pair("force-disconnect", force) }) {
        ok &= write("fuzz_hubcontrol", QString::fromLatin1(name), wire(envelope));
        ok &= write("fuzz_hubframes", QStringLiteral("control-") + QString::fromLatin1(name),
                    hubFrame(HubConnection::ControlMessage, wire(envelope), false));
    }
    ok &= write("fuzz_hubframes", "menu", hubFrame(HubConnection::MenuMessage, ordinaryMenu(), false));
    ok &= write("fuzz_hubframes", "menu-compressed", hubFrame(HubConnection::MenuMessage, ordinaryMenu(), true));
    ok &= write("fuzz_hubframes", "channel", hubFrame(HubConnection::ChannelMessage, "\x12\x34hello", false));
    ok &= write("fuzz_hubframes", "channel-too-short-compressed",
                hubFrame(HubConnection::ChannelMessage, "\x12", true));
    ok &= write("fuzz_hubframes", "title-of-1Mi-colons", hubFrame(HubConnection::MenuMessage, manyColons(), true));
    ok &= write("fuzz_hubframes", "1MiB-path-8000-entries",
                hubFrame(HubConnection::MenuMessage, longPathManyEntries(), true));
    ok &= write("fuzz_hubframes", "4M-empty-entries",
                hubFrame(HubConnection::MenuMessage, wideMenu("", 4000000), true));
    ok &= write("fuzz_hubframes", "states-256MiB-holds-4-bytes",
                bigEndian16(HubConnection::MenuMessage | HubConnection::CompressedFlag) + statesTooMuch());

    for (const vutest::menuwire::BoundedList& list : vutest::menuwire::boundedLists()) {
        const QString name = QString::fromLatin1(list.name).replace(QLatin1Char(' '), QLatin1Char('-'));
        ok &= write("fuzz_hubframes", "4M-empty-" + name,
                    hubFrame(HubConnection::MenuMessage, wideList(list.message, list.entry, 4000000), true));
        ok &= write("fuzz_menuenvelope", "one-past-the-bound-" + name,
                    wideList(list.message, list.entry, int(list.bound + 1)));
    }

    ok &= write("fuzz_menuenvelope", "menu", ordinaryMenu());
    ok &= write("fuzz_menuenvelope", "title-of-1Mi-colons", manyColons());
    ok &= write("fuzz_menuenvelope", "1MiB-path-8000-entries", longPathManyEntries());
    ok &= write("fuzz_menuenvelope", "100001-empty-entries", wideMenu("", 100001));
    Menu::Envelope launch;
    launch.mutable_launchurl()->set_url("http://[::1");
    ok &= write("fuzz_menuenvelope", "invalid-launch-address", wire(launch));
    Menu::Envelope printers;
    printers.mutable_printerdata()->add_printer()->set_name("laser");
    printers.mutable_printerdata()->set_def_printer("laser");
    ok &= write("fuzz_menuenvelope", "printers", wire(printers));
    Menu::Envelope procs;
    procs.mutable_schedprocdata()->add_schedproc()->set_title("Nightly");
    ok &= write("fuzz_menuenvelope", "scheduled-processes", wire(procs));
    Menu::Envelope listing;
    listing.mutable_fileinfodata()->add_fileinfo()->set_name("report.txt");
    ok &= write("fuzz_menuenvelope", "listing", wire(listing));

    // The structure-aware fuzzer reads choices, not messages: a few byte patterns start it.
    ok &= write("fuzz_menutree", "zeros", QByteArray(64, '\0'));
    ok &= write("fuzz_menutree", "ones", QByteArray(256, '\xff'));
    ok &= write("fuzz_menutree", "pattern", QByteArray("\x01\x00\x03\x05:: menu\x07\x02Main\x04").repeated(20));

    // Two bytes of cut point, then the terminal's bytes.
    const QByteArray screen = "\x1b[2J\x1b[H\x1b[1;4;7;31mBold\x1b[0m plain\r\n\x1b[?1h\x1b[4hins\x1b[4l"
                              "\x1b[5;70Hwrapping past the edge\x1b[K\x1b[3P\x1b(B\x07\t|\x08\x08\xe9\n";
    ok &= write("fuzz_vtparser", "screen", bigEndian16(7) + screen);
    ok &= write("fuzz_vtparser", "cut-inside-a-sequence", bigEndian16(3) + "\x1b[12;40H*\x1b[m");
    ok &= write("fuzz_vtparser", "huge-parameters",
                bigEndian16(10) + "\x1b[99999999999;99999999999H\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18m");
    ok &= write("fuzz_vtparser", "scrolling", bigEndian16(500) + QByteArray("line\n").repeated(900));

    ok &= write("fuzz_gridlookup", "zeros", QByteArray(64, '\0'));
    ok &= write("fuzz_gridlookup", "ones", QByteArray(256, '\xff'));
    ok &= write("fuzz_gridlookup", "pattern",
                QByteArray("\x01\x03\x02id\x04\x05name\x01"
                           "12/31/2020\x04")
                    .repeated(20));

    ok &= write("fuzz_formdescription", "zeros", QByteArray(64, '\0'));
    ok &= write("fuzz_formdescription", "ones", QByteArray(256, '\xff'));
    ok &= write("fuzz_formdescription", "pattern", QByteArray("\x02\x01\x05\x02\x03\x10\x04\x07\x01").repeated(30));
    ok &= write("fuzz_formdescription", "cell-above-row-0-in-a-tall-screen",
                QByteArray::fromBase64(
                    "CGlkRG9jK1cHFxcXFxcXFxcXFxcXFxcXLBcXFxcXFxcXFxcXFxcAAAAAAABRZWFiZcbGxsbGxsbGxsbGxsbGxsbG"
                    "xsbGxsbGxsbGxsbGxsbGxsbGxsbGxsbGxsbGxlvGxsbGxsbGxsbGxsbGxsaGxsbGxsbGNMbGxsbGQcbGxsbG"
                    "xsbGxsbGxsbGxsbGxsbGxsbGxsbGxsbGxsbGxsbGP8bGxhcXUVFRUQKGAf//X9AAH//m"));

    ok &= write("fuzz_classicsession", "zeros", QByteArray(64, '\0'));
    ok &= write("fuzz_classicsession", "ones", QByteArray(512, '\xff'));
    ok &= write("fuzz_classicsession", "pattern", QByteArray("\x01\x05\x02\x03\x07\x01\x04\x09\x01\x06").repeated(40));

    // Two bytes choose the name (and so the viewer) and the zoom steps; the document follows.
    enum Name : char
    {
        Pdf = 0,
        Png = 1,
        Jpeg = 2,
        Gif = 3,
        Svg = 4,
        Ico = 5,
        Bmp = 6,
        Xpm = 7,
        Ppm = 8,
        Text = 9,
        Html = 13,
    };
    const auto document
        = [](Name name, char zoom, const QByteArray& bytes) { return QByteArray(1, char(name)) + zoom + bytes; };
    ok &= write("fuzz_fileviewers", "pdf", document(Pdf, 0, vutest::makePdf(2, QStringLiteral("Statement"))));
    ok &= write("fuzz_fileviewers", "pdf-200-inch-square-page-at-400",
                document(Pdf, 0, vutest::makePdf(1, QString(), QSizeF(200, 200))));
    ok &= write("fuzz_fileviewers", "pdf-1-by-200-inch-page-fitted",
                document(Pdf, 1, vutest::makePdf(1, QString(), QSizeF(1, 200))));
    ok &= write("fuzz_fileviewers", "png", document(Png, 0, vutest::makeImage("PNG", QSize(40, 30))));
    ok &= write("fuzz_fileviewers", "jpeg", document(Jpeg, 0, vutest::makeImage("JPEG", QSize(16, 16))));
    ok &= write("fuzz_fileviewers", "bmp", document(Bmp, 0, vutest::makeImage("BMP", QSize(3, 2))));
    ok &= write("fuzz_fileviewers", "ico", document(Ico, 0, vutest::makeImage("ICO", QSize(16, 16))));
    ok &= write("fuzz_fileviewers", "ppm", document(Ppm, 0, vutest::makeImage("PPM", QSize(4, 4))));
    ok &= write("fuzz_fileviewers", "xpm", document(Xpm, 0, vutest::makeImage("XPM", QSize(4, 4))));
    // A GIF of one pixel, written out, as Qt writes none.
    ok &= write("fuzz_fileviewers", "gif",
                document(Gif, 0,
                         QByteArray::fromHex("47494638396101000100800000000000ffffff21f90401000000002c0000000001000100"
                                             "0002024401003b")));
    ok &= write("fuzz_fileviewers", "svg",
                document(Svg, 0,
                         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"30\">"
                         "<rect width=\"10\" height=\"10\" fill=\"teal\"/></svg>"));
    ok &= write("fuzz_fileviewers", "svg-declaring-10^5-squared",
                document(Svg, 0,
                         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100000\" height=\"100000\">"
                         "<rect width=\"10\" height=\"10\"/></svg>"));
    ok &= write("fuzz_fileviewers", "xpm-declaring-10^5-squared",
                document(Xpm, 0, "/* XPM */\nstatic char* x[] = {\"100000 100000 1 1\",\"a c #000000\",\"a\"};\n"));
    QByteArray hugeBmp = vutest::makeImage("BMP", QSize(3, 2));
    qToLittleEndian<qint32>(100000, hugeBmp.data() + 18);
    qToLittleEndian<qint32>(100000, hugeBmp.data() + 22);
    ok &= write("fuzz_fileviewers", "bmp-declaring-10^5-squared", document(Bmp, 0, hugeBmp));
    // Files the harness writes from a description (ViewedFileMaker: a first byte of 0xf0 or
    // more, the zoom steps, the kind, then what the kind reads), each of a fault found: a
    // page the engine reads as infinite (the zoom's cap looped for ever), one infinite or
    // empty side (shown), and pictures whose parts are larger than their directory or
    // screen says (decoded whole: 976 MiB each), alone and inside an SVG.
    const auto described
        = [](char zoom, const QByteArray& description) { return QByteArray(1, '\xf0') + zoom + description; };
    // A number of the description: zero, infinite, huge (10 + the byte's zeros), or whole.
    const QByteArray zero("\x05", 1);
    const QByteArray infinite("\x02", 1);
    const auto huge = [](char zeros) { return QByteArray(1, '\x01') + char(zeros - 10); };
    const auto whole = [](quint16 value) { return QByteArray(1, '\x00') + bigEndian16(value); };
    const QByteArray onePage(1, '\x00');
    const QByteArray noCrop(1, '\x00');
    const QByteArray cropped(1, '\x01');
    const QByteArray unturned(1, '\x00');
    ok &= write("fuzz_fileviewers", "described-pdf-page-of-infinite-size",
                described(0, QByteArray(1, '\x00') + onePage + zero + zero + infinite + infinite + noCrop + unturned));
    ok &= write(
        "fuzz_fileviewers", "described-pdf-page-of-infinite-width",
        described(0, QByteArray(1, '\x00') + onePage + zero + zero + infinite + whole(792) + noCrop + unturned));
    ok &= write("fuzz_fileviewers", "described-pdf-page-cropped-to-nothing",
                described(0,
                          QByteArray(1, '\x00') + onePage + zero + zero + whole(612) + whole(792) + cropped + whole(700)
                              + whole(800) + whole(900) + whole(900) + unturned));
    ok &= write("fuzz_fileviewers", "described-pdf-page-of-10^30-points-at-400",
                described(0, QByteArray(1, '\x00') + onePage + zero + zero + huge(30) + huge(30) + noCrop + unturned));
    // One entry, its directory saying 1 x 1, a PNG of 16000 x 16000; a screen of 16000 x 16000
    // around one frame of one pixel.
    const QByteArray lyingEntry = QByteArray("\x00\x01\x01\x00", 4) + bigEndian16(16000) + bigEndian16(16000);
    const QByteArray lyingScreen = bigEndian16(16000) + bigEndian16(16000) + QByteArray(1, '\x00')
        + QByteArray("\x00\x00\x00\x00\x00\x01\x00\x01", 8);
    ok &= write("fuzz_fileviewers", "described-icon-png-past-its-directory",
                described(0, QByteArray(1, '\x01') + lyingEntry));
    ok &= write("fuzz_fileviewers", "described-cursor-png-past-its-directory",
                described(0, QByteArray(1, '\x02') + lyingEntry));
    ok &= write("fuzz_fileviewers", "described-gif-screen-past-its-frame",
                described(0, QByteArray(1, '\x03') + lyingScreen));
    ok &= write("fuzz_fileviewers", "described-svg-of-an-icon-png-past-its-directory",
                described(0, QByteArray(1, '\x04') + lyingEntry));
    ok &= write("fuzz_fileviewers", "described-svg-of-a-gif-screen-past-its-frame",
                described(0, QByteArray(1, '\x05') + lyingScreen));
    // A page tree naming its node ten times at each of six levels (a million pages of a
    // kilobyte), and an SVG of 1,992 px whose filled path and wide stroke zigzag 10^4 units
    // out on either side of it, 200 legs each.
    ok &= write("fuzz_fileviewers", "described-pdf-tree-of-10^6-shared-pages",
                described(0, QByteArray("\x06\x09\x05\x00", 4)));
    ok &= write("fuzz_fileviewers", "described-svg-zigzag-10^4-outside-its-view",
                described(0, QByteArray("\x07\x7c\x01\x00\x03\xc7\x00\x00\x03\xc7\x01", 11)));
    ok &= write("fuzz_fileviewers", "text", document(Text, 0, "Student  Balance\r\nA. Aho   12.50\f\r\nPage 2\n"));
    ok &= write("fuzz_fileviewers", "markup",
                document(Html, 0, "<html><body><b>Bold</b><img src=\"x.png\"></body></html>"));

    // Markup as a form's label or tip holds it (the first byte is the label's format: 0
    // plain, 1 rich, 2 automatic, 3 Markdown, 4 unknown; 8 more makes it wrap), naming
    // files of the machine in each way that markup can.
    const auto label = [](char format, const char* markup) { return QByteArray(1, format) + markup; };
    ok &= write("fuzz_servertext", "formatted",
                label(1,
                      "<p align=\"center\" style=\"margin-top:2px\"><b>Name</b> <i>as</i> <u>typed</u> "
                      "<span style=\"color:#ff0000; background-color:rgba(0,0,255,0.5); font-size:14pt; "
                      "font-family:'Serif'; vertical-align:super\">red</span><br/>next&nbsp;line</p>"
                      "<ol><li>one</li><li>two<ul><li>inner</li></ul></li></ol><hr/>"
                      "<table border=\"1\" cellpadding=\"2\" width=\"50%\" bgcolor=\"#eeeeee\"><tr>"
                      "<td colspan=\"2\" valign=\"middle\">a</td></tr><tr><td>b</td><td><table><tr><td>c</td>"
                      "</tr></table></td></tr></table><pre>  kept  blanks</pre>"));
    ok &= write("fuzz_servertext", "image", label(2, "<b>x</b><img src=\"/etc/hostname\" width=\"9\">"));
    ok &= write("fuzz_servertext", "style-sheets",
                label(1,
                      "<html><head><link rel=\"stylesheet\" href=\"/etc/hostname\"><style>@import "
                      "url(/etc/hostname); p { background-image:url(/etc/hostname) }</style></head>"
                      "<body background=\"/etc/hostname\"><p>x</p></body></html>"));
    ok &= write("fuzz_servertext", "backgrounds",
                label(1,
                      "<table background=\"/etc/hostname\"><tr><td background=\"file:///etc/hostname\" "
                      "style=\"background-image:url(data:image/png;base64,iVBORw0KGgo=)\">x</td></tr></table>"
                      "<ul style=\"list-style-image:url(/etc/hostname)\"><li>y</li></ul>"));
    ok &= write("fuzz_servertext", "font-family-with-both-quotes",
                label(1, "<p><font face=\"a'&quot;;background-image:url(/etc/hostname);b:&quot;\">x</font></p>"));
    ok &= write("fuzz_servertext", "markdown-image", label(3, "# Title\n\n![x](/etc/hostname) *y* [z](/etc/passwd)"));
    ok &= write("fuzz_servertext", "unknown-format", label(12, "![x](/etc/hostname) <img src=\"/etc/hostname\">"));
    ok &= write("fuzz_servertext", "relative-names",
                label(2, "<img src=\"x.png\"><p style=\"background:url(y)\">z</p>"));
    // Markup that builds far more than its length: tables inside tables, wide spans, grids
    // of few cells, style sheets matched against deep elements.
    const QByteArray nested16
        = QByteArray("<table><tr><td>").repeated(16) + "x" + QByteArray("</td></tr></table>").repeated(16);
    ok &= write("fuzz_servertext", "tables-nested-16", label(1, nested16.constData()));
    ok &= write("fuzz_servertext", "tables-nested-16-side-by-side", label(2, nested16.repeated(4).constData()));
    ok &= write(
        "fuzz_servertext", "rows-spanning-20000-columns",
        label(1,
              ("<table>" + QByteArray("<tr><td colspan=\"20000\">x</td></tr>").repeated(20) + "</table>").constData()));
    ok &= write(
        "fuzz_servertext", "wide-row-over-empty-rows",
        label(1, ("<table><tr>" + QByteArray("<td>c").repeated(100) + QByteArray("<tr>").repeated(100)).constData()));
    ok &= write("fuzz_servertext", "style-sheet-on-deep-elements",
                label(1,
                      ("<style>" + QByteArray("b b b {color:red}").repeated(100) + "</style>"
                       + QByteArray("<b>").repeated(31) + QByteArray("<b>x</b>").repeated(200))
                          .constData()));
    // Lengths past any document's (a first byte with 0x10 set: the next five choose the
    // property or attribute, its place, the value, the unit and how many times; see the
    // harness), alone and summed, and the same as markup written out.
    const auto lengths = [](char format, std::initializer_list<char> choice, const char* rest) {
        return QByteArray(1, char(format | 0x10)) + QByteArray(choice.begin(), int(choice.size())) + rest;
    };
    ok &= write("fuzz_servertext", "length-cellpadding", lengths(1, { 32, 0, 0, 5, 0 }, ""));
    ok &= write("fuzz_servertext", "length-line-height-percent", lengths(1, { 20, 0, 1, 4, 0 }, "x"));
    ok &= write("fuzz_servertext", "length-margins-summed", lengths(2, { 1, 0, 0, 0, 10 }, ""));
    ok &= write("fuzz_servertext", "length-cell-padding-in-a-sheet", lengths(1, { 5, 6, 0, 1, 4 }, ""));
    ok &= write(
        "fuzz_servertext", "length-line-height-summed",
        label(1, ("<p style=\"line-height:10000px\">" + QByteArray("a<br>").repeated(1700) + "</p>").constData()));
    // Runs that cost the layout the square of their length: a word wider than many lines (a
    // text box breaks it anywhere), marks on one letter and embeddings with nothing in them.
    ok &= write("fuzz_servertext", "word-of-200-kb", label(0, QByteArray("abcdefghij").repeated(20000).constData()));
    ok &= write("fuzz_servertext", "marks-on-one-letter",
                label(1, ("<p>a" + QByteArray("&#769;").repeated(20000) + "</p>").constData()));
    ok &= write("fuzz_servertext", "empty-embeddings",
                label(1, ("<p>" + QByteArray("&#8238;&#8236;").repeated(20000) + "</p>").constData()));
    // Thai in which its dictionary finds no word (the search costs the square of a run of
    // Thai), and Korean without a blank (Qt's layout breaks it at blanks only).
    ok &= write("fuzz_servertext", "thai-without-a-word",
                label(1, ("<p>" + QByteArray("\xe0\xb8\x81").repeated(10000) + "</p>").constData()));
    ok &= write("fuzz_servertext", "korean-without-a-blank",
                label(0, QByteArray("\xed\x95\x9c").repeated(40000).constData()));

    for (const char* fuzzer :
         { "fuzz_filebrowser", "fuzz_settingsfile", "fuzz_hublink", "fuzz_menupages", "fuzz_channelpages" }) {
        ok &= write(fuzzer, "zeros", QByteArray(64, '\0'));
        ok &= write(fuzzer, "ones", QByteArray(512, '\xff'));
        ok &= write(fuzzer, "pattern", QByteArray("\x01\x05\x02\x03\x07\x01\x04\x09\x01\x06").repeated(40));
    }
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    // Documents are drawn with fonts: an application of the offscreen platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    root = QString::fromLocal8Bit(argv[1]);
    if (!writeAll()) {
        std::fprintf(stderr, "fuzz_seeds: could not write the seeds under %s\n", argv[1]);
        return 1;
    }
    return 0;
}
