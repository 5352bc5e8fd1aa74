/*
 * Loads markup through SafeTextDocument::setMarkup and checks two things: modest markup builds the
 * same document as Qt's own setHtml, and extreme markup builds one whose cost, size and names stay
 * bounded. QtTest runs each test once for each row that the method of the same name ending in
 * _data adds, and the test fetches the row's columns by name and type. Several tests also count
 * the words in the finished document, so a bound that is kept by dropping text fails as well. The
 * limits come mostly from constants and functions of the bounding classes and support helpers, so
 * they follow when a bound is changed there.
 */
#include "base/BoundedMarkup.h"
#include "base/BoundedStyle.h"
#include "base/MarkupExtent.h"
#include "base/MarkupStyles.h"
#include "base/StyleLengths.h"
#include "base/SafeTextDocument.h"

#include "support/CpuWatchdog.h"
#include "support/HostileLengths.h"
#include "support/MarkupCost.h"
#include "support/TestMain.h"

#include <QAbstractTextDocumentLayout>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QtTest>

#include <cmath>

namespace {

// Each table opened is closed again, so a result can be repeated to give separate trees side by
// side instead of one deeper tree. The inner text stands once, in the innermost cell, and with 0
// levels it is returned alone.
QString nested(int levels, const QString& inner = QStringLiteral("x"))
{
    return QStringLiteral("<table><tr><td>").repeated(levels) + inner
        + QStringLiteral("</td></tr></table>").repeated(levels);
}

// Looks only at direct children of the root frame, in order, so a table inside another table's
// cell is not found by itself. The cast skips child frames that are not tables. The document keeps
// ownership of the result, which is null when there is no such table.
QTextTable* firstTable(const QTextDocument& document)
{
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(frame))
            return table;
    }
    return nullptr;
}

} // namespace

// QtTest finds the tests through the private slots and pairs a test with its rows by name alone,
// so a test and its _data slot must be renamed together. The column names and types given in one
// must also match the QFETCH lines of the other.
class TestBoundedMarkup : public QObject
{
    Q_OBJECT
private slots:
    void readsMarkupAsQtReadsIt_data();
    void readsMarkupAsQtReadsIt();
    void boundsWhatQtBuilds_data();
    void boundsWhatQtBuilds();
    void styleSheetsApplyWithinTheirWork_data();
    void styleSheetsApplyWithinTheirWork();
    void spansReachOnlyRealColumnsAndRows_data();
    void spansReachOnlyRealColumnsAndRows();
    void everyLengthStaysWithinItsBound_data();
    void everyLengthStaysWithinItsBound();
    void lengthsAddUpWithinTheExtent_data();
    void lengthsAddUpWithinTheExtent();
    void namesThatFormatsCompareStayFew_data();
    void namesThatFormatsCompareStayFew();
};

