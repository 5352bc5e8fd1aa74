#include "base/BoundedImageReader.h"

#include "support/HostileMarkup.h"
#include "support/TestMain.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

#include <zlib.h>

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

QString image(const QString& reference)
{
    return QStringLiteral("<image x=\"0\" y=\"0\" width=\"20\" height=\"30\" xlink:href=\"%1\"/>").arg(reference);
}

QByteArray png(const QSize& size, const QColor& colour)
{
    QImage filled(size, QImage::Format_RGB32);
    filled.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    filled.save(&buffer, "PNG");
    return bytes;
}

QString dataAddress(const QByteArray& bytes, const char* type)
{
    return QStringLiteral("data:%1;base64,%2").arg(QLatin1String(type), QString::fromLatin1(bytes.toBase64()));
}

QByteArray gzip(const QByteArray& bytes)
{
    z_stream stream {};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    QByteArray out(int(deflateBound(&stream, uLong(bytes.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int rc = deflate(&stream, Z_FINISH);
    out.resize(int(stream.total_out));
    deflateEnd(&stream);
    return rc == Z_STREAM_END ? out : QByteArray();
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
};

void TestBoundedImageReader::svgPicturesLoadNothingFromOutside_data()
{
    // "%1" stands for the bait's path, "%2" for the pipe's; "%3" for a picture in a data
    // address that names the bait in turn.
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
    const auto named = [&hostile](QString text) {
        return text.replace(QStringLiteral("%1"), hostile.baitPath()).replace(QStringLiteral("%2"), hostile.pipePath());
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
    QTest::newRow("a raster picture in a data address") << QSize(20, 30) << 1 << Maroon;
    QTest::newRow("pictures that together keep within the bound") << QSize(250, 250) << 16 << Maroon;
    QTest::newRow("a picture past the bound") << QSize(1001, 1000) << 1 << Teal;
    QTest::newRow("the picture that takes them past the bound") << QSize(250, 250) << 17 << Olive;
}

void TestBoundedImageReader::picturesHeldInsideAreDrawnWithinTheBound()
{
    QFETCH(QSize, size);
    QFETCH(int, copies);
    QFETCH(QColor, shown);
    QString inside;
    for (int i = 1; i < copies; ++i)
        inside += image(dataAddress(png(size, Olive), "image/png"));
    inside += image(dataAddress(png(size, Maroon), "image/png"));
    const BoundedImageReader::Result read = BoundedImageReader::read(picture(inside), Bound);
    QCOMPARE(read.outcome, BoundedImageReader::Outcome::Read);
    QCOMPARE(read.image.size(), QSize(40, 30));
    QCOMPARE(read.image.pixelColor(10, 15), shown);
    QCOMPARE(read.image.pixelColor(30, 15), Teal);
}

VU_TEST_MAIN(TestBoundedImageReader)
#include "tst_boundedimagereader.moc"
