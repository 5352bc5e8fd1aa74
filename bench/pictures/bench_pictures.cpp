// What reading pictures and documents costs, each against a twin measured in the same run,
// as ratios (the least of several runs of each, in the thread's processor time):
// - a JPEG photograph's scan count against reading its bytes once (memchr for a byte that
//   is not there), and against stepping over them a byte at a time;
// - SVG pictures whose 200-leg path zigzags 10^4 units outside them, filled and stroked,
//   against the same path ending just outside, at 200, 1,000 and 4,000 pixels a side;
// - the PDF viewer on a shared page tree of 10^5 and 10^6 pages, of 8^6 pages padded to 4 MiB,
//   and on a document of 3,000 pages of their own until it shows them, against a one-page
//   document (GUI thread only).

#include "base/BoundedImageReader.h"
#include "base/ImageDecodeSize.h"
#include "files/PdfFileViewer.h"
#include "peer/PeerDocuments.h"
#include "support/FarGeometry.h"
#include "support/ThreadCpuTimer.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPdfView>
#include <QRandomGenerator>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <functional>

namespace {

using vutest::leastCpuMicroseconds;

void report(const char* name, qint64 cost, qint64 twin)
{
    std::printf("%-58s %9lld us  twin %9lld us  ratio %7.2f\n", name, static_cast<long long>(cost),
                static_cast<long long>(twin), twin > 0 ? double(cost) / double(twin) : 0.0);
}

// A photograph-like JPEG: noise compresses poorly, as detail does.
QByteArray photograph(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb(x % 256, y % 256, int(random.bounded(256)));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 92);
    return bytes;
}

void jpegScans()
{
    const QByteArray jpeg = photograph(QSize(4000, 3000));
    volatile int sink = 0;
    const qint64 scans = leastCpuMicroseconds([&] { sink = ImageDecodeSize::passes(jpeg, "jpeg"); }, 5);
    // What any reading of the coded data takes: finding each 0xff in them.
    const qint64 once = leastCpuMicroseconds(
        [&] {
            int count = 0;
            const char* at = jpeg.constData();
            const char* end = at + jpeg.size();
            while ((at = static_cast<const char*>(std::memchr(at, 0xff, size_t(end - at)))) != nullptr) {
                ++count;
                ++at;
            }
            sink = count;
        },
        5);
    const qint64 byByte = leastCpuMicroseconds(
        [&] {
            int count = 0;
            for (int i = 0; i + 1 < jpeg.size(); ++i)
                count += uchar(jpeg[i]) == 0xff && jpeg[i + 1] != 0;
            sink = count;
        },
        5);
    std::printf("JPEG of 4000 x 3000, %d KiB, %d scans\n", int(jpeg.size() / 1024),
                ImageDecodeSize::passes(jpeg, "jpeg"));
    report("  scan count against finding each 0xff with memchr", scans, once);
    report("  scan count against stepping a byte at a time", scans, byByte);
}

void farGeometry()
{
    for (int side : { 200, 1000, 4000 }) {
        for (const bool filled : { true, false }) {
            const QByteArray style = filled ? "fill=\"teal\"" : "fill=\"none\" stroke=\"teal\" stroke-width=\"6\"";
            const auto picture = [&](qint64 reach) {
                return vutest::squareSvg(side, vutest::zigzagPath(side, vutest::Zigzag::UpAndDown, reach, 200, style));
            };
            const QByteArray twin = picture(side / 2 + 4);
            const QByteArray far = picture(10000);
            const qint64 bound = qint64(64) * 1024 * 1024;
            const qint64 twinCost = leastCpuMicroseconds([&] { BoundedImageReader::read(twin, bound); });
            const qint64 farCost = leastCpuMicroseconds([&] { BoundedImageReader::read(far, bound); });
            const QByteArray name
                = "SVG " + QByteArray::number(side) + " px, zigzag 10^4 out, " + (filled ? "filled" : "stroked");
            report(name.constData(), farCost, twinCost);
        }
    }
}

// The GUI thread's time from the viewer's making to its pages shown (or its error).
qint64 pdfShown(const QByteArray& document)
{
    return leastCpuMicroseconds([&] {
        PdfFileViewer viewer(QStringLiteral("bench.pdf"), document);
        auto* view = viewer.findChild<QPdfView*>();
        QTest::qWaitFor([&] { return view->document() || viewer.findChild<QLabel*>(QStringLiteral("errorLabel")); },
                        120000);
        QCoreApplication::processEvents();
    });
}

void pdfTrees()
{
    const qint64 onePage = pdfShown(PeerDocuments::pdf(1));
    report("PDF, shared tree of 10^5 pages", pdfShown(PeerDocuments::pdfOfSharedTree(10, 5)), onePage);
    report("PDF, shared tree of 10^6 pages", pdfShown(PeerDocuments::pdfOfSharedTree(10, 6)), onePage);
    report("PDF, shared tree of 8^6 pages in 4 MiB", pdfShown(PeerDocuments::pdfOfSharedTree(8, 6, true, 1 << 22)),
           onePage);
    report("PDF, 3,000 pages of their own, until shown", pdfShown(PeerDocuments::pdf(3000)), onePage);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    jpegScans();
    farGeometry();
    pdfTrees();
    return 0;
}
