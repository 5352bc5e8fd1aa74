/*
 * Checks that markup a server sends is shown as stock Qt shows it when it is ordinary, and is held
 * within limits when it is extreme. Most tests go through throughRoad, which builds the widget of
 * one road, hands it the markup, and returns a Shown with the height, the text and list numbers,
 * the building cost and, when asked, an image. Comparing tests call it twice, once for stock Qt
 * and once for the road, while the hostile ones call it once and hold the result against
 * allowances computed from the markup's length. The generated index, the opening of a text box and
 * the size of tool tips are tested on widgets built directly, because they need more than a Shown
 * keeps. Shown values outlive the widgets they describe, so a field left null or zero means that
 * the road gave up before measuring.
 */
#include "base/BoundedMarkup.h"
#include "base/MarkupExtent.h"
#include "base/MarkupStyles.h"
#include "base/ServerText.h"
#include "classic/OverlayIdSec.h"
#include "classic/VuUiLoader.h"
#include "files/FileViewer.h"

#include "support/CpuWatchdog.h"
#include "support/MarkupCost.h"
#include "support/TestMain.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextList>
#include <QTextTable>
#include <QToolTip>
#include <QtTest>

namespace {

// The stock widget and the road's widget must have the same size, or their line breaks, heights
// and images would differ for reasons that have nothing to do with the markup. The form label is
// also asked for its height at this width.
const QSize kShownSize(480, 360);

// Every place that lays out the server's markup as markup.
const QStringList kRoads { QStringLiteral("form label"), QStringLiteral("form tool tip"), QStringLiteral("text box"),
                           QStringLiteral("text viewer"), QStringLiteral("identity name") };

// A document that loads nothing, reading markup as a widget's own would.
struct Reader : QTextDocument
{
    // An invalid variant tells QTextDocument that there is nothing to load, so an image or style
    // sheet named in the markup is neither fetched nor read from disk while a test parses it.
    QVariant loadResource(int, const QUrl&) override { return QVariant(); }
};

// What the user reads of a document: its text, and the number or bullet of each list item.
struct Reading
{
    QString text;
    // An entry is the item's number followed by the first 12 characters of its text, so that a
    // number is tied to its words: the first item of "Open the batch" is kept as "1.Open the bat".
    // A list that restarts, or an item that slips into another list, then changes an entry even if
    // the plain text stays the same.
    QStringList numbers;
    int tables = 0;

    // Copies what it needs out of the document as strings and a count, keeping no pointer into it,
    // so the document and its widget may be destroyed afterwards.
    explicit Reading(const QTextDocument& document)
    {
        text = document.toPlainText();
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            if (QTextList* list = block.textList())
                numbers << list->itemText(block) + block.text().left(12);
        }
        // Walks the tree of frames with a list of those still to visit, since a table inside a
        // cell is a child frame of the outer table and would be missed by looking at the root's
        // children alone. The root frame is not a table and adds nothing. Two tables, one inside
        // the other, give 2. The order of the visit does not matter to a count.
        QList<QTextFrame*> frames { document.rootFrame() };
        while (!frames.isEmpty()) {
            QTextFrame* frame = frames.takeLast();
            tables += qobject_cast<QTextTable*>(frame) ? 1 : 0;
            frames += frame->childFrames();
        }
    }
};

// What a road showed: the document it laid out (its reading and what building it cost), how
// tall it laid it out, and how it looked.
struct Shown
{
    QString markup; // the markup the road's widget read, where it reads markup itself
    // Stays null when a road returns before it has a document to read, so a test must check it
    // before dereferencing it. The same holds for the cost.
    std::unique_ptr<Reading> reading;
    std::unique_ptr<vutest::MarkupCost> cost;
    // Zero means that nothing was laid out, which the test of hostile lengths counts as a failure
    // and not as a very small height.
    qreal height = 0;
    QImage image;

    void read(const QTextDocument& document)
    {
        reading.reset(new Reading(document));
        cost.reset(new vutest::MarkupCost(document));
    }
    // For labels and tool tips, which do not give out the document they lay out: the markup the
    // widget holds is parsed again in a document of its own. That yields the structure, the words
    // and the cost, but not the height, which the caller has to take from the widget itself.
    void readMarkup(const QString& shownMarkup)
    {
        markup = shownMarkup;
        Reader document;
        document.setHtml(shownMarkup);
        read(document);
    }
};

// Qt's tool tip window belongs to a private class, so it can only be recognised by its class name
// among the visible top level widgets. The window stays Qt's own: the caller must not delete it,
// and should measure or grab it before hiding the tip. Null means that no tip came up.
QWidget* shownTip(QWidget* widget, const QString& tip)
{
    QToolTip::showText(widget->mapToGlobal(QPoint(1, 1)), tip, widget);
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->inherits("QTipLabel") && top->isVisible())
            return top;
    }
    return nullptr;
}

