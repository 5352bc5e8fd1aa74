/*
 * Fills a scripted menu server with sample content: folders, files, printers, and the answer to
 * the demo menu's web entry. Files and folders are added only where the server has none at that
 * path, so setUp() leaves existing ones as they are. The images are drawn in memory by picture(),
 * while the GIF, SVG and PDF come from PeerDocuments.
 */
#include "peer/PeerDemoFiles.h"

#include "peer/PeerDemoMenu.h"
#include "peer/PeerDocuments.h"
#include "peer/PeerMenuServer.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QUrl>

namespace {

// A picture drawn without fonts (the standalone server is a console program).
QByteArray picture(const char* format, const QSize& size, const QColor& colour)
{
    QImage image(size, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the background has to be painted before the shapes.
    image.fill(QColor(0xf4, 0xf1, 0xe8));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    // Both shapes are placed by fractions of the size, so they suit any picture. At 1600 x 1000
    // the ellipse is 800 x 800 at (160, 100) and the rectangle 400 x 400 at (1040, 300).
    painter.drawEllipse(QRectF(size.width() * 0.1, size.height() * 0.1, size.width() * 0.5, size.height() * 0.8));
    painter.drawRect(QRectF(size.width() * 0.65, size.height() * 0.3, size.width() * 0.25, size.height() * 0.4));
    // Ends the painting before the image is encoded, so that everything drawn is in it.
    painter.end();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return buffer.data();
}

} // namespace

void PeerDemoFiles::setUp(PeerMenuServer& menu, const QUrl& webPage)
{
    // Checks the path before adding, but its arguments are worked out beforehand, so the pictures
    // and the PDF are generated even when the file is already there.
    const auto add = [&menu](const QString& path, const QByteArray& contents) {
        if (!menu.hasFile(path))
            menu.addFile(path, contents);
    };
    // The folders come first, so that they exist when the files below are put into them.
    for (const char* folder : { "/documents", "/pictures", "/reports" }) {
        if (!menu.hasDirectory(QString::fromLatin1(folder)))
            menu.addDirectory(QString::fromLatin1(folder));
    }
    add(QStringLiteral("/documents/welcome.txt"),
        "Welcome to the scripted server.\n\nThese files are kept between runs; view, download, rename,\n"
        "copy, delete and print them from the file browser.\n");
    add(QStringLiteral("/pictures/campus.png"), picture("PNG", QSize(1600, 1000), QColor(0x2a, 0x7f, 0x80)));
    add(QStringLiteral("/pictures/quad.jpg"), picture("JPEG", QSize(640, 400), QColor(0xb0, 0x50, 0x30)));
    add(QStringLiteral("/pictures/icon.gif"), PeerDocuments::gif());
    add(QStringLiteral("/pictures/crest.svg"), PeerDocuments::svg());
    add(QStringLiteral("/reports/term-report.pdf"),
        PeerDocuments::pdf(5, QStringLiteral("Term Report"), QStringLiteral("Term report")));
    add(QStringLiteral("/.menuhistory"),
        "12/10/26 08:02  Student Records > Registration > Add/Drop Courses\n"
        "12/10/26 08:15  Finance > Budget Report\n"
        "12/11/26 09:40  Faculty > Class Lists\n");
    // Has to be the same path as the file added just above, for the server to find these lines as
    // its history.
    menu.setHistoryFileName(QStringLiteral("/.menuhistory"));

    Menu::PrinterData printers;
    auto* laser = printers.add_printer();
    laser->set_name("laser1");
    laser->set_description("Registrar's office laser");
    auto* wide = printers.add_printer();
    wide->set_name("wide2");
    wide->set_description("Wide-carriage line printer");
    // Refers to a printer by its name, so it must match one of the set_name() values above.
    printers.set_def_printer("laser1");
    menu.setPrinters(printers);

    Menu::LaunchUrl launch;
    launch.set_url(webPage.toString().toStdString());
    launch.set_internal(true);
    // The path appears both inside the answer and as the key it is registered under; the two have
    // to agree.
    launch.set_menupath(PeerDemoMenu::WebDemoPath.toStdString());
    menu.setLaunchAnswer(PeerDemoMenu::WebDemoPath, launch);
}
