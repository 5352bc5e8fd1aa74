#include "base/BoundedImageReader.h"

#include "support/AllocationMeter.h"
#include "support/FarGeometry.h"
#include "support/HostileMarkup.h"
#include "support/PictureContainers.h"
#include "support/TestMain.h"
#include "support/ThreadCpuTimer.h"
#include "support/CpuWatchdog.h"
#include "base/ImageDecodeSize.h"
#include "base/SelfContainedSvg.h"
#include "base/ViewBoundPaintDevice.h"
#include "base/ViewBoundPaintEngine.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QScopeGuard>
#include <QSvgRenderer>
#include <QtTest>

using namespace vutest;

namespace {

constexpr qint64 Bound = 1000 * 1000;
const QColor Teal(0, 128, 128);
const QColor Olive(128, 128, 0);
const QColor Maroon(128, 0, 0);

// A picture of 40 x 30 pixels, teal, with what the row adds drawn over its left half.
QByteArray picture(const QString& inside, const QString& before = QString())
{
    return (before
            + QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                             "width=\"40\" height=\"30\"><rect width=\"40\" height=\"30\" fill=\"teal\"/>")
            + inside + QStringLiteral("</svg>"))
        .toUtf8();
}

// An image element, named as given; a prefix is bound to the SVG namespace.
QString image(const QString& reference, const QString& element = QStringLiteral("image"))
{
    const QString prefix = element.section(QLatin1Char(':'), 0, -2);
    const QString bound
        = prefix.isEmpty() ? QString() : QStringLiteral(" xmlns:%1=\"http://www.w3.org/2000/svg\"").arg(prefix);
    return QStringLiteral("<%1%2 x=\"0\" y=\"0\" width=\"20\" height=\"30\" xlink:href=\"%3\"/>")
        .arg(element, bound, reference);
}

QByteArray encoded(const QSize& size, const QColor& colour, const char* format)
{
    QImage filled(size, QImage::Format_RGB32);
    filled.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    filled.save(&buffer, format);
    return bytes;
}

QByteArray png(const QSize& size, const QColor& colour)
{
    return encoded(size, colour, "PNG");
}

// Containers whose directory or screen state less than the picture inside them holds, and
// honest ones beside them. An icon's PNG entry declares 8000 x 8000 pixels (244 MiB), a
// GIF's screen 5000 x 5000 (95 MiB), each behind a directory or frame of a few pixels.
void addContainerRows()
{
    QTest::addColumn<QByteArray>("container");
    // The size the picture decodes at, and whether it is within the bound.
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("within");
    const QByteArray lying = pngHeaderOnly(8000, 8000);
    const QByteArray honest = png(QSize(20, 30), Maroon);
    QTest::newRow("an icon whose directory says 1 x 1 over a PNG of 8000 x 8000")
        << iconFile({ { QSize(1, 1), lying } }) << QSize(8000, 8000) << false;
    QTest::newRow("a cursor whose directory says 1 x 1 over a PNG of 8000 x 8000")
        << iconFile({ { QSize(1, 1), lying } }, true) << QSize(8000, 8000) << false;
    QTest::newRow("an icon whose second entry's PNG is 8000 x 8000")
        << iconFile({ { QSize(20, 30), honest }, { QSize(16, 16), lying } }) << QSize(8000, 8000) << false;
    QTest::newRow("a GIF whose screen is 5000 x 5000 around a frame of one pixel")
        << gifOnScreen(QSize(5000, 5000), { QRect(0, 0, 1, 1) }) << QSize(5000, 5000) << false;
    QTest::newRow("an icon of a PNG as its directory says")
        << iconFile({ { QSize(20, 30), honest } }) << QSize(20, 30) << true;
    QTest::newRow("an icon of a bitmap") << encoded(QSize(20, 30), Maroon, "ICO") << QSize(20, 30) << true;
    QTest::newRow("a GIF whose frame fills its screen")
        << gifOnScreen(QSize(20, 30), { QRect(0, 0, 20, 30) }) << QSize(20, 30) << true;
}

// A progressive JPEG of 1000 x 1000 pixels as the encoder writes it (ten scans), with its
// last scan, a few bytes long, repeated: the decoder takes each repeat as one more pass
// over every block of the picture.
QByteArray progressiveJpeg(int repeats)
{
    QImage filled(QSize(1000, 1000), QImage::Format_RGB32);
    filled.fill(Maroon);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.write(filled);
    const int end = bytes.lastIndexOf("\xff\xd9");
    const int lastScan = bytes.lastIndexOf("\xff\xda");
    return bytes.left(end) + bytes.mid(lastScan, end - lastScan).repeated(repeats) + QByteArray("\xff\xd9");
}

void addScanRows()
{
    QTest::addColumn<QByteArray>("jpeg");
    QTest::addColumn<bool>("decoded");
    QTest::newRow("a progressive JPEG as encoders write it") << progressiveJpeg(0) << true;
    QTest::newRow("a progressive JPEG whose last scan comes 80 times more") << progressiveJpeg(80) << true;
    QTest::newRow("a progressive JPEG whose last scan comes 20,000 times more") << progressiveJpeg(20000) << false;
}