// Shows markup the way the road shows it, laid out whole (and painted, when asked);
// stock: as stock Qt would show the markup as it came there, with the same font and size.
Shown throughRoad(const QString& road, const QString& markup, bool stock = false, bool paint = false)
{
    // Starts out empty, and comes back that way for a road name that matches none of the branches
    // below.
    Shown shown;
    if (road == QLatin1String("form label")) {
        QWidget root;
        // The label is made with its markup and placed under a root because containMarkup is given
        // the root and works on the form beneath it, as it does for a form already built. It has
        // to run before the text is read back and measured, or the untouched markup would be
        // tested.
        auto* label = new QLabel(markup, &root);
        label->setWordWrap(true);
        label->setFixedSize(kShownSize);
        if (!stock)
            ServerText::containMarkup(&root);
        // Reads back what the label holds now and not the markup passed in: on the road this is
        // the text after containMarkup, for stock it is the original.
        shown.readMarkup(label->text());
        shown.height = label->heightForWidth(kShownSize.width());
        if (paint)
            shown.image = label->grab().toImage();
    } else if (road == QLatin1String("form tool tip")) {
        QWidget root;
        root.setToolTip(markup);
        if (!stock)
            ServerText::containMarkup(&root);
        root.show();
        shown.readMarkup(root.toolTip());
        // The tip is shown with the text read back from the widget, so it is the contained text
        // that is measured. If no tip appears the height stays 0, though the reading and the cost
        // are already filled in.
        if (QWidget* tip = shownTip(&root, root.toolTip())) {
            shown.height = tip->sizeHint().height();
            if (paint)
                shown.image = tip->grab().toImage();
        }
        QToolTip::hideText();
    } else if (road == QLatin1String("text box")) {
        // As a form description's text box: made by the form loader, given its "html".
        QWidget root;
        VuUiLoader loader;
        // Both boxes are children of the root and are destroyed with it. The cast gives null when
        // the loader returns nothing or a widget that is no QTextEdit; the road then returns an
        // empty Shown and the caller's checks fail, instead of a crash here.
        QTextEdit* box = stock ? new QTextEdit(&root)
                               : qobject_cast<QTextEdit*>(loader.createWidget(QStringLiteral("QTextEdit"), &root));
        if (!box)
            return shown;
        // Set by property name and not with setHtml, which is not virtual: the lookup goes through
        // the object's own meta-object, so an "html" property declared by the class the loader
        // made would be the one that is set.
        box->setProperty("html", markup);
        box->setFixedSize(kShownSize);
        // Laid out once shown, as a stock box is.
        root.show();
        // Qt lays out a long document piece by piece, and asking for the document's size makes it
        // finish. The height is therefore that of the whole text and not just of the part that
        // fits in the box.
        shown.height = box->document()->documentLayout()->documentSize().height();
        shown.read(*box->document());
        if (paint)
            shown.image = box->grab().toImage();
    } else if (road == QLatin1String("text viewer")) {
        // The viewer is built for the stock case too, because the stock box takes its font and
        // style sheet from the viewer's box. Without them the two would differ in appearance
        // before any markup was considered.
        FileViewer viewer(markup);
        auto* edit = viewer.findChild<QTextEdit*>(QStringLiteral("textEdit"));
        // Declared outside the branch below because edit may be pointed at it and is used until
        // the end of this road.
        QTextEdit stockEdit;
        if (stock) {
            stockEdit.setFont(edit->font());
            stockEdit.setStyleSheet(edit->styleSheet());
            stockEdit.setHtml(markup);
            edit = &stockEdit;
        }
        edit->setFixedSize(kShownSize);
        // Laid out once shown, as a stock box is.
        edit->window()->show();
        shown.height = edit->document()->documentLayout()->documentSize().height();
        shown.read(*edit->document());
        if (paint)
            shown.image = edit->grab().toImage();
    } else if (road == QLatin1String("identity name")) {
        // Names and permissions are markup: a permission of its own is the markup alone.
        Pb::IdSec message;
        // Protobuf's add_ calls return pointers into the message, which owns what they point to,
        // so nothing is freed here. The message has to be filled before the overlay is built from
        // it.
        auto* person = message.add_permitted_person();
        person->set_name(markup.toLatin1().toStdString());
        auto* category = person->add_category();
        category->set_name("Grades");
        category->add_permission(markup.toLatin1().toStdString());
        QWidget page;
        page.resize(900, 700);
        auto* overlay = new OverlayIdSec(message, &page);
        overlay->resize(page.size());
        auto* table = overlay->findChild<QTableWidget*>();
        // The permission is looked for as a label in the third column of the first row. If the
        // table or the label is not there, the road returns an empty Shown, whose null cost and
        // zero height fail the tests that use this road. The stock flag has no part in this
        // branch, so the road offers nothing to compare with stock Qt.
        auto* permission = table ? qobject_cast<QLabel*>(table->cellWidget(0, 2)) : nullptr;
        if (!permission)
            return shown;
        shown.readMarkup(permission->text());
        shown.height = permission->sizeHint().height();
        if (paint)
            shown.image = page.grab().toImage();
    }
    return shown;
}

// A level adds 33 characters, 15 to open and 18 to close it, so nested(16) is 529 characters long
// with the single letter inside. The depth grows while the length, from which the allowances are
// computed, stays small.
QString nested(int levels, const QString& inner = QStringLiteral("x"))
{
    return QStringLiteral("<table><tr><td>").repeated(levels) + inner
        + QStringLiteral("</td></tr></table>").repeated(levels);
}

