/*
 * Checks OverlayIdSec, which shows the persons of a Pb::IdSec message in a table beside an
 * optional picture, and the ScaledPictureLabel that draws the picture. addPerson() fills the
 * message, Shown builds and shows the overlay, and cellText() turns a cell back into text with its
 * formatting marked, so that whole cells compare as strings. Several tests feed in oversized or
 * nested markup and pictures, and measure the CPU time, layout work or memory that showing them
 * takes. The last tests use the label alone and check its margins and height.
 */
#include "classic/ScaledPictureLabel.h"
#include "classic/OverlayIdSec.h"
#include "base/ServerText.h"

#include "PictureBytes.h"
#include "support/AllocationMeter.h"
#include "support/CpuWatchdog.h"
#include "support/FarGeometry.h"
#include "support/HostileMarkup.h"
#include "support/LogCapture.h"
#include "support/MarkupCost.h"
#include "support/PictureContainers.h"
#include "support/TestMain.h"
#include "support/ThreadCpuTimer.h"

#include <QBuffer>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

// labelMarginsKeepTheAspectRatio_data has a QMargins column, and QtTest can store only types known
// to Qt's metatype system.
Q_DECLARE_METATYPE(QMargins)

using vutest::pngOf;

namespace {

using Category = QPair<QString, QStringList>;

void addPerson(Pb::IdSec& message, const QString& name, const QList<Category>& categories,
               const QString& relation = QString())
{
    auto* person = message.add_permitted_person();
    person->set_name(name.toStdString());
    // A null string, the default, leaves the relation unset; an empty string that is not null
    // would be set.
    if (!relation.isNull())
        person->set_relation(relation.toStdString());
    // A category is added even when its list of permissions is empty, as for "Health" in
    // personsFillRowsWithSpannedNames.
    for (const Category& category : categories) {
        auto* added = person->add_category();
        added->set_name(category.first.toStdString());
        for (const QString& permission : category.second)
            added->add_permission(permission.toStdString());
    }
}

// What a cell shows: an item's text as it is; a label's words as its markup shows them,
// each run of one formatting after its marks: [b] bold, [i] italic, [u] underlined, [#rrggbb]
// coloured, as in "[b]Ann[bi]Smith".
QString cellText(QTableWidget* table, int row, int column)
{
    // A cell holds either a label, for names and permissions, or a plain item, for categories. A
    // cell with neither reads as an empty string.
    auto* label = qobject_cast<QLabel*>(table->cellWidget(row, column));
    if (!label)
        return table->item(row, column) ? table->item(row, column)->text() : QString();
    // The prefix makes a comparison fail visibly when a label that should hold markup shows plain
    // text instead.
    if (label->textFormat() != Qt::RichText)
        return QStringLiteral("not markup: ") + label->text();
    // Qt's own HTML import does the parsing, so the result shows what the markup means, not how it
    // is written.
    QTextDocument document;
    document.setHtml(label->text());
    QStringList lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Pieces of the same formatting side by side read as one.
        QVector<QPair<QString, QString>> pieces; // marks, text
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            QString marks;
            if (format.fontWeight() > QFont::Normal)
                marks += QLatin1Char('b');
            if (format.fontItalic())
                marks += QLatin1Char('i');
            if (format.fontUnderline())
                marks += QLatin1Char('u');
            // Text without a colour of its own has no brush, and black counts as no colour, so
            // neither gets a mark.
            if (format.foreground().style() != Qt::NoBrush && format.foreground().color() != Qt::black)
                marks += format.foreground().color().name();
            // A <br> is kept inside its block as a line separator character. Turning it into a
            // newline makes it read like the break between two blocks.
            const QString text = it.fragment().text().replace(QChar::LineSeparator, QLatin1Char('\n'));
            // Qt also splits a text where formatting differs in ways not marked here, so
            // neighbours with equal marks are joined.
            if (!pieces.isEmpty() && pieces.last().first == marks)
                pieces.last().second += text;
            else
                pieces.append({ marks, text });
        }
        QString line;
        for (const auto& piece : qAsConst(pieces))
            line += (piece.first.isEmpty() ? QString() : QLatin1Char('[') + piece.first + QLatin1Char(']'))
                + piece.second;
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

struct Shown
{
    QWidget page;
    OverlayIdSec* overlay;
    QTableWidget* table;

