#include "base/ServerText.h"
#include "classic/OverlayIdSec.h"
#include "classic/VuUiLoader.h"
#include "files/FileViewer.h"

#include "support/TestMain.h"
#include "support/ThreadCpuTimer.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTextEdit>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>

namespace {

const QSize kShownSize(480, 360);

// Every place that lays out the server's markup as markup.
const QStringList kRoads { QStringLiteral("form label"), QStringLiteral("form tool tip"), QStringLiteral("text box"),
                           QStringLiteral("text viewer"), QStringLiteral("identity name") };

QString nested(int levels, const QString& inner = QStringLiteral("x"))
{
    return QStringLiteral("<table><tr><td>").repeated(levels) + inner
        + QStringLiteral("</td></tr></table>").repeated(levels);
}

// Ordinary markup of the given length: paragraphs with formatting, a table holding a
// table, a list; then words up to the length.
QString benignOfLength(int length)
{
    static const QString unit
        = QStringLiteral("<p>Name <b>bold</b> <i>slanted</i> <span style=\"color:#336699\">blue</span></p>"
                         "<table border=\"1\"><tr><td>a</td><td>b</td></tr><tr><td><table><tr><td>c</td></tr></table>"
                         "</td><td>d</td></tr></table><ul><li>one</li><li>two</li></ul>");
    QString markup;
    while (markup.size() + unit.size() <= length)
        markup += unit;
    while (markup.size() < length)
        markup += QStringLiteral("words ");
    return markup.left(length);
}

// The rest of a text box's layout, which it does in steps while the event loop idles.
void layOutWhole(QTextEdit* edit)
{
    edit->document()->documentLayout()->documentSize();
}

QImage tipImage(QWidget* widget, const QString& tip)
{
    QToolTip::showText(widget->mapToGlobal(QPoint(1, 1)), tip, widget);
    QImage image;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->inherits("QTipLabel") && top->isVisible())
            image = top->grab().toImage();
    }
    QToolTip::hideText();
    return image;
}

// Shows markup the way the road shows it, laid out whole and painted; what it looks like.
// Stock: as stock Qt would show the markup as it came there, with the same font and size.
QImage throughRoad(const QString& road, const QString& markup, bool stock = false)
{
    if (road == QLatin1String("form label")) {
        QWidget root;
        auto* label = new QLabel(markup, &root);
        label->setWordWrap(true);
        label->setFixedSize(kShownSize);
        if (!stock)
            ServerText::containMarkup(&root);
        return label->grab().toImage();
    }
    if (road == QLatin1String("form tool tip")) {
        QWidget root;
        root.setToolTip(markup);
        if (!stock)
            ServerText::containMarkup(&root);
        root.show();
        return tipImage(&root, root.toolTip());
    }
    if (road == QLatin1String("text box")) {
        // As a form description's text box: made by the form loader, given its "html".
        QWidget root;
        VuUiLoader loader;
        QTextEdit* box = stock ? new QTextEdit(&root)
                               : qobject_cast<QTextEdit*>(loader.createWidget(QStringLiteral("QTextEdit"), &root));
        if (!box)
            return QImage();
        box->setProperty("html", markup);
        box->setFixedSize(kShownSize);
        layOutWhole(box);
        return box->grab().toImage();
    }
    if (road == QLatin1String("text viewer")) {
        FileViewer viewer(markup);
        auto* edit = viewer.findChild<QTextEdit*>(QStringLiteral("textEdit"));
        QTextEdit stockEdit;
        if (stock) {
            stockEdit.setFont(edit->font());
            stockEdit.setStyleSheet(edit->styleSheet());
            stockEdit.setHtml(markup);
            edit = &stockEdit;
        }
        edit->setFixedSize(kShownSize);
        layOutWhole(edit);
        return edit->grab().toImage();
    }
    if (road == QLatin1String("identity name")) {
        Pb::IdSec message;
        auto* person = message.add_permitted_person();
        person->set_name(markup.toLatin1().toStdString());
        auto* category = person->add_category();
        category->set_name("Grades");
        category->add_permission(markup.toLatin1().toStdString());
        QWidget page;
        page.resize(900, 700);
        auto* overlay = new OverlayIdSec(message, &page);
        overlay->resize(page.size());
        return page.grab().toImage();
    }
    return QImage();
}