// A page of the layout that generated reference manuals widely use: the page a table of two
// levels, its columns a table, and the menu a table in a table in a column: five and six
// levels deep, each table small.
QString generatedManualPage()
{
    // Both places marked %1 in an entry are filled by the one arg call, so "Home" becomes a link
    // to "Home.html" that reads "Home". A percent sign not followed by a digit, as in the widths
    // below, is left alone by arg.
    QString menu;
    for (const char* entry : { "Home", "Tutorial", "Reference", "Examples", "Mailing list", "Bugs" })
        menu += QStringLiteral("<tr><td bgcolor=\"#fffacd\"><a href=\"%1.html\">%1</a></td></tr>")
                    .arg(QLatin1String(entry));
    const QString menuBox = QStringLiteral("<table width=\"100%\" border=\"0\" cellspacing=\"1\" cellpadding=\"3\">"
                                           "<tr><th bgcolor=\"#eecfa1\" align=\"center\">Main menu</th></tr>%1</table>")
                                .arg(menu);
    const QString column
        = QStringLiteral("<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"2\" bgcolor=\"#000000\">"
                         "<tr><td>%1</td></tr></table>")
              .arg(menuBox);
    const QString content = QStringLiteral(
        "<h2>Reading a document</h2><p>The reader takes the input a piece at a time and builds the tree "
        "as it goes; each <b>node</b> keeps its name, its attributes and its children.</p><ol><li>Open the "
        "input.</li><li>Read it<ul><li>element by element</li><li>keeping the text</li></ul></li><li>Free "
        "the tree.</li></ol><pre>\n  doc = read_file(name);\n  walk(doc);</pre>");
    // Passing both strings to one arg call fills the two places in a single pass, so that text
    // inside the column is not searched for further placeholders. Counting from outside, this is
    // the third table; the one in its left cell is the fourth, the column's the fifth and the menu
    // box the sixth, so a reading of the page finds 6 tables.
    const QString columns = QStringLiteral("<table border=\"0\" cellspacing=\"0\" cellpadding=\"1\" width=\"100%\">"
                                           "<tr><td valign=\"top\" width=\"200\"><table width=\"100%\" border=\"0\" "
                                           "cellspacing=\"0\" cellpadding=\"1\"><tr><td>%1</td></tr></table></td>"
                                           "<td valign=\"top\" bgcolor=\"#fffacd\">%2</td></tr></table>")
                                .arg(column, content);
    return QStringLiteral(
               "<html><head><style type=\"text/css\">TD {font-family: Verdana,Arial,Helvetica}\n"
               "A:link, A:visited { text-decoration: underline }</style></head>"
               "<body bgcolor=\"#8b7765\"><table border=\"0\" width=\"100%\" cellpadding=\"5\" cellspacing=\"0\">"
               "<tr><td><table border=\"0\" width=\"100%\" cellpadding=\"1\" cellspacing=\"0\" "
               "bgcolor=\"#000000\"><tr><td>%1</td></tr></table></td></tr></table></body></html>")
        .arg(columns);
}

// The small examples of documents whose words and numbers a rewrite has lost before.
const QList<QPair<const char*, const char*>> kDocumentExamples {
    { "words after a rule", "Note<hr>  <b>Total</b> due by Friday" },
    { "a list around a nested list",
      "<ol><li>Open the batch</li><li>Check it<ul><li>totals</li></ul></li><li>Post it</li></ol>" },
    { "a list item of two paragraphs", "<ol><li><p>Open</p><p>the batch</p></li><li>Post it</li></ol>" },
    { "preformatted text after a line break", "<pre>\nfirst\n\nthird</pre>after" },
};

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data runs before its test
// and fills a table of rows, and the test is then called once for a row. QFETCH looks the columns
// up by name and type, so a column renamed or retyped in one place has to be changed in the other
// as well.
class TestMarkupRoads : public QObject
{
    Q_OBJECT
private slots:
    void ordinaryMarkupShowsAsStockQtShowsIt_data();
    void ordinaryMarkupShowsAsStockQtShowsIt();
    void documentsKeepTheirWordsAndNumbers_data();
    void documentsKeepTheirWordsAndNumbers();
    void aGeneratedIndexOfMegabytesShowsAsLists();
    void hostileLengthsStayFarWithinTheLayout_data();
    void hostileLengthsStayFarWithinTheLayout();
    void hostileStructuresCostWhatTheirLengthAllows_data();
    void hostileStructuresCostWhatTheirLengthAllows();
    void textBoxOpensAtItsStartLaidOutAsStock();
    void toolTipsShowWhatAScreenHolds_data();
    void toolTipsShowWhatAScreenHolds();
};