    // Unlike a test of shortcuts needs, this does not activate the window; closeButtonAndEscAnswer
    // does that itself.
    explicit Shown(const Pb::IdSec& message, QSize pageSize = QSize(900, 700))
    {
        page.resize(pageSize);
        overlay = new OverlayIdSec(message, &page);
        overlay->resize(pageSize);
        table = overlay->findChild<QTableWidget*>(QStringLiteral("tableWidget"));
        page.show();
    }
};

} // namespace

class TestOverlayIdSec : public QObject
{
    Q_OBJECT
private slots:
    void titleFallsBackToUnknownUser_data();
    void titleFallsBackToUnknownUser();
    void noPersonsGiveOneCellWithoutHeader();
    void personsFillRowsWithSpannedNames();
    void personWithoutCategoriesKeepsItsRow();
    void markupInNamesAndPermissionsShowsContained();
    void longCellsShowWhatAScreenHolds_data();
    void longCellsShowWhatAScreenHolds();
    void pictureIsShownOrHidden();
    void farGeometryCostsWhatTheViewCosts_data();
    void farGeometryCostsWhatTheViewCosts();
    void pictureIsBoundedByTheSizeItDecodesAt_data();
    void pictureIsBoundedByTheSizeItDecodesAt();
    void closeButtonAndEscAnswer();
    void minimumSizeIsNeverNegative();
    void labelMarginsKeepTheAspectRatio_data();
    void labelMarginsKeepTheAspectRatio();
    void labelHeightForWidth();
};

void TestOverlayIdSec::titleFallsBackToUnknownUser_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shown");
    QTest::newRow("an empty title shows Unknown User") << QString() << QStringLiteral("Unknown User");
    QTest::newRow("a title is shown as it is") << QStringLiteral("Ann Smith") << QStringLiteral("Ann Smith");
}

void TestOverlayIdSec::titleFallsBackToUnknownUser()
{
    QFETCH(QString, title);
    QFETCH(QString, shown);
    Pb::IdSec message;
    message.set_title(title.toStdString());
    Shown overlay(message);
    QCOMPARE(overlay.overlay->titleText(), shown);
    QCOMPARE(overlay.overlay->findChild<QLabel*>(QStringLiteral("formTitle"))->text(), shown);
}

void TestOverlayIdSec::noPersonsGiveOneCellWithoutHeader()
{
    // The braces matter: with parentheses, this line would declare a function called shown.
    Shown shown { Pb::IdSec() };
    QCOMPARE(shown.table->rowCount(), 1);
    QCOMPARE(shown.table->columnCount(), 1);
    QCOMPARE(cellText(shown.table, 0, 0), QStringLiteral("No permissions have been granted"));
    QVERIFY(shown.table->horizontalHeader()->isHidden());
}

void TestOverlayIdSec::personsFillRowsWithSpannedNames()
{
    Pb::IdSec message;
    addPerson(message, QStringLiteral("Ann"),
              { { QStringLiteral("Grades"), { QStringLiteral("a"), QStringLiteral("b") } },
                { QStringLiteral("Fees"), { QStringLiteral("view") } },
                { QStringLiteral("Health"), {} } },
              QStringLiteral("Mother"));
    addPerson(message, QStringLiteral("Bob"), { { QStringLiteral("Fees"), { QStringLiteral("pay") } } });
    Shown shown(message);
    QTableWidget* table = shown.table;
    QCOMPARE(table->columnCount(), 3);
    QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("Name"));
    QCOMPARE(table->horizontalHeaderItem(2)->text(), QStringLiteral("Permissions"));
    // One row for each category: Ann's three take rows 0 to 2, and Bob's one takes row 3. Ann's
    // name spans her three rows, so Bob's name is found at row 3, not at row 1.
    QCOMPARE(table->rowCount(), 4);
    QCOMPARE(table->rowSpan(0, 0), 3);
    // The name is bold, and the relation follows on its own line in italics.
    QCOMPARE(cellText(table, 0, 0), QStringLiteral("[b]Ann\n[i]Mother"));
    QCOMPARE(cellText(table, 0, 1), QStringLiteral("Grades"));
    QCOMPARE(cellText(table, 0, 2), QStringLiteral("a\nb"));
    // A category without permissions still gets its row.
    QCOMPARE(cellText(table, 2, 1), QStringLiteral("Health"));
    QCOMPARE(cellText(table, 3, 0), QStringLiteral("[b]Bob"));
    QCOMPARE(table->rowSpan(3, 0), 1);
    QCOMPARE(table->item(0, 1)->textAlignment(), int(Qt::AlignTop));
    // Two permissions take two lines of their one cell.
    QVERIFY(table->rowHeight(0) > table->rowHeight(1));
}