qint64 bestCpuMs(const std::function<void()>& work)
{
    qint64 best = std::numeric_limits<qint64>::max();
    for (int run = 0; run < 3; ++run) {
        vutest::ThreadCpuTimer timer;
        work();
        best = qMin(best, timer.elapsed());
    }
    return best;
}

} // namespace

class TestMarkupRoads : public QObject
{
    Q_OBJECT
private slots:
    void hostileMarkupCostsWhatItsLengthAllows_data();
    void hostileMarkupCostsWhatItsLengthAllows();
    void ordinaryMarkupShowsAsStockQtShowsIt_data();
    void ordinaryMarkupShowsAsStockQtShowsIt();
};

void TestMarkupRoads::hostileMarkupCostsWhatItsLengthAllows_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("markup");
    QList<QPair<QString, QString>> cases;
    for (int levels : { 16, 18, 20, 50 })
        cases.append({ QStringLiteral("tables nested %1 levels").arg(levels), nested(levels) });
    cases.append({ QStringLiteral("four tables of 16 levels side by side"), nested(16).repeated(4) });
    cases.append({ QStringLiteral("20 rows spanning 20000 columns"),
                   QStringLiteral("<table>") + QStringLiteral("<tr><td colspan=\"20000\">x</td></tr>").repeated(20)
                       + QStringLiteral("</table>") });
    cases.append({ QStringLiteral("a wide row over empty rows"),
                   QStringLiteral("<table><tr>") + QStringLiteral("<td>c</td>").repeated(100)
                       + QStringLiteral("<tr></tr>").repeated(100) + QStringLiteral("</table>") });
    cases.append(
        { QStringLiteral("a list of 8000 items"), QStringLiteral("<ol>") + QStringLiteral("<li>x").repeated(8000) });
    cases.append({ QStringLiteral("style sheets matched against deep elements"),
                   QStringLiteral("<style>") + QStringLiteral("b b b {color:red}").repeated(100)
                       + QStringLiteral("</style>") + QStringLiteral("<b>").repeated(31)
                       + QStringLiteral("<b>x</b>").repeated(200) });
    cases.append({ QStringLiteral("floating tables"),
                   QStringLiteral("<table style=\"float:left\"><tr><td>f</td></tr></table>").repeated(400) });
    for (const QString& road : kRoads) {
        for (const auto& hostile : qAsConst(cases))
            QTest::newRow(qPrintable(road + QStringLiteral(", ") + hostile.first)) << road << hostile.second;
    }
}

void TestMarkupRoads::hostileMarkupCostsWhatItsLengthAllows()
{
    QFETCH(QString, road);
    QFETCH(QString, markup);
    const QString benign = benignOfLength(markup.size());
    const qint64 hostileMs = bestCpuMs([&] { throughRoad(road, markup); });
    const qint64 benignMs = bestCpuMs([&] { throughRoad(road, benign); });
    qInfo("%s: %lld ms, ordinary markup of its length %lld ms", qPrintable(road), hostileMs, benignMs);
    QVERIFY2(hostileMs <= 4 * benignMs + 25,
             qPrintable(QStringLiteral("%1 ms against %2 ms").arg(hostileMs).arg(benignMs)));
}

void TestMarkupRoads::ordinaryMarkupShowsAsStockQtShowsIt_data()
{
    // Markup of every formatting that names nothing outside itself, shown through each road
    // and by stock Qt, pixel for pixel.
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("markup");
    const QList<QPair<const char*, const char*>> samples {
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
    };
    for (const QString& road : kRoads.mid(0, 4)) {
        for (const auto& sample : samples)
            QTest::newRow(qPrintable(road + QStringLiteral(", ") + QLatin1String(sample.first)))
                << road << QString::fromUtf8(sample.second).replace(QLatin1String("\\n"), QLatin1String("\n"));
    }
}

void TestMarkupRoads::ordinaryMarkupShowsAsStockQtShowsIt()
{
    QFETCH(QString, road);
    QFETCH(QString, markup);
    // Qt measures some text a little differently the first time it shapes it in a font (small
    // capitals): shown once before, it is measured the same each time after.
    throughRoad(road, markup, true);
    const QImage stock = throughRoad(road, markup, true).convertToFormat(QImage::Format_ARGB32);
    const QImage shown = throughRoad(road, markup).convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!stock.isNull());
    QVERIFY(shown == stock);
}

VU_TEST_MAIN(TestMarkupRoads)
#include "tst_markuproads.moc"