void TestMarkupRoads::ordinaryMarkupShowsAsStockQtShowsIt_data()
{
    // Markup of every formatting that names nothing outside itself, shown through each road
    // and by stock Qt, pixel for pixel.
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("markup");
    QList<QPair<const char*, const char*>> samples {
        { "character formats", "<b>bold</b> <i>italic</i> <u>under</u> <s>struck</s> x<sup>2</sup> H<sub>2</sub>O" },
        { "colours",
          "<span style=\"color:#c03020\">red</span> <font color=\"green\">green</font> "
          "<span style=\"background-color:#ffff00\">marked</span>" },
        { "colours with alpha",
          "<span style=\"color:rgba(200,0,0,0.3)\">faint</span> <span style=\"color:rgba(0,128,0,"
          "0.99)\">nearly</span> <span style=\"background-color:rgba(0,0,255,0.5)\">half</span> "
          "<span style=\"color:rgba(10,20,30,0.51)\">odd</span>" },
        { "font size steps",
          "<font size=1>one</font> <font size=2>two</font> <font size=3>three</font> <font size=4>"
          "four</font> <font size=5>five</font> <font size=6>six</font> <font size=7>seven</font>" },
        { "relative font sizes",
          "<font size=+2>bigger</font> <font size=-1>smaller</font> <big>big</big> "
          "<small>small</small>" },
        { "font sizes by unit",
          "<span style=\"font-size:15pt\">points</span> <span style=\"font-size:20px\">pixels"
          "</span>" },
        { "font families and weights",
          "<font face=\"Courier\">mono</font> <code>code</code> <span style=\"font-weight:"
          "300\">light</span> <span style=\"font-weight:600\">semi</span> <strong>strong"
          "</strong>" },
        { "headings",
          "<h1>Heading 1</h1><h2>Heading 2</h2><h3>Heading 3</h3><h4>Heading 4</h4><h5>Heading 5</h5>"
          "<h6>Heading 6</h6>" },
        { "right to left",
          "<p dir=\"rtl\">Right to left, with a comma.</p><p>Left to right.</p>"
          "<div dir=\"rtl\"><p>inherited</p></div>" },
        { "alignment",
          "<p align=center>centred</p><p align=right>right</p><p align=justify>justified text that goes on "
          "for long enough that it wraps at least once in the place it is shown in, and then ends.</p>" },
        { "line height",
          "<p style=\"line-height:200%\">two<br>lines</p><p style=\"line-height:30px\">fixed<br>height"
          "</p>" },
        { "letter and word spacing",
          "<p style=\"letter-spacing:3px\">spaced letters</p><p style=\"word-spacing:12px\">"
          "spaced words here</p>" },
        { "margins and indents",
          "<p style=\"margin-left:30px; margin-top:20px\">margin</p><p style=\"text-indent:25px\">"
          "indent</p><blockquote>quote</blockquote><p style=\"-qt-block-indent:2\">qt</p>" },
        { "rules", "<hr><hr width=\"50%\"><hr width=\"120\"><p>after</p>" },
        { "lists",
          "<ul><li>disc</li><li>two<ul><li>circle</li></ul></li></ul><ol><li>one</li><li>two</li></ol>"
          "<ol type=\"i\"><li>roman</li></ol><ol type=\"A\"><li>alpha</li></ol><ul type=\"square\"><li>square"
          "</li></ul>" },
        { "preformatted text", "<pre>  keep   the    blanks\n  and lines</pre>a<br>b&nbsp;&nbsp;&nbsp;c" },
        { "a table", "<table border=1><tr><th>Name</th><th>Year</th></tr><tr><td>Ann</td><td>2</td></tr></table>" },
        { "table border colour and style",
          "<table border=2 bordercolor=\"#cc0000\" style=\"border-style:dashed\"><tr>"
          "<td>a</td><td>b</td></tr></table><table border=3 style=\"border-style:double;"
          " border-color:#0000cc\"><tr><td>c</td></tr></table>" },
        { "border collapse",
          "<table border=1 style=\"border-collapse:collapse\"><tr><td>a</td><td>b</td></tr><tr>"
          "<td>c</td><td>d</td></tr></table>" },
        { "cell padding and spacing",
          "<table border=1 cellpadding=8 cellspacing=6><tr><td>a</td><td>b</td></tr></table>" },
        { "padding of cells",
          "<table border=1><tr><td style=\"padding:10px\">ten</td><td style=\"padding-left:20px; "
          "padding-top:2px\">left</td></tr></table>" },
        { "cell borders",
          "<table><tr><td style=\"border:2px solid blue\">a</td><td style=\"border-bottom:3px dotted "
          "red\">b</td></tr></table>" },
        { "cell and column widths",
          "<table border=1 width=400><tr><td width=100>w100</td><td width=\"60%\">sixty</td>"
          "<td>rest</td></tr></table>" },
        { "table width and alignment", "<table border=1 width=\"80%\" align=center><tr><td>x</td></tr></table>" },
        { "background colours",
          "<table bgcolor=\"#eeeeff\" border=1><tr bgcolor=\"#ffeeee\"><td>row</td><td "
          "bgcolor=yellow>cell</td></tr></table><p style=\"background-color:#e0ffe0\">block</p>" },
        { "spans",
          "<table border=1><tr><td colspan=2>wide</td></tr><tr><td rowspan=2>tall</td><td>a</td></tr><tr>"
          "<td>b</td></tr></table>" },
        { "vertical alignment",
          "<table border=1 height=80><tr><td valign=top>top</td><td valign=middle>mid</td>"
          "<td valign=bottom>bottom</td><td>tall<br>cell<br>x</td></tr></table>" },
        { "a table in a table",
          "<table border=1><tr><td><table border=1><tr><td>inner</td></tr></table></td><td>outer"
          "</td></tr></table>" },
        { "table sections",
          "<table border=1><thead><tr><th>H</th></tr></thead><tbody><tr><td>b</td></tr></tbody>"
          "</table>" },
        { "capitals and lines",
          "<span style=\"font-variant:small-caps\">small caps</span> <span style=\"text-transform:"
          "uppercase\">upper</span> <span style=\"text-decoration:overline\">over</span>" },
        { "a style sheet",
          "<style>.note { color: #808000; font-style: italic } td { padding: 4px }</style><p "
          "class=note>note</p><table border=1><tr><td>padded</td></tr></table>" },
        { "a page colour", "<body bgcolor=\"#f0f0e0\"><p>on a colour</p></body>" },
        { "definitions", "<dl><dt>term</dt><dd>definition</dd></dl>" },
        { "white space",
          "<p style=\"white-space:pre-wrap\">pre   wrap</p><p style=\"white-space:nowrap\">no wrap "
          "here</p>" },
        { "a floating table",
          "<table border=1 style=\"float:right\"><tr><td>floating</td></tr></table><p>text beside "
          "the floating table</p>" },
        { "the old top element", "<qt>old <b>style</b></qt>" },
        { "links", "<p>See <a href=\"https://example.org/\">the site</a> and <a name=\"here\">here</a>.</p>" },
    };
    // The examples shared with the test of words and numbers are compared pixel for pixel here
    // too, so adding one to that list extends both tests.
    samples += kDocumentExamples;
    // The first four roads only: the fifth, the identity name, has no stock variant in
    // throughRoad, and comparing it would set the road against itself. The order of kRoads matters
    // for this reason, and a new road that can be compared with stock must stand before the
    // identity name.
    for (const QString& road : kRoads.mid(0, 4)) {
        for (const auto& sample : qAsConst(samples))
            QTest::newRow(qPrintable(road + QStringLiteral(", ") + QLatin1String(sample.first)))
                << road << QString::fromUtf8(sample.second).replace(QLatin1String("\\n"), QLatin1String("\n"));
        QTest::newRow(qPrintable(road + QStringLiteral(", a generated manual's page")))
            << road << generatedManualPage();
    }
}