void TestOverlayIdSec::personWithoutCategoriesKeepsItsRow()
{
    Pb::IdSec message;
    addPerson(message, QStringLiteral("Ann"), {});
    addPerson(message, QStringLiteral("Bob"), { { QStringLiteral("Fees"), { QStringLiteral("pay") } } });
    Shown shown(message);
    // Ann has no category but still takes one row, with its other two cells empty. Without that
    // row she would be missing from the table.
    QCOMPARE(shown.table->rowCount(), 2);
    QCOMPARE(cellText(shown.table, 0, 0), QStringLiteral("[b]Ann"));
    QCOMPARE(cellText(shown.table, 0, 1), QString());
    QCOMPARE(cellText(shown.table, 0, 2), QString());
    QCOMPARE(cellText(shown.table, 1, 0), QStringLiteral("[b]Bob"));
    QCOMPARE(cellText(shown.table, 1, 1), QStringLiteral("Fees"));
}

void TestOverlayIdSec::markupInNamesAndPermissionsShowsContained()
{
    // Names, relations and permissions are markup, placed as they came: their formatting
    // shows, what they name outside (a picture, a background) is left out, and tables nested
    // past what their length allows are written as their cells' paragraphs. A category is plain text.
    vutest::HostileMarkup hostile;
    QVERIFY(hostile.isReady());
    Pb::IdSec message;
    addPerson(message, QStringLiteral("<font color=\"#ff0000\">Ann</font>") + hostile.text(QStringLiteral("image")),
              { { QStringLiteral("<b>Grades</b>"),
                  { QStringLiteral("<u>read</u>"), hostile.text(QStringLiteral("background")),
                    QStringLiteral("<table><tr><td>").repeated(30) + QStringLiteral("deep") } } },
              QStringLiteral("<u>Mother</u>"));
    Shown shown(message);
    QVERIFY(QTest::qWaitForWindowExposed(&shown.page));
    // grab() paints the whole page, so anything fetched while painting has been fetched before
    // baitOpened() is asked.
    shown.page.grab();
    // The cell's own formatting and that of the markup add up: the name is bold and red, the
    // relation italic and underlined. After the closing font tag the text is bold only, so the
    // colour does not spread.
    QCOMPARE(cellText(shown.table, 0, 0), QStringLiteral("[b#ff0000]Ann[b] x\n[iu]Mother"));
    // The category's tags appear as typed, because its cell is a plain item.
    QCOMPARE(cellText(shown.table, 0, 1), QStringLiteral("<b>Grades</b>"));
    const QString permissions = cellText(shown.table, 0, 2);
    QVERIFY2(permissions.startsWith(QStringLiteral("[u]read\n")), qPrintable(permissions));
    // The permission with a background keeps its text, on a line of its own; only the background
    // is dropped.
    QVERIFY2(permissions.contains(QStringLiteral("\nx\n")), qPrintable(permissions));
    QVERIFY2(permissions.contains(QStringLiteral("deep")), qPrintable(permissions));
    // The work of laying the permissions out is what their length allows, however deep their
    // tables nest.
    const vutest::MarkupCost cost
        = vutest::MarkupCost::ofMarkup(qobject_cast<QLabel*>(shown.table->cellWidget(0, 2))->text());
    const int length = int(message.permitted_person(0).category(0).permission(0).size()
                           + message.permitted_person(0).category(0).permission(1).size()
                           + message.permitted_person(0).category(0).permission(2).size())
        + 8;
    // Thirty nested tables would otherwise cost far more to lay out than their few characters
    // suggest, so the limit is computed from the length of the text.
    QVERIFY(cost.work <= vutest::MarkupCost::allowedWork(length));
    QVERIFY(!hostile.baitOpened());
}

void TestOverlayIdSec::longCellsShowWhatAScreenHolds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("permission");
    // The table lays each cell out several times as it sizes its rows and columns to them.
    QTest::newRow("a line of tabs") << QStringLiteral("Ann")
                                    << QStringLiteral("<pre>") + QString(200000, QLatin1Char('\t')) + QStringLiteral("x</pre>");
    // "Ann Lee " has 8 characters, so 25,000 of them make 200,000, as many as the tabs in the row
    // above. Here the name is the long cell and the permission the short one.
    QTest::newRow("a name of words kept together")
        << QStringLiteral("<nobr>") + QStringLiteral("Ann Lee ").repeated(25000) + QStringLiteral("</nobr>")
        << QStringLiteral("<b>read</b>");
}