void TestBoundedMarkup::readsMarkupAsQtReadsIt_data()
{
    // Markup within the bounds builds, contained, exactly the document it builds as it
    // came, however Qt's reader takes it apart: each row is one of the reader's rules.
    QTest::addColumn<QString>("markup");
    // A pair holds a row's name and its markup. The markup is written as C++ literals: the breaks
    // in the preformatted rows reach the reader as real line breaks, and the row with the escaped
    // quote holds a single backslash before it. A new row has to stay below every bound, since
    // markup that is cut down no longer matches what Qt builds from the original.
    const QList<QPair<const char*, const char*>> rows {
        { "formatting",
          "<b>bold</b> <i>it</i> <u>u</u> <s>s</s> <sub>a</sub><sup>b</sup><small>m</small><big>g</big>" },
        { "blanks between paragraphs", "<p>a</p>   <p>b</p>" },
        { "a cell without a table", "<td>a<td>b" },
        { "a header cell without a row", "<th>a<th>b" },
        { "a row without a table", "<tr><td>a" },
        { "a cell without a row", "<table><td>a</td></table>" },
        { "a header cell outside the rows", "<table><th>h</th><tr><td>a</td></tr></table>" },
        { "a caption", "x<caption>y</caption>z<table><caption>c</caption><tr><td>a</td></tr></table>" },
        { "inline and block elements", "x<nobr>y</nobr>z<address>w</address>v<center>b</center>c<dl><dt>t<dd>d</dl>e" },
        { "a comment eats the blanks after it", "a<!-- c -->   b" },
        { "a declaration eats the blanks after it", "a<!DOCTYPE x>   b" },
        { "a comment that is not one", "a<!-x-->b" },
        { "a comment that ends at the next end", "a<!---->b-->c" },
        { "a lone less-than opens a tag", "a < b" },
        { "a tag named by a number", "a <3 b" },
        { "a tag's name through a reference", "<t&#97;ble><tr><td>x</td></tr></table>" },
        { "a tag's name in quotes", "<\"table\"><tr><td>x</td></tr></table>" },
        { "a close tag closes the table around it", "<div><table><tr><td>a</div><td>b" },
        { "a definition closes the table it stands in", "<dl><dt><table><tr><td><dd>x</dd></td></tr></table>" },
        { "a paragraph closes the paragraph it falls into", "<p>a<b>b<p>c" },
        { "an item closes the item before", "<ul><li>a<li>b<ul><li>c</ul>d</ul>" },
        { "a table body outside a table", "x<tbody><tr><td>a</td></tr></tbody>" },
        { "a copied fragment", "<!--StartFragment-->a<!--EndFragment-->b" },
        { "a close tag of an empty element", "<br>a</br>b" },
        { "text between cells", "<table><tr><td>a</td>text<td>b</td></tr></table>" },
        { "text in a table", "<table>t<tr><td>a</td></tr></table>" },
        { "a table in a cell", "<table><tr><td>a<table><tr><td>b</td></tr></table>c</td></tr></table>" },
        { "a table in a row", "<table><tr><table><tr><td>b</td></tr></table><td>a</td></tr></table>" },
        { "a quote escaped in single quotes", "<p title='x\\'y'>a</p>b'>c" },
        { "an element written closed", "<b/>x<td/><p/>y" },
        { "a tag inside a tag", "<b <i>x" },
        { "preformatted text closed by its tag", "<pre>\nx\n</pre>y" },
        { "preformatted text closed by a later cell", "<td><pre>x\n<td>y" },
        { "preformatted text left open", "<pre>x\n" },
        { "preformatted text closed with the element around it", "<div><pre>x\n</div>y" },
        { "a preformatted item closed by the next", "<ul><li style=\"white-space:pre\">x\n<li>y</ul>" },
        { "a head and a style sheet",
          "<html><head><title>T</title><style>p { color: red }</style></head>"
          "<body><p>x</p></body></html>" },
        { "a cell in a head", "<head><td>x" },
        { "a tag inside a style sheet", "<style>p { color: <b>red }</style><p>x</p>" },
        { "styles", "<p style=\"color:#ff0000; font-size:14pt\">r<span style='font-weight:bold'>s</span></p>" },
        { "font sizes and faces",
          "<font size=1>a</font><font size=7>b</font><font color=\"#00ff00\" face=\"Courier\">c</font>" },
        { "direction", "<p dir=\"rtl\">right to left</p><div dir=rtl><p>inherited</p></div>" },
        { "table borders",
          "<table border=1 bordercolor=red cellpadding=4 cellspacing=0 width=80% "
          "style=\"border-collapse:collapse; border-style: dashed\"><tr><td width=30 bgcolor=yellow>a"
          "</td><td style=\"padding: 3px; border: 1px solid blue\">b</td></tr></table>" },
        { "rules and spacing",
          "<hr width=50%><p style=\"line-height: 150%; letter-spacing: 2px; word-spacing: 5px\">x y</p>" },
        { "alpha", "<span style=\"color: rgba(10,20,30,0.5)\">alpha</span>" },
        { "alignment", "<p align=center>c</p><p align=right>r</p><p align=justify>j</p>" },
        { "lists", "<ol type=a><li>a</li></ol><ul type=square><li>b</li></ul><ul><li>a<ul><li>b</li></ul></li></ul>" },
        { "the old top element", "<qt>x<br>y</qt>" },
        { "blocks", "<h1>h</h1><h2>h2</h2><blockquote>q</blockquote><pre>  pre  </pre><code>c</code>" },
        { "references", "&amp; &lt; &gt; &quot; &nbsp; &eacute; &#65; &#x42; &#150; &bogus; & x" },
        { "references in a value", "<p title=\"&quot;hi&quot; &amp; &lt;b&gt;\">t</p><p title='a&amp;b'>u</p>" },
        { "a style sheet by class",
          "<p class=a>x</p><style>.a { color: blue } p { font-weight: bold }"
          "</style><style>p.a { color: blue }</style><p class=a>x</p>" },
        { "the old editor's header", "<meta name=\"qrichtext\" content=\"1\" /><p>a   b\n c</p>" },
        { "spans",
          "<table border=1><tr><td colspan=3>a</td></tr><tr><td colspan=2>b</td><td>c</td></tr></table>"
          "<table border=1><tr><td rowspan=3 colspan=2>big</td><td>a</td></tr><tr><td>b</td></tr>"
          "<tr><td>c</td></tr><tr><td>d</td><td>e</td><td>f</td></tr></table>" },
        { "a span through a reference",
          "<table><tr><td colspan=\"&#50;\">x</td><td>y</td></tr><tr><td>1</td><td>2</td>"
          "<td>3</td></tr></table>" },
        { "sections",
          "<table><thead><tr><th>h</th></tr></thead><tbody><tr><td>a</td></tr></tbody><tfoot><tr><td>f"
          "</td></tr></tfoot></table>" },
        { "a paragraph closed twice", "<p>one<p>two</p></p>three" },
        { "stray items", "<li>stray</li><dd>stray dd</dd>" },
        { "a background colour", "<body bgcolor=#eeeeee>x</body>" },
        { "indents", "<p style=\"-qt-block-indent:2; text-indent:10px\">i</p>" },
        { "an unclosed table", "<table><tr><td>a</td></tr>" },
        { "unclosed elements", "<p>unclosed <b>bold <i>both" },
        { "an element of no name", "<ul><</i>y z" },
        { "an ignored close tag after a comment", "<tfoot>><!-- c --></style> " },
        { "an ignored close tag in preformatted text", "<pre>=\n</font><tfoot>" },
    };
    for (const auto& row : rows)
        QTest::newRow(row.first) << QString::fromUtf8(row.second).replace(QLatin1String("\\n"), QLatin1String("\n"));
}