// The picture (picture()) is read whole, with what its image holds drawn over its left half
// or left out.
void checkDrawnInside(const BoundedImageReader::Result& read, bool drawn)
{
    QCOMPARE(read.outcome, BoundedImageReader::Outcome::Read);
    QCOMPARE(read.image.size(), QSize(40, 30));
    QCOMPARE(read.image.pixelColor(10, 15) != Teal, drawn);
    QCOMPARE(read.image.pixelColor(30, 15), Teal);
}

// More than reading a picture within the bound takes (its pixels are at most 4 MiB): a
// decoder that allocated for more than was checked would take hundreds.
constexpr qint64 ReadingBytes = 16 << 20;

QString dataAddress(const QByteArray& bytes, const char* type)
{
    return QStringLiteral("data:%1;base64,%2").arg(QLatin1String(type), QString::fromLatin1(bytes.toBase64()));
}

// A scan of a JPEG as its decoder reads it: the start-of-scan segment, then coded data.
QByteArray jpegScan(const QByteArray& coded)
{
    return QByteArray("\xff\xda\x00\x08\x01\x01\x00\x00\x3f\x00", 10) + coded;
}

// The picture as Qt's SVG image reader draws it.
QImage drawnByQt(const QByteArray& svg)
{
    QBuffer stock;
    stock.setData(svg);
    stock.open(QIODevice::ReadOnly);
    return QImageReader(&stock, "svg").read();
}

// Zigzags whose legs run up and down through a picture, each crossing nearly all its rows,
// filled and stroked wide.
void addManyEdgesRows()
{
    QTest::addColumn<QByteArray>("style");
    QTest::addColumn<int>("legs");
    QTest::newRow("300 legs, filled") << QByteArray("fill=\"teal\"") << 300;
    QTest::newRow("300 legs, stroked wide") << QByteArray("fill=\"none\" stroke=\"teal\" stroke-width=\"6\"") << 300;
    QTest::newRow("300 legs, filled and stroked with a miter")
        << QByteArray("fill=\"olive\" stroke=\"teal\" stroke-width=\"3\" stroke-linejoin=\"miter\"") << 300;
}

} // namespace

class TestBoundedImageReader : public QObject
{
    Q_OBJECT
private slots:
    void svgPicturesLoadNothingFromOutside_data();
    void svgPicturesLoadNothingFromOutside();
    void picturesHeldInsideAreDrawnWithinTheBound_data();
    void picturesHeldInsideAreDrawnWithinTheBound();
    void picturesAreBoundedAtTheSizeTheyDecodeAt_data() { addContainerRows(); }
    void picturesAreBoundedAtTheSizeTheyDecodeAt();
    void containersHeldInsideAreBoundedAtTheSizeTheyDecodeAt_data() { addContainerRows(); }
    void containersHeldInsideAreBoundedAtTheSizeTheyDecodeAt();
    void picturesOfManyPassesAreNotDecoded_data() { addScanRows(); }
    void picturesOfManyPassesAreNotDecoded();
    void picturesOfManyPassesHeldInsideAreLeftOut_data() { addScanRows(); }
    void picturesOfManyPassesHeldInsideAreLeftOut();
    void scansAreCountedWhereTheirCodedDataEnd_data();
    void scansAreCountedWhereTheirCodedDataEnd();
    void picturesOfWidePixelsAreBoundedByTheirBytes_data();
    void picturesOfWidePixelsAreBoundedByTheirBytes();
    void farGeometryCostsWhatTheViewCosts_data();
    void farGeometryCostsWhatTheViewCosts();
    void shapesCutToTheViewShowWhatIsInside_data();
    void shapesCutToTheViewShowWhatIsInside();
    void compressedPicturesInflateWithinTheirBytes_data();
    void compressedPicturesInflateWithinTheirBytes();
    void costlyShapesCostWhatTheirTwinsCost_data();
    void costlyShapesCostWhatTheirTwinsCost();
    void shapesOfManyEdgesShowWhatQtDraws_data() { addManyEdgesRows(); }
    void shapesOfManyEdgesShowWhatQtDraws();
    void shapesNearThePictureShowWhatQtDraws_data();
    void shapesNearThePictureShowWhatQtDraws();
};