// A cell shows what about a screen holds: markup longer than any such window shows is its
// text, its first few thousand characters.
void TestOverlayIdSec::longCellsShowWhatAScreenHolds()
{
    QFETCH(QString, name);
    QFETCH(QString, permission);
    // Started before the message is built, so it covers building the overlay, laying out the table
    // and showing the page.
    vutest::CpuWatchdog watchdog("showing long cells", 60000);
    Pb::IdSec message;
    addPerson(message, name, { { QStringLiteral("Grades"), { permission } } });
    Shown shown(message);
    QVERIFY(QTest::qWaitForWindowExposed(&shown.page));
    // Column 1 holds the category as a plain item, so only columns 0 and 2 have labels to check.
    for (const int column : { 0, 2 }) {
        const auto* label = qobject_cast<QLabel*>(shown.table->cellWidget(0, column));
        QVERIFY(label);
        const QString given = column == 0 ? name : permission;
        // Text up to this length is not cut, so the checks below do not apply to it.
        if (given.size() <= ServerText::MaxSizedMarkup)
            continue;
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY2(label->text().size() <= 4096 + 200, qPrintable(QString::number(label->text().size())));
        // U+2026 is the ellipsis, which marks that the text was cut.
        QVERIFY(label->text().endsWith(QChar(0x2026)));
    }
}

void TestOverlayIdSec::pictureIsShownOrHidden()
{
    Pb::IdSec message;
    message.set_image(pngOf(QSize(40, 60)).toStdString());
    {
        // The inner block destroys the first overlay before the message gets its unreadable image.
        Shown shown(message);
        auto* image = shown.overlay->findChild<ScaledPictureLabel*>(QStringLiteral("image"));
        // The label keeps the picture at its own size, whatever size it is drawn at.
        QCOMPARE(image->pixmap(Qt::ReturnByValue).size(), QSize(40, 60));
        QVERIFY(shown.overlay->findChild<QWidget*>(QStringLiteral("imageContainer"))->isVisible());
    }
    message.set_image("not a picture");
    vutest::LogCapture log;
    Shown shown(message);
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("ClassicApplicationWidget::showImage() - invalid image data.")));
    QVERIFY(shown.overlay->findChild<QWidget*>(QStringLiteral("imageContainer"))->isHidden());
    // An unreadable picture costs only its own container; the table is still shown.
    QVERIFY(shown.table->isVisible());
}

// A photograph's place may be taken by an SVG picture whose path zigzags through it: 200
// legs reaching 10,000 units out cost what the same legs cost ending just outside it, filled
// or stroked (before the mend the far one took some fifty times as long, on the GUI thread).
void TestOverlayIdSec::farGeometryCostsWhatTheViewCosts_data()
{
    QTest::addColumn<QByteArray>("style");
    QTest::newRow("filled") << QByteArray("fill=\"teal\"");
    QTest::newRow("stroked wide") << QByteArray("fill=\"none\" stroke=\"teal\" stroke-width=\"6\"");
}

void TestOverlayIdSec::farGeometryCostsWhatTheViewCosts()
{
    QFETCH(QByteArray, style);
    constexpr int Side = 200;
    const auto overlayOf = [](const QByteArray& picture) {
        Pb::IdSec message;
        message.set_image(picture.toStdString());
        return message;
    };
    // Both pictures have the same 200 legs and style. Only the reach differs: 200 / 2 + 4 = 104
    // units here, against 10,000 in the other.
    const Pb::IdSec twin = overlayOf(
        vutest::squareSvg(Side, vutest::zigzagPath(Side, vutest::Zigzag::UpAndDown, Side / 2 + 4, 200, style)));
    const Pb::IdSec far
        = overlayOf(vutest::squareSvg(Side, vutest::zigzagPath(Side, vutest::Zigzag::UpAndDown, 10000, 200, style)));
    vutest::CpuWatchdog watchdog("showing an identity picture that draws far outside itself", 20000);
    const qint64 twinCost = vutest::leastCpuMicroseconds([&] { Shown shown(twin); });
    QSize farPicture;
    // Each measured call builds, shows and destroys a whole overlay. The picture's size is
    // therefore copied out before the overlay goes.
    const qint64 farCost = vutest::leastCpuMicroseconds([&] {
        Shown shown(far);
        farPicture
            = shown.overlay->findChild<ScaledPictureLabel*>(QStringLiteral("image"))->pixmap(Qt::ReturnByValue).size();
    });
    // A picture that was refused would be cheap and would pass the time check, so this confirms
    // that it was really drawn.
    QCOMPARE(farPicture, QSize(Side, Side));
    // The fixed 20,000 microseconds absorb noise when the twin is very cheap. A twin of 10,000
    // microseconds allows the far picture 50,000.
    QVERIFY2(farCost <= 3 * twinCost + 20000,
             qPrintable(QStringLiteral("%1 us against %2 us").arg(farCost).arg(twinCost)));
}