// The expected result is not written down but built by Qt in the same run, so it follows whichever
// Qt the test is linked with.
void TestBoundedMarkup::readsMarkupAsQtReadsIt()
{
    QFETCH(QString, markup);
    QTextDocument asItCame;
    asItCame.setHtml(markup);
    SafeTextDocument contained;
    // A refused markup ends the test here, before an empty or partial document could be compared.
    QVERIFY(contained.setMarkup(markup));
    // Comparing the written HTML covers the formats, lists and tables that Qt writes out, where
    // plain text would show only lost words.
    QCOMPARE(contained.toHtml(), asItCame.toHtml());
}

void TestBoundedMarkup::boundsWhatQtBuilds_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("text"); // the markup's words, which stay whatever is rewritten
    // How often the text must be found in the finished document. It has to be worked out from the
    // repeats in the markup whenever a row is changed.
    QTest::addColumn<int>("words");
    // The only word stands in the innermost cell, so it is found only if the content survives from
    // the deepest level.
    for (int levels : { 16, 18, 20, 50 })
        QTest::newRow(qPrintable(QStringLiteral("tables nested %1 levels").arg(levels)))
            << nested(levels, QStringLiteral("deep")) << QStringLiteral("deep") << 1;
    // Each copy closes its own 16 levels, so depth does not add up from one to the next; the total
    // work does.
    QTest::newRow("four tables of 16 levels side by side")
        << nested(16, QStringLiteral("side")).repeated(4) << QStringLiteral("side") << 4;
    // Nothing is closed, so each further table opens in the second cell of the one before. That
    // gives 30 levels with two words each, 60 in all.
    QTest::newRow("cells at every level")
        << QStringLiteral("<table><tr><td>cell<td>cell").repeated(30) << QStringLiteral("cell") << 60;
    // Taken as written, the spans would ask for 20 rows of 20000 columns, 400000 grid places for
    // 20 words.
    QTest::newRow("20 rows spanning 20000 columns") << QStringLiteral("<table>")
            + QStringLiteral("<tr><td colspan=\"20000\">wide</td></tr>").repeated(20) + QStringLiteral("</table>")
                                                    << QStringLiteral("wide") << 20;
    // The first row holds 40 spanning cells and 60 further rows hold one each: 100 words.
    QTest::newRow("spans of every kind") << QStringLiteral("<table><tr>")
            + QStringLiteral("<td colspan=999 rowspan=999>span</td>").repeated(40) + QStringLiteral("</tr>")
            + QStringLiteral("<tr><td colspan=999 rowspan=999>span</td></tr>").repeated(60) + QStringLiteral("</table>")
                                         << QStringLiteral("span") << 100;
    // One row of 120 cells and 120 empty rows make a grid of 121 by 120, 14520 places, from only
    // 120 words.
    QTest::newRow("a wide row over empty rows")
        << QStringLiteral("<table><tr>") + QStringLiteral("<td>c</td>").repeated(120)
            + QStringLiteral("<tr></tr>").repeated(120) + QStringLiteral("</table>")
        << QStringLiteral("c") << 120;
    // Each table has one row of 8 cells and 8 empty rows, so 72 places for 8 words. Small alone,
    // the 40 of them come to 2880 places, which tests the sum over a document and not just one
    // table.
    QTest::newRow("empty grids side by side") << (QStringLiteral("<table><tr>") + QStringLiteral("<td>g").repeated(8)
                                                  + QStringLiteral("<tr>").repeated(8) + QStringLiteral("</table>"))
                                                     .repeated(40)
                                              << QStringLiteral("g") << 320;
    // Here every place of the grid holds a word, 101 times 101 or 10201, so the table is large
    // through its content and not through empty places.
    QTest::newRow("a table past its bound") << QStringLiteral("<table>")
            + (QStringLiteral("<tr>") + QStringLiteral("<td>t</td>").repeated(101)).repeated(101)
            + QStringLiteral("</table>") << QStringLiteral("t")
                                            << 101 * 101;
    QTest::newRow("a list of 8000 items")
        << QStringLiteral("<ol>") + QStringLiteral("<li>item").repeated(8000) << QStringLiteral("item") << 8000;
    // The items stay open, so each list opens inside the item before it and the depth reaches 100.
    QTest::newRow("lists nested 100 deep")
        << QStringLiteral("<ul><li>level").repeated(100) << QStringLiteral("level") << 100;
    // The word follows each picture as ordinary text, so it must stay although the pictures
    // themselves must not.
    QTest::newRow("pictures") << QStringLiteral("<img src=\"p.png\" width=9 height=9>pic").repeated(50)
                              << QStringLiteral("pic") << 50;
    QTest::newRow("floating tables")
        << QStringLiteral("<table style=\"float:left\"><tr><td>float</td></tr></table>").repeated(200)
        << QStringLiteral("float") << 200;
}