void TestBoundedImageReader::svgPicturesLoadNothingFromOutside_data()
{
    // "%1" stands for the bait's path, "%2" for the pipe's; "%3" for a picture in a data
    // address that names the bait in turn; "%4" for the bait's path from the working folder,
    // after a folder "#" there and a step back out of it (a reference that starts as one to
    // a part of the picture).
    QTest::addColumn<QString>("inside");
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("compressed");
    QTest::newRow("image of a local file") << image("%1") << QString() << false;
    QTest::newRow("image of the pipe") << image("%2") << QString() << false;
    QTest::newRow("image of a file address") << image("file://%1") << QString() << false;
    QTest::newRow("image named by a plain href")
        << "<image width=\"20\" height=\"30\" href=\"%1\"/>" << QString() << false;
    QTest::newRow("image named under another prefix")
        << "<image xmlns:l=\"http://www.w3.org/1999/xlink\" width=\"20\" height=\"30\" l:href=\"%1\"/>" << QString()
        << false;
    QTest::newRow("picture in a data address naming the bait") << image("%3") << QString() << false;
    QTest::newRow("compressed picture naming the bait") << image("%1") << QString() << true;
    QTest::newRow("compressed picture naming the pipe") << image("%2") << QString() << true;
    QTest::newRow("use of another file's part") << "<use xlink:href=\"%1#part\"/>" << QString() << false;
    QTest::newRow("image past a part's name") << image("%4") << QString() << false;
    QTest::newRow("prefixed image past a part's name") << image("%4", "s:image") << QString() << false;
    QTest::newRow("image of another namespace past a part's name")
        << "<o:image xmlns:o=\"urn:example:other\" width=\"20\" height=\"30\" xlink:href=\"%4\"/>" << QString()
        << false;
    QTest::newRow("image of a prefix bound to none past a part's name")
        << "<u:image width=\"20\" height=\"30\" xlink:href=\"%4\"/>" << QString() << false;
    QTest::newRow("style sheet instruction")
        << QString() << "<?xml version=\"1.0\"?><?xml-stylesheet type=\"text/css\" href=\"%1\"?>" << false;
    QTest::newRow("style sheet instruction naming the pipe")
        << QString() << "<?xml version=\"1.0\"?><?xml-stylesheet type=\"text/css\" href=\"%2\"?>" << false;
    QTest::newRow("url() and @import in a style sheet")
        << "<style>@import url(%1); rect { fill: url(%1#g) }</style><rect width=\"5\" height=\"5\" "
           "style=\"fill:url('%1#g')\"/>"
        << QString() << false;
    QTest::newRow("external entity") << "<text>&outside;</text>"
                                     << "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY outside SYSTEM \"%1\">]>"
                                     << false;
    QTest::newRow("inclusion")
        << "<xi:include xmlns:xi=\"http://www.w3.org/2001/XInclude\" href=\"%1\" parse=\"text\"/>" << QString()
        << false;
}

void TestBoundedImageReader::svgPicturesLoadNothingFromOutside()
{
    QFETCH(QString, inside);
    QFETCH(QString, before);
    QFETCH(bool, compressed);
    HostileMarkup hostile;
    QVERIFY(hostile.isReady());
    QTemporaryDir working;
    QVERIFY(QDir(working.path()).mkdir(QStringLiteral("#")));
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(working.path()));
    const auto back = qScopeGuard([previous] { QDir::setCurrent(previous); });
    const QString pastAPart = QStringLiteral("#/../") + QDir::current().relativeFilePath(hostile.baitPath());
    const auto named = [&hostile, &pastAPart](QString text) {
        return text.replace(QStringLiteral("%1"), hostile.baitPath())
            .replace(QStringLiteral("%2"), hostile.pipePath())
            .replace(QStringLiteral("%4"), pastAPart);
    };
    const QString nested = dataAddress(picture(named(image(QStringLiteral("%1")))), "image/svg+xml");
    QByteArray svg = picture(named(inside).replace(QStringLiteral("%3"), nested), named(before));
    if (compressed)
        svg = gzip(svg);

    const BoundedImageReader::Result read = BoundedImageReader::read(svg, Bound);
    QVERIFY(!hostile.baitOpened());
    // Shown, without what it names.
    QCOMPARE(read.outcome, BoundedImageReader::Outcome::Read);
    QCOMPARE(read.image.size(), QSize(40, 30));
    QCOMPARE(read.image.pixelColor(30, 15), Teal);
}

void TestBoundedImageReader::picturesHeldInsideAreDrawnWithinTheBound_data()
{
    // Copies of an olive picture, then a maroon one, each over the left half.
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("copies");
    QTest::addColumn<QColor>("shown");
    // The name of the image elements.
    QTest::addColumn<QString>("element");
    QTest::newRow("a raster picture in a data address") << QSize(20, 30) << 1 << Maroon << "image";
    QTest::newRow("pictures that together keep within the bound") << QSize(250, 250) << 16 << Maroon << "image";
    QTest::newRow("a picture past the bound") << QSize(1001, 1000) << 1 << Teal << "image";
    QTest::newRow("the picture that takes them past the bound") << QSize(250, 250) << 17 << Olive << "image";
    // Drawn by the reader as images, and held to the same bound.
    QTest::newRow("a prefixed image of a raster picture") << QSize(20, 30) << 1 << Maroon << "s:image";
    QTest::newRow("the prefixed image that takes them past the bound") << QSize(250, 250) << 17 << Olive << "svg:image";
}