void TestMarkupRoads::ordinaryMarkupShowsAsStockQtShowsIt()
{
    QFETCH(QString, road);
    QFETCH(QString, markup);
    // Qt measures some text a little differently the first time it shapes it in a font (small
    // capitals): shown once before, it is measured the same each time after.
    throughRoad(road, markup, true, true);
    // Both images are brought to one pixel format first, because QImage's comparison also takes
    // the format into account and grabs of different widgets need not share one.
    const QImage stock = throughRoad(road, markup, true, true).image.convertToFormat(QImage::Format_ARGB32);
    const QImage shown = throughRoad(road, markup, false, true).image.convertToFormat(QImage::Format_ARGB32);
    // Two null images compare equal, so a row in which nothing was painted on either side would
    // pass without this check.
    QVERIFY(!stock.isNull());
    // Saving comes before the comparison because a failing QVERIFY returns from the function at
    // once. The file names are fixed, so a later failing row overwrites the pair of an earlier
    // one; run a single row to keep its images.
    if (shown != stock && qEnvironmentVariableIsSet("VU_SAVE_SHOWN")) {
        stock.save(QStringLiteral("/tmp/road-stock.png"));
        shown.save(QStringLiteral("/tmp/road-shown.png"));
    }
    QVERIFY(shown == stock);
}

void TestMarkupRoads::documentsKeepTheirWordsAndNumbers_data()
{
    // What the user reads, every word and every number of a list, as stock Qt shows it, on
    // each road: the small examples, a page of a generated manual (tables nested five and six
    // deep), and a list as long as a real index.
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("markup");
    // The items are numbered 1 to 2000 and carry their number in their text as well, so a lost or
    // repeated item shows in the text and a list that was split and started again shows in the
    // numbers.
    QString longList = QStringLiteral("<ol>");
    for (int item = 1; item <= 2000; ++item)
        longList += QStringLiteral("<li><a href=\"#e%1\">entry %1</a> (module)</li>").arg(item);
    longList += QStringLiteral("</ol>");
    for (const QString& road : kRoads.mid(0, 4)) {
        for (const auto& example : kDocumentExamples)
            QTest::newRow(qPrintable(road + QStringLiteral(", ") + QLatin1String(example.first)))
                << road << QString::fromUtf8(example.second);
        QTest::newRow(qPrintable(road + QStringLiteral(", a generated manual's page")))
            << road << generatedManualPage();
        // (A tool tip shows what about a screen holds: see toolTipsShowWhatAScreenHolds.)
        if (road != QLatin1String("form tool tip"))
            QTest::newRow(qPrintable(road + QStringLiteral(", a list of 2000 items"))) << road << longList;
    }
}

void TestMarkupRoads::documentsKeepTheirWordsAndNumbers()
{
    QFETCH(QString, road);
    QFETCH(QString, markup);
    // Nothing is painted in this test: only the words, the list numbers and the count of tables
    // are compared, so a difference of mere appearance is left to the pixel test.
    const Shown stock = throughRoad(road, markup, true);
    const Shown shown = throughRoad(road, markup);
    QVERIFY(stock.reading && shown.reading);
    QCOMPARE(shown.reading->text, stock.reading->text);
    QCOMPARE(shown.reading->numbers, stock.reading->numbers);
    QCOMPARE(shown.reading->tables, stock.reading->tables);
}