// Runs the same checks on every row, whichever bound the row is aimed at, so a rewrite that keeps
// one bound by breaking another is caught too.
void TestBoundedMarkup::boundsWhatQtBuilds()
{
    QFETCH(QString, markup);
    QFETCH(QString, text);
    QFETCH(int, words);
    SafeTextDocument document;
    QVERIFY(document.setMarkup(markup));
    const vutest::MarkupCost built(document);
    // The allowance is taken from the size of the markup as given, not from what it was rewritten
    // to, so rewriting cannot raise its own limit.
    const qint64 allowed = vutest::MarkupCost::allowedWork(markup.size());
    QVERIFY2(built.work <= allowed, qPrintable(QStringLiteral("%1 > %2").arg(built.work).arg(allowed)));
    // The work that lists cause has an allowance of its own, apart from the general one above.
    const qint64 listsAllowed = vutest::MarkupCost::allowedListWork(markup.size());
    QVERIFY2(built.listWork <= listsAllowed,
             qPrintable(QStringLiteral("%1 > %2").arg(built.listWork).arg(listsAllowed)));
    // Two levels of list for every level of the bound on elements: <ul> and <li>.
    QVERIFY(built.deepestList <= BoundedMarkup::MaxElementDepth / 2);
    QVERIFY(built.floating <= MarkupStyles::MaxFloatingTables);
    // Holds for every row: no picture may be left in a contained document.
    QCOMPARE(built.pictures, 0);
    // Rewritten, the markup still shows all its words.
    QCOMPARE(document.toPlainText().count(text), words);
}