void TestBoundedImageReader::picturesHeldInsideAreDrawnWithinTheBound()
{
    QFETCH(QSize, size);
    QFETCH(int, copies);
    QFETCH(QColor, shown);
    QFETCH(QString, element);
    QString inside;
    for (int i = 1; i < copies; ++i)
        inside += image(dataAddress(png(size, Olive), "image/png"), element);
    inside += image(dataAddress(png(size, Maroon), "image/png"), element);
    const BoundedImageReader::Result read = BoundedImageReader::read(picture(inside), Bound);
    QCOMPARE(read.outcome, BoundedImageReader::Outcome::Read);
    QCOMPARE(read.image.size(), QSize(40, 30));
    QCOMPARE(read.image.pixelColor(10, 15), shown);
    QCOMPARE(read.image.pixelColor(30, 15), Teal);
}

void TestBoundedImageReader::picturesAreBoundedAtTheSizeTheyDecodeAt()
{
    QFETCH(QByteArray, container);
    QFETCH(QSize, size);
    QFETCH(bool, within);
    AllocationMeter meter;
    meter.start();
    const BoundedImageReader::Result read = BoundedImageReader::read(container, Bound);
    if (AllocationMeter::available())
        QVERIFY2(meter.peak() < ReadingBytes, qPrintable(QStringLiteral("%1 bytes").arg(meter.peak())));
    QCOMPARE(read.declaredSize, size);
    if (within) {
        QCOMPARE(read.outcome, BoundedImageReader::Outcome::Read);
        QCOMPARE(read.image.size(), size);
    } else {
        QCOMPARE(read.outcome, BoundedImageReader::Outcome::TooLarge);
        QVERIFY(read.image.isNull());
    }
}

void TestBoundedImageReader::containersHeldInsideAreBoundedAtTheSizeTheyDecodeAt()
{
    QFETCH(QByteArray, container);
    QFETCH(bool, within);
    const QByteArray svg = picture(image(dataAddress(container, "image/x-icon")));
    AllocationMeter meter;
    meter.start();
    const BoundedImageReader::Result read = BoundedImageReader::read(svg, Bound);
    if (AllocationMeter::available())
        QVERIFY2(meter.peak() < ReadingBytes, qPrintable(QStringLiteral("%1 bytes").arg(meter.peak())));
    checkDrawnInside(read, within);
}

// Before the mend its decoder spent minutes on the picture of many scans, whatever its
// pixels; told by its scans, it costs what the picture as encoders write it costs to read
// (the least of a few runs of each). A picture of 80 more scans is decoded, and costs its
// passes.
void checkRefusedAtTwinCost(const QByteArray& refused, const QByteArray& twin)
{
    vutest::CpuWatchdog watchdog("reading a JPEG of many scans", 20000);
    const qint64 twinCost = leastCpuMicroseconds([&] { BoundedImageReader::read(twin, Bound); });
    const qint64 cost = leastCpuMicroseconds([&] { BoundedImageReader::read(refused, Bound); });
    QVERIFY2(cost <= 3 * twinCost + 20000, qPrintable(QStringLiteral("%1 us against %2 us").arg(cost).arg(twinCost)));
}

void TestBoundedImageReader::picturesOfManyPassesAreNotDecoded()
{
    QFETCH(QByteArray, jpeg);
    QFETCH(bool, decoded);
    const BoundedImageReader::Result read = BoundedImageReader::read(jpeg, Bound);
    if (decoded) {
        QCOMPARE(read.outcome, BoundedImageReader::Outcome::Read);
        QCOMPARE(read.image.size(), QSize(1000, 1000));
        return;
    }
    QCOMPARE(read.outcome, BoundedImageReader::Outcome::Unreadable);
    QVERIFY(read.image.isNull());
    QCOMPARE(read.error, QStringLiteral("the picture is made in more than 100 passes, far more than pictures need"));
    checkRefusedAtTwinCost(jpeg, progressiveJpeg(0));
}

void TestBoundedImageReader::picturesOfManyPassesHeldInsideAreLeftOut()
{
    QFETCH(QByteArray, jpeg);
    QFETCH(bool, decoded);
    const auto inSvg = [](const QByteArray& bytes) { return picture(image(dataAddress(bytes, "image/jpeg"))); };
    checkDrawnInside(BoundedImageReader::read(inSvg(jpeg), Bound), decoded);
    if (!decoded)
        checkRefusedAtTwinCost(inSvg(jpeg), inSvg(progressiveJpeg(0)));
}

// Where a scan's coded data end decides where the next segment is read: bytes of 0xff that
// the coded data hold (followed by 0), restart markers inside them, and fill bytes before the
// next marker are all stepped over as the decoder steps over them.
void TestBoundedImageReader::scansAreCountedWhereTheirCodedDataEnd_data()
{
    QTest::addColumn<QByteArray>("scans");
    QTest::addColumn<int>("passes");
    const QByteArray plain = jpegScan(QByteArray("\x12\x34\x56", 3));
    const QByteArray stuffed = jpegScan(QByteArray("\x12\xff\x00\xff\x00\x34", 6));
    const QByteArray restarts = jpegScan(QByteArray("\x12\xff\xd0\x34\xff\xd7\x56", 7));
    // A scan whose coded data hold a second start-of-scan's bytes after a stuffed 0xff: one
    // scan, where reading 0xff 0x00 as a marker would count two.
    const QByteArray hidden = jpegScan(QByteArray("\xff\x00\xda\x00\x08", 5));
    QTest::newRow("one scan") << plain << 1;
    QTest::newRow("three scans") << plain + plain + plain << 3;
    QTest::newRow("coded 0xff bytes") << stuffed + stuffed << 2;
    QTest::newRow("restart markers") << restarts + restarts + restarts << 3;
    QTest::newRow("fill bytes before a marker") << plain + QByteArray(40, '\xff') + plain << 2;
    QTest::newRow("a start of scan that is coded data") << hidden << 1;
    QTest::newRow("coded data to the last byte") << plain + QByteArray("\xff", 1) << 1;
}