void TestMarkupRoads::aGeneratedIndexOfMegabytesShowsAsLists()
{
    // A generated index of more than a megabyte in the text viewer: laid out as the lists it is,
    // every entry an item of its list, numbered as written.
    const QStringList letters = QStringLiteral("A B C D E F G H I J K L M N O P Q R S T U V W X Y Z").split(' ');
    QString index = QStringLiteral("<html><head><title>Index</title></head><body><h1>Index</h1>");
    int entries = 0;
    int index2 = 0;
    // Past a megabyte and a quarter: longer than the largest markup any road once laid out.
    while (index.size() < (5 << 18)) {
        const QString letter = letters.at(index2++ % letters.size());
        index += QStringLiteral("<h2>%1</h2><table width=\"100%\"><tr><td valign=\"top\"><ol>").arg(letter);
        for (int entry = 0; entry < 400; ++entry, ++entries)
            index += QStringLiteral("<li><a href=\"library/%1%2.html#%1%2\"><code>%1%2()</code></a> (in module "
                                    "<a href=\"library/m%2.html\">m%2</a>)</li>")
                         .arg(letter)
                         .arg(entry);
        index += QStringLiteral("</ol></td></tr></table>");
    }
    index += QStringLiteral("</body></html>");
    // Set up once the index string is finished, so that it spans the work of the viewer and the
    // walk over its blocks but not the building of the input.
    vutest::CpuWatchdog watchdog("showing a generated index", 120000);
    FileViewer viewer(index);
    auto* edit = viewer.findChild<QTextEdit*>(QStringLiteral("textEdit"));
    int items = 0;
    // Holds the last number seen in each list. A list met for the first time is entered with 0,
    // and the increment below makes its first item 1, so an index whose sections are separate
    // lists is expected to count from "1." to "400." in each. If one section were split into two
    // lists, the second would begin at "1." again and still pass, as long as its items are
    // numbered from there.
    QHash<QTextList*, int> numbered;
    bool inOrder = true;
    for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next()) {
        if (QTextList* list = block.textList()) {
            ++items;
            inOrder &= list->itemText(block) == QStringLiteral("%1.").arg(++numbered[list]);
        }
    }
    // Compares the list items found in the document with the entries written into the index, so
    // the test fails if a part was dropped or turned into plain text, where the check of the order
    // alone would find nothing wrong.
    QCOMPARE(items, entries);
    QVERIFY(inOrder);
}

void TestMarkupRoads::hostileLengthsStayFarWithinTheLayout_data()
{
    // Lengths far past any document's, alone and summed over many lines, blocks and cells:
    // each road lays the markup out far below the height at which Qt's layout stops
    // returning (about 8.4 million pixels).
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("markup");
    // The first cases ask for one huge length, the later ones for many that are moderate by
    // themselves and pass the limit only in sum. 1700 lines of 10,000 pixels make 17 million, and
    // 500 cells with 10,000 pixels of padding above and below make 10 million, both beyond the 8.4
    // million named above. A bound on single lengths alone would let these through.
    const QList<QPair<const char*, QString>> cases {
        { "a cell's padding", QStringLiteral("<table cellpadding=1000000000><tr><td>W</td></tr></table>") },
        { "a line height", QStringLiteral("<p style=\"line-height:100000000%\">a<br>a</p>") },
        { "a table's cell spacing", QStringLiteral("<table cellspacing=1000000000><tr><td>W</td></tr></table>") },
        { "a table's margin", QStringLiteral("<table style=\"margin:1000000000px\"><tr><td>W</td></tr></table>") },
        { "a cell's padding above and below",
          QStringLiteral("<table><tr><td style=\"padding-top:1e9px; padding-bottom:1e9px\">W</td></tr></table>") },
        { "a paragraph's margin", QStringLiteral("<p style=\"margin-top:1e9px\">a</p><p>b</p>") },
        { "a floating table's padding",
          QStringLiteral("<table style=\"float:left\" cellpadding=1000000000><tr><td>W</td></tr></table>text") },
        { "lines of ten thousand pixels",
          QStringLiteral("<p style=\"line-height:10000px\">") + QStringLiteral("a<br>").repeated(1700)
              + QStringLiteral("</p>") },
        { "cells of ten thousand pixels",
          QStringLiteral("<table>") + QStringLiteral("<tr><td style=\"padding:10000px\">a</td></tr>").repeated(500)
              + QStringLiteral("</table>") },
        { "paragraphs' margins", QStringLiteral("<p style=\"margin:10000px\">a</p>").repeated(500) },
    };
    // All five roads take part here, since the result is held against an allowance and not against
    // stock Qt.
    for (const QString& road : kRoads) {
        for (const auto& hostile : cases)
            QTest::newRow(qPrintable(road + QStringLiteral(", ") + QLatin1String(hostile.first)))
                << road << hostile.second;
    }
}