void TestBoundedMarkup::styleSheetsApplyWithinTheirWork_data()
{
    // Words "x" in elements that a style sheet colours red, when it applies.
    QTest::addColumn<QString>("markup");
    // A sheet either applies as a whole or not at all. The test accepts nothing in between.
    QTest::addColumn<bool>("applies");
    // Covers a class rule and a descendant rule that must match through a table cell; both words
    // have to turn red.
    QTest::newRow("a few rules") << QStringLiteral(
        "<style>.c { color: red } td b { color: red }</style><p class=c>x</p>"
        "<table><tr><td><b>x</b></td></tr></table>")
                                 << true;
    // All rules end in the same name, so each of the 231 elements (31 around, 200 inside) is tried
    // against all 100 rules. That is 23100 pairs, and each may look through some 31 elements
    // around.
    QTest::newRow("many rules matched against deep elements")
        << QStringLiteral("<style>") + QStringLiteral("b b b {color:red}").repeated(100) + QStringLiteral("</style>")
            + QStringLiteral("<b>").repeated(31) + QStringLiteral("<b>x</b>").repeated(200)
        << false;
    // Each element is matched against the rules for its name only: a few steps each.
    QTest::newRow("many rules matched against many shallow elements") << QStringLiteral("<style>")
            + QStringLiteral("p b {color:red}").repeated(50) + QStringLiteral("</style>")
            + QStringLiteral("<p><b>x</b></p>").repeated(2000) << true;
    // Rules of classes alone are tried on every element, and for each element again inside
    // it; their combinators look at every element around.
    QTest::newRow("rules for any element matched against deep elements") << QStringLiteral("<style>")
            + QStringLiteral(".a .b .c .d {color:red}").repeated(200) + QStringLiteral("</style>")
            + QStringLiteral("<b class=\"a b c d\">").repeated(31)
            + QStringLiteral("<b>x</b>").repeated(400) << false;
    // The 2000 close tags stand inside the sheet, before its real end. The rule must still reach
    // the element after it.
    QTest::newRow("a sheet read again at each close tag inside") << QStringLiteral("<style>b {color:red}")
            + QStringLiteral("</i>").repeated(2000)
            + QStringLiteral("</style><b>x</b>") << true;
}

// Counts the words and the red ones among them in a single walk, then compares the two sums.
void TestBoundedMarkup::styleSheetsApplyWithinTheirWork()
{
    QFETCH(QString, markup);
    QFETCH(bool, applies);
    SafeTextDocument document;
    QVERIFY(document.setMarkup(markup));
    int red = 0;
    int words = 0;
    // Blocks are chained through the whole document, those inside table cells included, so no
    // separate walk through the tables is needed.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            // A fragment has one format throughout, so its colour holds for all the words counted
            // in it. Neighbouring words of equal format may share a fragment, which is why letters
            // are counted and not fragments.
            const int here = it.fragment().text().count(QLatin1Char('x'));
            words += here;
            red += it.fragment().charFormat().foreground().color() == Qt::red ? here : 0;
        }
    }
    // Without this a document that lost all its text would pass, as 0 red words of 0.
    QVERIFY(words > 0);
    // If the sheet applies, every word must be red; if not, none may be. A sheet applied to only
    // some of the elements fails either way.
    QCOMPARE(red, applies ? words : 0);
}