void TestBoundedImageReader::scansAreCountedWhereTheirCodedDataEnd()
{
    QFETCH(QByteArray, scans);
    QFETCH(int, passes);
    const QByteArray jpeg = QByteArray("\xff\xd8", 2) + scans + QByteArray("\xff\xd9", 2);
    QCOMPARE(ImageDecodeSize::passes(jpeg, "jpeg"), passes);
    // Whatever follows the end of the picture is not read.
    QCOMPARE(ImageDecodeSize::passes(jpeg + scans, "jpeg"), passes);
}

// A PNG of 16 bits a channel decodes at 8 bytes a pixel: the bound counts its bytes, as it
// counts those of pictures of 4 bytes a pixel, and a picture of that many bytes is read
// whatever its width of pixel. The header-only pictures allocate their whole image when
// they are decoded.
void TestBoundedImageReader::picturesOfWidePixelsAreBoundedByTheirBytes_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<bool>("within");
    QTest::addColumn<int>("bytesPerPixel");
    QImage wide(QSize(600, 600), QImage::Format_RGBA64);
    wide.fill(Maroon);
    QByteArray widePng;
    QBuffer buffer(&widePng);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(wide.save(&buffer, "PNG"));
    QTest::newRow("16 bits a channel, 800 x 800 (4.9 MiB)") << pngHeaderOnly(800, 800, 16) << false << 8;
    QTest::newRow("8 bits a channel, 800 x 800 (2.4 MiB)") << png(QSize(800, 800), Olive) << true << 4;
    QTest::newRow("16 bits a channel, 600 x 600 (2.7 MiB)") << widePng << true << 8;
    QTest::newRow("an icon of a PNG entry of 16 bits a channel, 800 x 800")
        << iconFile({ { QSize(0, 0), pngHeaderOnly(800, 800, 16) } }) << false << 8;
}

void TestBoundedImageReader::picturesOfWidePixelsAreBoundedByTheirBytes()
{
    QFETCH(QByteArray, picture);
    QFETCH(bool, within);
    QFETCH(int, bytesPerPixel);
    AllocationMeter meter;
    meter.start();
    const BoundedImageReader::Result read = BoundedImageReader::read(picture, Bound);
    // The bound is Bound pixels of 4 bytes: nothing larger is allocated for a picture.
    if (AllocationMeter::available())
        QVERIFY2(meter.peak() < Bound * 4, qPrintable(QStringLiteral("%1 bytes").arg(meter.peak())));
    QCOMPARE(read.bytesPerPixel, bytesPerPixel);
    if (!within) {
        QCOMPARE(read.outcome, BoundedImageReader::Outcome::TooLarge);
        return;
    }
    QCOMPARE(read.outcome, BoundedImageReader::Outcome::Read);
    QCOMPARE(read.image.pixelColor(10, 10).rgb(), (bytesPerPixel > 4 ? Maroon : Olive).rgb());
}

// What drawing an SVG through the engine costs Qt's rasterizer: as the picture draws it, and
// as the engine hands it on.
struct DrawnWork
{
    RasterWork asked;
    RasterWork handedOn;
};