void TestMarkupRoads::hostileLengthsStayFarWithinTheLayout()
{
    QFETCH(QString, road);
    QFETCH(QString, markup);
    vutest::CpuWatchdog watchdog("laying out extreme lengths", 60000);
    const Shown hostile = throughRoad(road, markup);
    qInfo("%s: %.0f px tall", qPrintable(road), hostile.height);
    // A road that returned early or showed no tip leaves the height at 0, which would satisfy the
    // upper bound below without having shown anything.
    QVERIFY(hostile.height > 0);
    // The allowance is computed from the length of the markup as it was passed in, not of what the
    // road made of it, so a rewrite that makes the markup longer gains no extra height.
    QVERIFY2(hostile.height <= MarkupExtent::allowedHeight(markup.size()), qPrintable(QString::number(hostile.height)));
}

void TestMarkupRoads::hostileStructuresCostWhatTheirLengthAllows_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("markup");
    QList<QPair<QString, QString>> cases;
    // By the count of 33 characters a level, these are 529, 661 and 1651 characters long: deep
    // structures with a small allowance.
    for (int levels : { 16, 20, 50 })
        cases.append({ QStringLiteral("tables nested %1 levels").arg(levels), nested(levels) });
    cases.append({ QStringLiteral("four tables of 16 levels side by side"), nested(16).repeated(4) });
    // About 700 characters that ask for a grid of 20 rows by 20,000 columns, 400,000 places in
    // all.
    cases.append({ QStringLiteral("20 rows spanning 20000 columns"),
                   QStringLiteral("<table>") + QStringLiteral("<tr><td colspan=\"20000\">x</td></tr>").repeated(20)
                       + QStringLiteral("</table>") });
    // The first row sets 100 columns and the 100 empty rows after it have to be filled up to that
    // width, so fewer than 2000 characters describe a grid of 101 by 100 places.
    cases.append({ QStringLiteral("a wide row over empty rows"),
                   QStringLiteral("<table><tr>") + QStringLiteral("<td>c</td>").repeated(100)
                       + QStringLiteral("<tr></tr>").repeated(100) + QStringLiteral("</table>") });
    // The items are left unclosed, which HTML permits, and take 5 characters each, about 40,000
    // together. List work is counted and bounded apart from the other work, and this is the case
    // that exercises it.
    cases.append(
        { QStringLiteral("a list of 8000 items"), QStringLiteral("<ol>") + QStringLiteral("<li>x").repeated(8000) });
    cases.append({ QStringLiteral("floating tables"),
                   QStringLiteral("<table style=\"float:left\"><tr><td>f</td></tr></table>").repeated(400) });
    for (const QString& road : kRoads) {
        for (const auto& hostile : qAsConst(cases))
            QTest::newRow(qPrintable(road + QStringLiteral(", ") + hostile.first)) << road << hostile.second;
    }
}

void TestMarkupRoads::hostileStructuresCostWhatTheirLengthAllows()
{
    // What the road builds, weighed as laying it out costs, is what the markup's length
    // allows: a count of what Qt built, which a busy machine does not move.
    QFETCH(QString, road);
    QFETCH(QString, markup);
    vutest::CpuWatchdog watchdog("laying out hostile structures", 60000);
    const Shown shown = throughRoad(road, markup);
    // Null when the road found no widget to read, and it must be ruled out before the dereference
    // below.
    QVERIFY(shown.cost);
    const vutest::MarkupCost& cost = *shown.cost;
    const int length = markup.size();
    qInfo("%s: work %lld (allowed %lld), lists %lld", qPrintable(road), cost.work,
          vutest::MarkupCost::allowedWork(length), cost.listWork);
    QVERIFY(cost.work <= vutest::MarkupCost::allowedWork(length));
    QVERIFY(cost.listWork <= vutest::MarkupCost::allowedListWork(length));
    // Unlike the other two bounds this one is a fixed number that does not grow with the length,
    // so the case of 400 floating tables is held to the same count as a short text.
    QVERIFY(cost.floating <= MarkupStyles::MaxFloatingTables);
}