// The numbers are the grid expected after the spans are cut. In the last row, a span of 100
// columns is cut to 32; with the cell beside it the table has 33 columns, and the second row adds
// none.
void TestBoundedMarkup::spansReachOnlyRealColumnsAndRows_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("firstCellRows");
    QTest::addColumn<int>("firstCellColumns");
    // The second row starts cells at three columns, so the span of 9 is cut to 3.
    QTest::newRow("past the last column a cell starts at")
        << "<table><tr><td colspan=9>a</td></tr><tr><td>1</td><td>2</td><td>3</td></tr></table>" << 2 << 3 << 1 << 3;
    // Only two rows exist, so the span of 500 is cut to 2. The cell of the second row then falls
    // into the second column, beside the spanning cell, and the table stays 2 columns wide.
    QTest::newRow("past the last row") << "<table><tr><td rowspan=500>a</td><td>b</td></tr><tr><td>c</td></tr></table>"
                                       << 2 << 2 << 2 << 1;
    // With no other cell to reach, both spans fall to 1 and the table is a single place.
    QTest::newRow("in a table of one cell")
        << "<table><tr><td colspan=20000 rowspan=20000>a</td></tr></table>" << 1 << 1 << 1 << 1;
    // (With words enough around that the document's share holds its cells.)
    QTest::newRow("past the most a cell spans")
        << "<table><tr><td colspan=100>a</td><td>b</td></tr><tr><td>1</td></tr></table>"
            + QString(400, QLatin1Char('w'))
        << 2 << 33 << 1 << 32;
}

void TestBoundedMarkup::spansReachOnlyRealColumnsAndRows()
{
    QFETCH(QString, markup);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(int, firstCellRows);
    QFETCH(int, firstCellColumns);
    SafeTextDocument document;
    QVERIFY(document.setMarkup(markup));
    QTextTable* table = firstTable(document);
    // The search returns null when no table was built, so this must come before the table is used.
    QVERIFY(table);
    QCOMPARE(table->rows(), rows);
    QCOMPARE(table->columns(), columns);
    // In every row the cell with the span is the first one, so the top left place is the one to
    // ask.
    QCOMPARE(table->cellAt(0, 0).rowSpan(), firstCellRows);
    QCOMPARE(table->cellAt(0, 0).columnSpan(), firstCellColumns);
}

namespace {

// Lays the document out at a view's width: its size.
QSizeF laidOut(QTextDocument* document)
{
    // The width has to be set before the size is asked for, as it decides where lines wrap and so
    // how high the document gets. Asking for the whole document's size makes Qt finish the layout
    // here, within the caller's watchdog.
    document->setTextWidth(480);
    return document->documentLayout()->documentSize();
}

} // namespace

void TestBoundedMarkup::everyLengthStaysWithinItsBound_data()
{
    // Each length far past any document's, in every unit, where Qt reads it: one element for
    // each value and unit.
    namespace lengths = vutest::hostilelengths;
    QTest::addColumn<QString>("markup");
    QTest::addColumn<int>("values");
    for (const char* property : lengths::properties) {
        // The number of places is written out here and must match the entries of the places array
        // that it indexes.
        for (int place = 0; place < 4; ++place) {
            QString markup;
            int values = 0;
            for (const char* unit : lengths::units) {
                for (const char* extreme : lengths::extremes) {
                    // Joins property, value and unit without blanks into one declaration, which
                    // then takes the place of the %1 in the template for this place.
                    const QString declaration
                        = QLatin1String(property) + QLatin1Char(':') + QLatin1String(extreme) + QLatin1String(unit);
                    markup += QString::fromLatin1(lengths::places[place]).arg(declaration);
                    // Counts the elements written, since the test allows height for each of them.
                    ++values;
                }
            }
            QTest::newRow(qPrintable(QStringLiteral("%1 in place %2").arg(QLatin1String(property)).arg(place)))
                << markup << values;
        }
    }
    for (const auto& attribute : lengths::attributes) {
        const QLatin1String element(attribute.element);
        QString markup;
        int values = 0;
        for (const char* extreme : lengths::extremes) {
            // The attributes are tried as a bare number and as a percentage.
            for (const char* unit : { "", "%" }) {
                // All three parts go into one arg() call, so the text put in for one is not
                // searched for the markers of the next.
                const QString set
                    = QStringLiteral("%1=\"%2%3\"")
                          .arg(QLatin1String(attribute.name), QLatin1String(extreme), QLatin1String(unit));
                // A table's attribute needs a cell to act on and a cell's attribute a table around
                // it. Other elements get two lines of text, so that a length acting between lines
                // shows as well.
                if (element == QLatin1String("table"))
                    markup += QStringLiteral("<table %1><tr><td>a</td></tr></table>").arg(set);
                else if (element == QLatin1String("td") || element == QLatin1String("th"))
                    markup += QStringLiteral("<table><tr><%1 %2>a</%1></tr></table>").arg(element, set);
                else
                    markup += QStringLiteral("<%1 %2>a<br>a</%1>").arg(element, set);
                ++values;
            }
        }
        QTest::newRow(qPrintable(element + QLatin1Char(' ') + QLatin1String(attribute.name))) << markup << values;
    }
}