void TestOverlayIdSec::pictureIsBoundedByTheSizeItDecodesAt_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("shown");
    // The PNG as it is, or as the one entry of an icon or a cursor whose directory says
    // 1 x 1.
    QTest::addColumn<QString>("format");
    // One bit per pixel: a few kilobytes of file for millions of pixels.
    QTest::newRow("a camera picture") << QSize(2000, 1500) << true << "png";
    // 4097 x 4096 is 16,781,312 pixels, which is 4096 more than the bound of 16,777,216.
    QTest::newRow("one column past the bound") << QSize(4097, 4096) << false << "png";
    QTest::newRow("a square of 8000 pixels a side") << QSize(8000, 8000) << false << "png";
    // The size that counts is that of the PNG inside, not the 1 x 1 its directory claims;
    // otherwise this picture would pass.
    QTest::newRow("an icon of 8000 pixels a side saying 1 x 1") << QSize(8000, 8000) << false << "ico";
    QTest::newRow("a cursor of 8000 pixels a side saying 1 x 1") << QSize(8000, 8000) << false << "cur";
    // Decoded at 8 bytes a pixel: 3000 x 3000 of them take 69 MiB, past the 64 MiB that
    // 16 Mi pixels of 4 bytes take.
    QTest::newRow("16 bits a channel, past the bound in bytes") << QSize(3000, 3000) << false << "png16";
}

void TestOverlayIdSec::pictureIsBoundedByTheSizeItDecodesAt()
{
    QFETCH(QSize, size);
    QFETCH(bool, shown);
    QFETCH(QString, format);
    const bool wide = format == QLatin1String("png16");
    QByteArray bytes;
    if (wide) {
        // The header alone is enough, because it states the size and the bits per channel from
        // which the picture is refused.
        bytes = vutest::pngHeaderOnly(quint32(size.width()), quint32(size.height()), 16);
    } else {
        QImage image(size, QImage::Format_Mono);
        image.fill(0);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, "PNG"));
    }
    // Keeps the file itself small against the 16 MiB limit below, so that a large peak can only
    // come from decoding.
    QVERIFY(bytes.size() < 512 * 1024);
    if (format == QLatin1String("ico") || format == QLatin1String("cur"))
        bytes = vutest::iconFile({ { QSize(1, 1), bytes } }, format == QLatin1String("cur"));

    Pb::IdSec message;
    message.set_image(bytes.toStdString());
    vutest::LogCapture log;
    vutest::AllocationMeter meter;
    // Started after the test has drawn and encoded its own image, so that this memory is not
    // counted against the overlay.
    meter.start();
    Shown overlay(message);
    // A picture refused takes nothing like its pixels (8000 x 8000 are 244 MiB).
    if (!shown && vutest::AllocationMeter::available())
        QVERIFY2(meter.peak() < 16 * 1024 * 1024, qPrintable(QStringLiteral("%1 bytes").arg(meter.peak())));
    auto* picture = overlay.overlay->findChild<ScaledPictureLabel*>(QStringLiteral("image"));
    auto* container = overlay.overlay->findChild<QWidget*>(QStringLiteral("imageContainer"));
    if (shown) {
        QCOMPARE(picture->pixmap(Qt::ReturnByValue).size(), size);
        QVERIFY(container->isVisible());
        QVERIFY(log.texts(QtWarningMsg).isEmpty());
        return;
    }
    QVERIFY(picture->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(container->isHidden());
    // Comparing the whole list also proves that there was just one warning. For the 16-bit row it
    // ends "QSize(3000, 3000) at 8 bytes a pixel is more than 16777216 pixels of 4 bytes"; the
    // others leave out both additions.
    QCOMPARE(log.texts(QtWarningMsg),
             QStringList { QStringLiteral("ClassicApplicationWidget::showImage() - invalid image data. QSize(%1, %2) %3"
                                          "is more than 16777216 pixels%4")
                               .arg(size.width())
                               .arg(size.height())
                               .arg(wide ? QStringLiteral("at 8 bytes a pixel ") : QString(),
                                    wide ? QStringLiteral(" of 4 bytes") : QString()) });
}