DrawnWork drawnWork(const QByteArray& svg)
{
    QSvgRenderer renderer(svg);
    QImage image(renderer.defaultSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    ViewBoundPaintDevice device(&image);
    QPainter painter(&device);
    renderer.render(&painter);
    painter.end();
    return DrawnWork { device.asked(), device.handedOn() };
}

QString counted(const char* name, const RasterWork& work)
{
    return QStringLiteral("%1 %2 crossings, %3 walks, %4 outside, %5 dashes")
        .arg(QLatin1String(name))
        .arg(work.crossings)
        .arg(work.walks)
        .arg(work.outside)
        .arg(work.dashes);
}

// A path of 200 legs zigzagging through a picture of 200 pixels costs what it costs inside
// the picture, whether its legs end just outside the picture or 10,000 units out, filled or
// stroked, counted as the engine hands it to Qt: before the mend the far one was handed on
// whole, at some fifty times its twin's time.
void TestBoundedImageReader::farGeometryCostsWhatTheViewCosts_data()
{
    QTest::addColumn<QByteArray>("style");
    QTest::addColumn<int>("direction");
    QTest::newRow("filled, up and down") << QByteArray("fill=\"teal\"") << int(Zigzag::UpAndDown);
    QTest::newRow("filled, aslant") << QByteArray("fill=\"teal\"") << int(Zigzag::Aslant);
    QTest::newRow("stroked wide, up and down")
        << QByteArray("fill=\"none\" stroke=\"teal\" stroke-width=\"6\"") << int(Zigzag::UpAndDown);
    QTest::newRow("stroked wide, aslant")
        << QByteArray("fill=\"none\" stroke=\"teal\" stroke-width=\"6\"") << int(Zigzag::Aslant);
}

void TestBoundedImageReader::farGeometryCostsWhatTheViewCosts()
{
    QFETCH(QByteArray, style);
    QFETCH(int, direction);
    constexpr int Side = 200;
    const QByteArray twin = squareSvg(Side, zigzagPath(Side, Zigzag(direction), Side / 2 + 4, 200, style));
    const QByteArray far = squareSvg(Side, zigzagPath(Side, Zigzag(direction), 10000, 200, style));
    vutest::CpuWatchdog watchdog("reading a picture that draws far outside itself", 20000);
    const BoundedImageReader::Result read = BoundedImageReader::read(far, Bound);
    QCOMPARE(read.outcome, BoundedImageReader::Outcome::Read);
    QCOMPARE(read.image.size(), QSize(Side, Side));
    // Cut to the picture, the far path is handed on as the twin's path with longer legs
    // outside it: about the twin's rows, outside the picture as inside.
    const DrawnWork twinWork = drawnWork(twin);
    const DrawnWork farWork = drawnWork(far);
    const QString counts = QStringList { counted("twin", twinWork.handedOn), counted("asked", farWork.asked),
                                         counted("handed on", farWork.handedOn) }
                               .join(QLatin1String("; "));
    const auto rows = [](const RasterWork& work) { return work.crossings + work.outside; };
    QVERIFY2(rows(farWork.asked) > 20 * rows(twinWork.handedOn), qPrintable(counts));
    QVERIFY2(rows(farWork.handedOn) <= 2 * rows(twinWork.handedOn), qPrintable(counts));
    QVERIFY2(farWork.handedOn.walks <= 2 * twinWork.handedOn.walks, qPrintable(counts));
}

// What a picture shows inside itself is the same whether its shapes reach far outside it or
// are cut to it first: a shape a little outside is drawn as it came (pixel for pixel as
// Qt's SVG reader draws it), and one far outside shows the same pixels inside.
void TestBoundedImageReader::shapesCutToTheViewShowWhatIsInside_data()
{
    QTest::addColumn<QByteArray>("near");
    QTest::addColumn<QByteArray>("far");
    // A square of 40 pixels whose left half is filled teal by a rectangle, and an olive band
    // four pixels wide drawn across it by a stroke.
    const auto picture = [](int reach) {
        const QByteArray out = QByteArray::number(reach);
        return squareSvg(40,
                         "<rect x=\"-" + out + "\" y=\"-" + out + "\" width=\"" + QByteArray::number(reach + 20)
                             + "\" height=\"" + QByteArray::number(2 * reach + 40) + "\" fill=\"teal\"/><path d=\"M -"
                             + out + " 20 L " + QByteArray::number(reach + 40)
                             + " 20\" stroke=\"olive\" stroke-width=\"4\"/>");
    };
    QTest::newRow("a rectangle and a stroke 5 or 10,000 units out") << picture(5) << picture(10000);
    QTest::newRow("a rectangle and a stroke 5 or 10^9 units out") << picture(5) << picture(1000000000);
}

void TestBoundedImageReader::shapesCutToTheViewShowWhatIsInside()
{
    QFETCH(QByteArray, near);
    QFETCH(QByteArray, far);
    const QImage asQtDraws = drawnByQt(near);
    const BoundedImageReader::Result nearRead = BoundedImageReader::read(near, Bound);
    const BoundedImageReader::Result farRead = BoundedImageReader::read(far, Bound);
    QCOMPARE(nearRead.image, asQtDraws);
    QCOMPARE(farRead.image.size(), QSize(40, 40));
    for (const QPoint& at : { QPoint(5, 5), QPoint(5, 35), QPoint(15, 10) })
        QCOMPARE(farRead.image.pixelColor(at), Teal);
    for (const QPoint& at : { QPoint(2, 20), QPoint(30, 18), QPoint(38, 21) })
        QCOMPARE(farRead.image.pixelColor(at), Olive);
    QCOMPARE(farRead.image.pixelColor(30, 5).alpha(), 0);
}

// A compressed picture inflates to a few times its bytes, as real pictures do; one of a
// shape repeated, which gzip packs some four hundred times, is refused before its text is
// read: before the mend 10 KB of it were read as 4 MB of text, and 68 KB as 28 MB took 7 s
// and 317 MiB.
void TestBoundedImageReader::compressedPicturesInflateWithinTheirBytes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("read");
    // Rectangles of their own places and colours, which pack as drawings do.
    QByteArray varied;
    quint32 seed = 1;
    while (varied.size() < 4 * 1024 * 1024) {
        seed = seed * 1664525 + 1013904223;
        varied += "<rect x=\"" + QByteArray::number(seed % 180) + "\" y=\"" + QByteArray::number((seed >> 8) % 180)
            + "\" width=\"12\" height=\"9\" fill=\"#" + QByteArray::number(seed >> 8, 16).rightJustified(6, '0')
            + "\"/>";
    }
    QTest::newRow("4 MB of one shape repeated")
        << squareSvg(200, QByteArray("<rect width=\"1\" height=\"1\"/>").repeated(140000)) << false;
    QTest::newRow("4 MB of shapes of their own") << squareSvg(200, varied) << true;
    QTest::newRow("one shape") << squareSvg(200, "<rect width=\"1\" height=\"1\"/>") << true;
}