void TestMarkupRoads::textBoxOpensAtItsStartLaidOutAsStock()
{
    // A form's text box opens at the start of its text, as a stock box given its "html"
    // does, and has laid out no more of it before its first paint than a stock box has; the
    // document is changed once, as stock's is.
    QString markup;
    // Adds whole sections until the text has at least 11,000 characters, which is far more than
    // the box can show at once. Only then is there a part of the document that may still be
    // waiting for its layout when the box is first painted.
    for (int section = 0; markup.size() < 11000; ++section)
        markup += QStringLiteral("<h2>Section %1</h2><p>Words of the section, <b>some bold</b>, <a href=\"#s%1\">a "
                                 "link</a> and more words that wrap in the box.</p><ul><li>one</li><li>two</li></ul>")
                      .arg(section);
    VuUiLoader loader;
    // Made without a parent, so the unique_ptr owns it, unlike the box in throughRoad that belongs
    // to its root.
    std::unique_ptr<QTextEdit> box(qobject_cast<QTextEdit*>(loader.createWidget(QStringLiteral("QTextEdit"))));
    QVERIFY(box);
    QTextEdit stock;
    struct Opened
    {
        int changes = 0;
        int laidOut = 0;
    };
    // The order matters: the box is shown at its final size before it gets any text, the spy is
    // connected before the markup is set so that it counts that change, and grab then forces the
    // first paint. The blocks are counted last, by looking for lines that already exist; asking
    // for the document's size here would finish the layout and spoil the count.
    const auto open = [&markup](QTextEdit* edit) {
        edit->setFixedSize(kShownSize);
        edit->show();
        QSignalSpy changes(edit->document(), &QTextDocument::contentsChange);
        edit->setProperty("html", markup);
        edit->grab();
        Opened opened;
        opened.changes = changes.count();
        for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next())
            opened.laidOut += block.layout() && block.layout()->lineCount() > 0 ? 1 : 0;
        return opened;
    };
    const Opened stocked = open(&stock);
    const Opened shown = open(box.get());
    QCOMPARE(box->textCursor().position(), 0);
    QCOMPARE(box->verticalScrollBar()->value(), 0);
    QCOMPARE(shown.changes, stocked.changes);
    QVERIFY2(shown.laidOut <= stocked.laidOut,
             qPrintable(QStringLiteral("%1 blocks laid out, stock %2").arg(shown.laidOut).arg(stocked.laidOut)));
    // Keeps the comparison above meaningful: if stock Qt had laid out every block by its first
    // paint, no box could have laid out more, and the check would pass whatever the road did.
    QVERIFY(stocked.laidOut < box->document()->blockCount());
}

void TestMarkupRoads::toolTipsShowWhatAScreenHolds_data()
{
    // A tool tip's window is as large as what it shows: what it shows is kept within about a
    // screen (BoundedMarkup::ToolTip), its lengths scaled, and markup that does not fit even
    // without them shows as its words.
    QTest::addColumn<QString>("markup");
    QTest::addColumn<bool>("staysMarkup");
    QString items = QStringLiteral("<ol>");
    for (int item = 1; item <= 2000; ++item)
        items += QStringLiteral("<li>entry %1</li>").arg(item);
    // Eight cells with 10,000 pixels of padding on either side make a row at least 160,000 pixels
    // wide, and twenty such rows are 400,000 pixels high. Scaling the lengths is enough to fit
    // them, so this row and the next expect the tip to remain markup, while the others hold too
    // many words for that.
    QTest::newRow("cells far apart") << QStringLiteral("<table>")
            + (QStringLiteral("<tr>") + QStringLiteral("<td style=\"padding:10000px\">a</td>").repeated(8)
               + QStringLiteral("</tr>"))
                  .repeated(20)
            + QStringLiteral("</table>")
                                     << true;
    QTest::newRow("lines of ten thousand pixels")
        << QStringLiteral("<p style=\"line-height:10000px; letter-spacing:1000px\">")
            + QStringLiteral("ab<br>").repeated(200) + QStringLiteral("</p>")
        << true;
    QTest::newRow("a list of 2000 items") << items + QStringLiteral("</ol>") << false;
    // Text shows what about a screen holds, whatever its length and lines.
    QTest::newRow("a word of 200 KB") << QStringLiteral("abcdefghij").repeated(20000) << false;
    QTest::newRow("ten thousand lines") << QStringLiteral("line\n").repeated(10000) << false;
}

void TestMarkupRoads::toolTipsShowWhatAScreenHolds()
{
    QFETCH(QString, markup);
    QFETCH(bool, staysMarkup);
    vutest::CpuWatchdog watchdog("showing a tool tip", 60000);
    QWidget root;
    root.setToolTip(markup);
    ServerText::containMarkup(&root);
    root.show();
    QWidget* tip = shownTip(&root, root.toolTip());
    QVERIFY(tip);
    // Taken before the tip is hidden, while its window still has the size it was shown with.
    const QSize size = tip->size();
    QToolTip::hideText();
    Reader shown;
    shown.setHtml(root.toolTip());
    // Leaves 100 pixels over the bound in each direction, since the bound is for the contents and
    // the window is measured here.
    QVERIFY2(size.height() <= BoundedMarkup::ToolTip.height + 100 && size.width() <= BoundedMarkup::ToolTip.width + 100,
             qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
    if (!staysMarkup) {
        // Its words as text, from the first, without the list they were in, as far as a
        // screen holds them.
        QVERIFY(!shown.begin().textList());
        // A tool tip may hold its words as plain text or as markup, and Qt decides between the two
        // with this same function. Markup is turned back into text first, so that tags and escaped
        // characters do not get into the comparisons below.
        const QString text = Qt::mightBeRichText(root.toolTip()) ? shown.toPlainText() : root.toolTip();
        // U+2026 is the ellipsis, which marks that the words were cut where the room ended. All
        // the rows that reach this point are too long to be shown whole.
        QVERIFY(text.endsWith(QChar(0x2026)));
        // Applies only to the list, the one input here that contains "entry"; for the others the
        // first half is already true. The text has to begin with the words themselves, so neither
        // a list number nor a blank line may come before "entry 1".
        QVERIFY(!markup.contains(QStringLiteral("entry")) || text.startsWith(QStringLiteral("entry 1")));
    }
}

// The test class is defined in a source file and not in a header, so the code moc generates for it
// has to be included after the class, as the last line does.
VU_TEST_MAIN(TestMarkupRoads)
#include "tst_markuproads.moc"