void TestOverlayIdSec::closeButtonAndEscAnswer()
{
    Shown shown { Pb::IdSec() };
    // Esc works as a shortcut here, which needs an active window.
    QApplication::setActiveWindow(&shown.page);
    QVERIFY(QTest::qWaitForWindowActive(&shown.page));
    QSignalSpy spy(shown.overlay, &OverlayIdSec::okayButtonPressed);
    QTest::mouseClick(shown.overlay->findChild<QPushButton*>(QStringLiteral("closeButton")), Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QTest::keyClick(&shown.page, Qt::Key_Escape);
    // The answer to a shortcut may come a moment after the key, so the count is awaited.
    QTRY_COMPARE(spy.count(), 2);
}

void TestOverlayIdSec::minimumSizeIsNeverNegative()
{
    Pb::IdSec message;
    addPerson(message, QStringLiteral("Ann"), { { QStringLiteral("Fees"), { QStringLiteral("pay") } } });
    vutest::LogCapture log;
    Shown shown(message, QSize(100, 100));
    // A page of 100 x 100 has no room for the table, so both minimum sizes stop at 0.
    QCOMPARE(shown.table->minimumSize(), QSize(0, 0));
    QCOMPARE(log.countContaining(QStringLiteral("Negative sizes")), 0);
}

void TestOverlayIdSec::labelMarginsKeepTheAspectRatio_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("label");
    QTest::addColumn<QMargins>("margins");
    // Margins of 8 leave 200 of the 216 pixels. At that width the picture is 200 x 100 / 400 = 50
    // high, and (216 - 50) / 2 = 83 goes above and below. The next row is the same turned on its
    // side.
    QTest::newRow("400 x 100 in 216 x 216: the width limits")
        << QSize(400, 100) << QSize(216, 216) << QMargins(8, 83, 8, 83);
    QTest::newRow("100 x 400 in 216 x 216: the height limits")
        << QSize(100, 400) << QSize(216, 216) << QMargins(83, 8, 83, 8);
    // Two margins of 8 use up all 16 pixels, leaving no width for a picture, so the margins stay
    // at 0.
    QTest::newRow("a label narrower than 17 pixels keeps its margins")
        << QSize(400, 100) << QSize(16, 216) << QMargins(0, 0, 0, 0);
}

void TestOverlayIdSec::labelMarginsKeepTheAspectRatio()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, label);
    QFETCH(QMargins, margins);
    ScaledPictureLabel image;
    QPixmap pixmap(picture);
    pixmap.fill(Qt::red);
    image.setPixmap(pixmap);
    // The label does not grow wider than its picture. This is checked before setFixedSize(), which
    // replaces the maximum width.
    QCOMPARE(image.maximumWidth(), picture.width());
    image.setFixedSize(label);
    // Qt holds back the resize event of a hidden widget until it is shown, so the margins are read
    // after show().
    image.show();
    QCOMPARE(image.contentsMargins(), margins);
}

void TestOverlayIdSec::labelHeightForWidth()
{
    ScaledPictureLabel image;
    // Without a picture the label asks for a square, and its size hint is invalid.
    QCOMPARE(image.heightForWidth(50), 50);
    QCOMPARE(image.sizeHint(), QSize());
    // A layout calls heightForWidth() only when the size policy has this flag.
    QVERIFY(image.sizePolicy().hasHeightForWidth());
    QPixmap pixmap(300, 100);
    pixmap.fill(Qt::red);
    image.setPixmap(pixmap);
    // 150 is half the picture's width, so the height is half of 100. At 400 the picture is not
    // enlarged: the height stays at 100 instead of growing to 133.
    QCOMPARE(image.heightForWidth(150), 50);
    QCOMPARE(image.heightForWidth(400), 100);
    QCOMPARE(image.sizeHint(), QSize(300, 100));
}

VU_TEST_MAIN(TestOverlayIdSec)
#include "tst_overlayidsec.moc"