void TestBoundedImageReader::compressedPicturesInflateWithinTheirBytes()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, read);
    const QByteArray compressed = gzip(text);
    AllocationMeter meter;
    meter.start();
    const BoundedImageReader::Result result = BoundedImageReader::read(compressed, Bound);
    QCOMPARE(result.format, QByteArray("svgz"));
    if (read) {
        QCOMPARE(result.outcome, BoundedImageReader::Outcome::Read);
        QCOMPARE(result.image.size(), QSize(200, 200));
        return;
    }
    QCOMPARE(result.outcome, BoundedImageReader::Outcome::Unreadable);
    QVERIFY2(result.error.contains(QLatin1String("times its size")), qPrintable(result.error));
    // Refused as it inflates past its bound: no more than that was held.
    if (AllocationMeter::available())
        QVERIFY2(meter.peak() < 4 * SelfContainedSvg::LeastInflatedBytes,
                 qPrintable(QStringLiteral("%1 bytes").arg(meter.peak())));
}

// Shapes that cost Qt's rasterizer or stroker far more than their bytes and pixels, against
// twins of the same bytes and pixels, counted as the engine hands them to Qt (RasterWork),
// which neither load nor the sanitizers move. A shape whose edges cross the picture's rows
// again and again is handed on in tiles, each crossing its rows a few times: the cells Qt's
// rasterizer walks are a small part of the whole shape's, and it crosses no more rows than
// the whole shape but for the tiles' own edges. Before the mend it was handed on whole, at
// ten times the time its twin turned a quarter took for the fill, thirty and forty for the
// wide strokes and the many legs. A wide stroke dashed every pixel along a path across the
// picture is drawn solid: before the mend Qt's stroker outlined each of its 300,000 dashes,
// at some ninety times the solid stroke's time. The twins are handed on as they came.
void TestBoundedImageReader::costlyShapesCostWhatTheirTwinsCost_data()
{
    QTest::addColumn<QByteArray>("costly");
    QTest::addColumn<QByteArray>("twin");
    // Whether the costly shape's cost is in its many dashes, else in the rows its edges cross.
    QTest::addColumn<bool>("dashed");
    constexpr int Side = 1000;
    // Legs ending five pixels inside the picture, drawn as they came but for their cost.
    const auto zigzag = [](Zigzag direction, const QByteArray& style, int legs) {
        return squareSvg(Side, zigzagPath(Side, direction, Side / 2 - 5, legs, style));
    };
    const auto turned = [&](const char* name, const QByteArray& style, int legs) {
        QTest::newRow(name) << zigzag(Zigzag::UpAndDown, style, legs) << zigzag(Zigzag::Across, style, legs) << false;
    };
    turned("300 legs, filled", "fill=\"teal\"", 300);
    turned("300 legs, stroked wide", "fill=\"none\" stroke=\"teal\" stroke-width=\"6\"", 300);
    turned("300 legs, filled and stroked with a miter",
           "fill=\"olive\" stroke=\"teal\" stroke-width=\"3\" stroke-linejoin=\"miter\"", 300);
    turned("1,500 legs, filled, every other crossing", "fill=\"teal\" fill-rule=\"evenodd\"", 1500);
    const QByteArray stroke = "fill=\"none\" stroke=\"teal\" stroke-width=\"3\"";
    QTest::newRow("300 legs along the rows, dashed every pixel")
        << zigzag(Zigzag::Across, stroke + " stroke-dasharray=\"0.5\"", 300) << zigzag(Zigzag::Across, stroke, 300)
        << true;
}

void TestBoundedImageReader::costlyShapesCostWhatTheirTwinsCost()
{
    QFETCH(QByteArray, costly);
    QFETCH(QByteArray, twin);
    QFETCH(bool, dashed);
    const DrawnWork twinWork = drawnWork(twin);
    const DrawnWork costlyWork = drawnWork(costly);
    const QString counts = QStringList { counted("twin", twinWork.handedOn), counted("asked", costlyWork.asked),
                                         counted("handed on", costlyWork.handedOn) }
                               .join(QLatin1String("; "));
    qInfo().noquote() << counts;
    // The twin is handed on as it came.
    QCOMPARE(twinWork.handedOn.walks, twinWork.asked.walks);
    QCOMPARE(twinWork.handedOn.dashes, twinWork.asked.dashes);
    if (dashed) {
        // Outlined, the dashes would cost Qt's stroker a hundred times its solid twin.
        QVERIFY2(costlyWork.asked.dashes > 10 * ViewBoundPaintEngine::DashesOutlined, qPrintable(counts));
        QCOMPARE(costlyWork.handedOn.dashes, 0);
        return;
    }
    // The cells Qt's rasterizer walks each time an edge crosses a row: whole, the costly shape
    // walks tens of times its twin's; handed on in tiles, a few times, crossing no more rows
    // than a few times the whole shape does.
    const auto walked = [](const RasterWork& work) { return double(work.walks) / qMax<qint64>(1, work.crossings); };
    QVERIFY2(walked(costlyWork.asked) > 10 * walked(twinWork.handedOn), qPrintable(counts));
    QVERIFY2(walked(costlyWork.handedOn) <= 4 * walked(twinWork.handedOn), qPrintable(counts));
    QVERIFY2(costlyWork.handedOn.crossings <= 4 * costlyWork.asked.crossings, qPrintable(counts));
}