void TestBoundedMarkup::everyLengthStaysWithinItsBound()
{
    QFETCH(QString, markup);
    QFETCH(int, values);
    // Made before the markup is set and alive until the end of the test, so it covers both reading
    // and laying out.
    vutest::CpuWatchdog watchdog("laying out extreme lengths", 20000);
    SafeTextDocument document;
    QVERIFY(document.setMarkup(markup));
    const QSizeF size = laidOut(&document);
    // The bound of one length and a little around it, for each value: far from where Qt's
    // layout stops.
    QVERIFY2(size.height() <= values * 2 * StyleLengths::MaxWidth, qPrintable(QString::number(size.height())));
    // The elements follow one another downwards, so their heights add up with the number of values
    // while their widths do not. The width is therefore held to a fixed limit.
    QVERIFY2(size.width() <= 2 * StyleLengths::MaxWidth + 5000, qPrintable(QString::number(size.width())));
}

void TestBoundedMarkup::lengthsAddUpWithinTheExtent_data()
{
    // Lengths each within their bound, many times over: their sum is what is bounded.
    QTest::addColumn<QString>("markup");
    // A pair holds a row's name and the piece of markup that the loop below repeats. A piece that
    // only works inside something else is completed there, after the repeating.
    const QList<QPair<const char*, QString>> rows {
        { "lines of the tallest line height", QStringLiteral("<p style=\"line-height:10000px\">a<br>a</p>") },
        { "lines ten times their font", QStringLiteral("<p style=\"line-height:100000%\">a<br>a<br>a</p>") },
        { "paragraphs' margins", QStringLiteral("<p style=\"margin-top:1e9px; margin-bottom:1e9px\">a</p>") },
        { "paragraphs' margins in em", QStringLiteral("<p style=\"margin:1e9em\">a</p>") },
        { "cells' paddings", QStringLiteral("<table><tr><td style=\"padding:1e9px\">a</td></tr></table>") },
        { "tables' spacing and padding",
          QStringLiteral("<table cellspacing=1e9 cellpadding=1e9 border=1e9><tr><td>a</td></tr></table>") },
        { "tables' heights", QStringLiteral("<table height=1e9><tr><td>a</td></tr></table>") },
        { "rows of one table", QStringLiteral("<tr><td style=\"padding-top:1e9px\">a</td></tr>") },
        { "the largest font", QStringLiteral("<p style=\"font-size:1e9pt\">a a a a</p>") },
        { "a style sheet's margins", QStringLiteral("<p class=m>a</p>") },
        { "lines squeezed by indents", QStringLiteral("<div style=\"margin-left:1e9px\">aaaa aaaa aaaa</div>") },
    };
    for (const auto& row : rows) {
        // Repeating comes first: wrapped or prefixed before it, the rows would end up in 3000
        // tables and the sheet would be written 3000 times.
        QString markup = row.second.repeated(3000);
        if (row.second.startsWith(QLatin1String("<tr>")))
            markup = QStringLiteral("<table>") + markup + QStringLiteral("</table>");
        // The length stands once in the sheet, while each paragraph of 16 characters only names
        // the class. This makes the most height from the least markup.
        if (row.second.contains(QLatin1String("class=m")))
            markup.prepend(QStringLiteral("<style>.m { margin: 1e9px }</style>"));
        QTest::newRow(row.first) << markup;
    }
}

// Checks the sum of the heights, which the bound on a single length does not limit: 3000 lengths,
// each within its bound, could still add up too far.
void TestBoundedMarkup::lengthsAddUpWithinTheExtent()
{
    QFETCH(QString, markup);
    vutest::CpuWatchdog watchdog("laying out extreme lengths many times over", 60000);
    SafeTextDocument document;
    QVERIFY(document.setMarkup(markup));
    const QSizeF size = laidOut(&document);
    // The allowed height is computed from the size of the markup as given.
    QVERIFY2(size.height() <= MarkupExtent::allowedHeight(markup.size()), qPrintable(QString::number(size.height())));
}

void TestBoundedMarkup::namesThatFormatsCompareStayFew_data()
{
    // Qt compares the text format of each named anchor and of each font family with every
    // other (their names hash alike): twenty thousand names in 430 KB, or families in 800 KB,
    // take it seconds, a million never end. A manual's hundreds of anchors and a document's
    // few families stay as they came; the text stays whatever is left out.
    QTest::addColumn<QString>("pattern"); // %1 the name's number; the text "named"
    // How many times the pattern is repeated, with %1 running from 0 to one less than this. Each
    // pattern holds the text "named" once, so this is also the number of words expected.
    QTest::addColumn<int>("names");
    QTest::addColumn<bool>("families"); // else anchor names
    QTest::newRow("a manual's anchors") << QStringLiteral("<h3><a name=\"sec%1\">named %1</a></h3><p>Text.</p>") << 400
                                        << false;
    QTest::newRow("anchors' names") << QStringLiteral("<a name=\"n%1\">named</a>") << 20000 << false;
    QTest::newRow("elements' ids") << QStringLiteral("<span id=\"n%1\">named</span>") << 20000 << false;
    QTest::newRow("named links") << QStringLiteral("<a name=\"n%1\" href=\"#n%1\">named</a>") << 20000 << false;
    // Few enough that all twelve must be kept.
    QTest::newRow("a document's families") << QStringLiteral("<p style=\"font-family:Face%1\">named</p>") << 12 << true;
    QTest::newRow("families in styles") << QStringLiteral("<span style=\"font-family:f%1\">named</span>") << 20000
                                        << true;
    QTest::newRow("families in shorthands")
        << QStringLiteral("<span style=\"font:12px f%1\">named</span>") << 20000 << true;
    QTest::newRow("faces of fonts") << QStringLiteral("<font face=\"f%1\">named</font>") << 20000 << true;
}

void TestBoundedMarkup::namesThatFormatsCompareStayFew()
{
    QFETCH(QString, pattern);
    QFETCH(int, names);
    QFETCH(bool, families);
    QString markup;
    for (int name = 0; name < names; ++name)
        markup += pattern.arg(name);
    vutest::CpuWatchdog watchdog("reading names", 60000);
    SafeTextDocument document;
    QVERIFY(document.setMarkup(markup));
    // A set, because one name may appear on several fragments and must count once.
    QSet<QString> kept;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            // A format has one family but may have several anchor names, so the family is put into
            // a list of one to share the loop.
            for (const QString& name : families ? QStringList { format.fontFamily() } : format.anchorNames()) {
                // Text without a family gives an empty name, which would otherwise count as one
                // more.
                if (!name.isEmpty())
                    kept.insert(name);
            }
        }
    }
    // Comparing n names with one another takes about n times n steps, so the number allowed is the
    // square root of the allowed work, rounded down. Work of 1000000, for instance, would allow
    // 1000 names. The work grows with the markup but never falls below the minimum. Families have
    // a fixed limit instead.
    const qint64 allowed = families
        ? BoundedStyle::MaxFontFamilies
        : qint64(std::sqrt(
            double(qMax(BoundedMarkup::MinAnchorWork, BoundedMarkup::AnchorWorkPerCharacter * qint64(markup.size())))));
    // Asks for an exact number and not just an upper limit. With 1000 allowed, 400 names must all
    // stay, and of 20000 exactly 1000 must.
    QCOMPARE(qint64(kept.size()), qMin<qint64>(names, allowed));
    // Leaving out a name must not take its text along.
    QCOMPARE(document.toPlainText().count(QLatin1String("named")), names);
}

// The class is declared in this source file, so the code moc generates for it has to be included
// below it.
VU_TEST_MAIN(TestBoundedMarkup)
#include "tst_boundedmarkup.moc"