// Drawn in tiles, such a shape shows what Qt draws of it whole, but for where a tile's edge
// cuts an edge of the shape: each cut rounds to the rasterizer's 256th of a pixel, which
// tints a pixel by a few steps, more where many edges meet in one pixel.
void TestBoundedImageReader::shapesOfManyEdgesShowWhatQtDraws()
{
    QFETCH(QByteArray, style);
    QFETCH(int, legs);
    constexpr int Side = 300;
    const QByteArray svg = squareSvg(Side, zigzagPath(Side, Zigzag::UpAndDown, Side / 2 - 5, legs, style));
    const QImage asQtDraws = drawnByQt(svg).convertToFormat(QImage::Format_ARGB32);
    const BoundedImageReader::Result read = BoundedImageReader::read(svg, Bound);
    QCOMPARE(read.outcome, BoundedImageReader::Outcome::Read);
    const QImage drawn = read.image.convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(drawn.size(), asQtDraws.size());
    int tinted = 0;
    int unlike = 0;
    for (int y = 0; y < Side; ++y) {
        for (int x = 0; x < Side; ++x) {
            const QRgb a = drawn.pixel(x, y);
            const QRgb b = asQtDraws.pixel(x, y);
            const int step = qMax(qMax(qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b))),
                                  qMax(qAbs(qBlue(a) - qBlue(b)), qAbs(qAlpha(a) - qAlpha(b))));
            tinted += step > 8;
            unlike += step > 32;
        }
    }
    QVERIFY2(tinted < Side * Side / 50, qPrintable(QStringLiteral("%1 pixels tinted").arg(tinted)));
    QVERIFY2(unlike < Side * Side / 1000, qPrintable(QStringLiteral("%1 pixels unlike").arg(unlike)));
}

// Shapes that stay near the picture are drawn pixel for pixel as Qt's SVG reader draws them,
// whatever way the painter hands them on: rounded rectangles (which a painter hands a paint
// engine of its own as paths, a unit in the last place off the rectangle it was given), lines
// and text, as the tablet layouts under /usr/share draw them.
void TestBoundedImageReader::shapesNearThePictureShowWhatQtDraws_data()
{
    QTest::addColumn<QByteArray>("svg");
    const auto drawn = [](const QByteArray& shapes) {
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"300\" "
               "style=\"stroke:#7f7f7f;fill:none;stroke-width:.25;font-size:8\">"
            + shapes + "</svg>";
    };
    QTest::newRow("a rounded rectangle, thinly stroked")
        << drawn("<rect rx=\".5\" ry=\".5\" x=\"8\" y=\"224\" width=\"11\" height=\"35\"/>");
    QTest::newRow("a rounded rectangle, filled and stroked")
        << drawn("<rect rx=\"3\" ry=\"2\" x=\"17.5\" y=\"11.25\" width=\"28.1\" height=\"36\" "
                 "style=\"fill:olive;stroke:teal;stroke-width:1.5\"/>");
    QTest::newRow("a rounded rectangle whose corners meet")
        << drawn("<rect rx=\"1\" ry=\"1\" x=\"17\" y=\"67\" width=\"28\" height=\"2\"/>");
    QTest::newRow("lines") << drawn("<line x1=\"6\" y1=\"242\" x2=\"5\" y2=\"220\"/>"
                                    "<line x1=\"10\" y1=\"20.5\" x2=\"90\" y2=\"70\" "
                                    "style=\"stroke-width:3;stroke-linecap:round\"/>");
    QTest::newRow("text") << drawn("<text x=\"60\" y=\"243\" style=\"text-anchor:start\">Ring A</text>"
                                   "<text x=\"10\" y=\"100\" style=\"font-size:14;fill:teal\">Button</text>");
}

void TestBoundedImageReader::shapesNearThePictureShowWhatQtDraws()
{
    QFETCH(QByteArray, svg);
    const BoundedImageReader::Result read = BoundedImageReader::read(svg, Bound);
    QCOMPARE(read.outcome, BoundedImageReader::Outcome::Read);
    QCOMPARE(read.image, drawnByQt(svg));
}

VU_TEST_MAIN(TestBoundedImageReader)
#include "tst_boundedimagereader.moc"
