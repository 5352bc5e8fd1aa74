/*
 * Checks that text from a server shows its words, and where allowed its formatting, without
 * opening a file that the text names. Rows from the _data functions reach their tests through Qt
 * Test. A HostileMarkup object supplies the texts and the bait path they name, and tells through
 * baitOpened whether that bait was opened. The tests pass such text through ServerText or
 * SafeTextDocument, put the result into real labels, message boxes, tool tips and text boxes, and
 * ask about the bait only after these have been painted, since loading can wait until then.
 */
#include "base/BoundedMarkup.h"
#include "base/SafeTextDocument.h"
#include "base/ServerText.h"

#include "support/HostileMarkup.h"
#include "support/TestMain.h"

#include <QLabel>
#include <QMessageBox>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextCursor>
#include <QTextList>
#include <QTextTable>
#include <QTextEdit>
#include <QFont>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest>

using namespace vutest;

// Qt Test finds tests among the private slots and pairs a function with its rows by name: foo_data
// runs first, then foo once per row. Renaming one of a pair without the other leaves the test
// without its rows, and QFETCH then fails.
class TestServerText : public QObject
{
    Q_OBJECT
private slots:
    void forAutoTextShowsTheTextAsItCame_data();
    void forAutoTextShowsTheTextAsItCame();
    void plainLabelsShowTheTextAsItCame();
    void selfContainedMarkupKeepsTheFormatting();
    void selfContainedMarkupShowsAsTheMarkupDoes_data();
    void selfContainedMarkupShowsAsTheMarkupDoes();
    void selfContainedMarkupLoadsNothing_data();
    void selfContainedMarkupLoadsNothing();
    void documentLoadsNothingInATextBox();
    void markupLoadsNothingWhereverItShows_data();
    void markupLoadsNothingWhereverItShows();
    void markupPastTheBoundIsPlainText();
    void containMarkupCoversLabelsAndTips();
};

void TestServerText::forAutoTextShowsTheTextAsItCame_data()
{
    // A text, or the name of a hostile one.
    QTest::addColumn<QString>("text");
    // The row carries a name instead of the text because the text names a bait that belongs to one
    // HostileMarkup object. The test makes that object itself, so the bait it watches is the one
    // the text points to.
    QTest::addColumn<QString>("hostile");
    // True where forAutoText must return its input as it was, since a widget that guesses would
    // already take it for plain text. False where it must return something different that still
    // shows as the input.
    QTest::addColumn<bool>("unchanged");
    QTest::newRow("ordinary words") << QStringLiteral("Students > Records") << QString() << true;
    QTest::newRow("an ampersand entity alone is not taken for markup")
        << QStringLiteral("x &amp; y") << QString() << true;
    QTest::newRow("empty") << QString() << QString() << true;
    // Qt's guess reacts to an escaped "<" as well as to a real tag. Given raw, this text would
    // show as "<b>"; it has to show as the eleven characters that came.
    QTest::newRow("an escaped tag is taken for markup") << QStringLiteral("&lt;b&gt;") << QString() << false;
    // HTML folds runs of blanks and line breaks into one blank, so text that is turned into markup
    // has to protect its white space. Two blanks, the line breaks and the tab must each survive
    // here.
    QTest::newRow("blanks, tabs and line breaks after a tag")
        << QStringLiteral("<i>  two  blanks\n\ttab\nend</i>") << QString() << false;
    for (const QString& name : HostileMarkup::names())
        QTest::newRow(qPrintable(name)) << QString() << name << false;
}

void TestServerText::forAutoTextShowsTheTextAsItCame()
{
    QFETCH(QString, text);
    QFETCH(QString, hostile);
    QFETCH(bool, unchanged);
    HostileMarkup markup;
    // Without a working bait, the closing check that nothing was opened would prove nothing, so
    // the test stops here.
    QVERIFY(markup.isReady());
    if (!hostile.isEmpty())
        text = markup.text(hostile);

    const QString given = ServerText::forAutoText(text);
    // Checks both directions: a row marked true fails if the text is altered needlessly, a row
    // marked false fails if it is passed on as it came.
    QCOMPARE(given == text, unchanged);
    QCOMPARE(shownText(given), text);

    // In the widgets that guess: a label, a message box and a tool tip.
    QWidget window;
    // The layout hands the label to the window as its child, so the window on the stack frees
    // both, even when a failed check returns early.
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(given);
    layout->addWidget(label);
    QCOMPARE(shownText(label), text);
    QVERIFY(paintAndAnswer(&window));

    QMessageBox box(QMessageBox::Information, QStringLiteral("Title"), given, QMessageBox::Ok);
    box.setInformativeText(given);
    // An empty informative text leaves its label out.
    QCOMPARE(shownBoxText(&box), text.isEmpty() ? text : text + QLatin1Char('\n') + text);
    QVERIFY(paintAndAnswer(&box));
    box.hide();

    // Qt treats an empty tool tip text as a request to hide the tip, so for the empty row there is
    // nothing to compare.
    if (!text.isEmpty())
        QCOMPARE(showToolTip(&window, given), text);
    QVERIFY(!markup.baitOpened());
}

void TestServerText::plainLabelsShowTheTextAsItCame()
{
    HostileMarkup markup;
    QVERIFY(markup.isReady());
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* reused = new QLabel;
    // Starts as rich text to show that setPlain changes the format too. Setting the text alone
    // would leave the label reading it as markup from the first round on.
    reused->setTextFormat(Qt::RichText);
    layout->addWidget(reused);
    for (const QString& name : HostileMarkup::names()) {
        const QString text = markup.text(name);
        ServerText::setPlain(reused, text);
        QLabel* made = ServerText::newPlainLabel(text, &window);
        // Labels from earlier rounds stay in the window, so later paints cover them again. The
        // reused label holds only the text of the current round.
        layout->addWidget(made);
        for (QLabel* label : { reused, made }) {
            QCOMPARE(label->textFormat(), Qt::PlainText);
            // A plain label stores the text unescaped. Escaping it as well would show entities
            // such as "&lt;" to the user.
            QCOMPARE(label->text(), text);
        }
        QVERIFY(paintAndAnswer(&window));
    }
    QVERIFY(!markup.baitOpened());

    // The client's own markup around a server word: the word shows as it came.
    QLabel identity(QStringLiteral("<b>%1</b>").arg(ServerText::escaped(markup.text(QStringLiteral("image")))));
    identity.setTextFormat(Qt::RichText);
    QCOMPARE(shownText(&identity), markup.text(QStringLiteral("image")));
    QVERIFY(paintAndAnswer(&identity));
    QVERIFY(!markup.baitOpened());
}

void TestServerText::selfContainedMarkupKeepsTheFormatting()
{
    // The words are given distinct formats so that each can be looked up by its own text below.
    const QString kept = ServerText::selfContainedMarkup(
        QStringLiteral("<p>Name <b>bold</b> <i>slanted</i> <span style=\"color:#ff0000\">red</span></p>"));
    // A stock QTextDocument reads the result, so the formatting has to be in the returned string
    // and cannot come from SafeTextDocument.
    QTextDocument document;
    document.setHtml(kept);
    QCOMPARE(document.toPlainText(), QStringLiteral("Name bold slanted red"));
    // Fragments break where the format changes, so "Name " is one and "bold" the next; trimming
    // makes the words usable as keys. The blanks between words share the empty key, which is not
    // looked up. A missing word gives a default format, which fails the bold, italic and red
    // checks.
    QHash<QString, QTextCharFormat> formats;
    for (QTextBlock::iterator it = document.begin().begin(); !it.atEnd(); ++it)
        formats.insert(it.fragment().text().trimmed(), it.fragment().charFormat());
    QCOMPARE(formats.value(QStringLiteral("bold")).fontWeight(), int(QFont::Bold));
    QVERIFY(formats.value(QStringLiteral("slanted")).fontItalic());
    QCOMPARE(formats.value(QStringLiteral("red")).foreground().color(), QColor(Qt::red));
    // Bold must end with its own element and not spill onto the words around it.
    QCOMPARE(formats.value(QStringLiteral("Name")).fontWeight(), int(QFont::Normal));
}

namespace {

// What a document shows, block by block: the text, the paragraph's alignment, indent and
// list, and each piece of text with the character formats a label shows.
QStringList shownFormats(const QTextDocument& document)
{
    // Flattening the document into lines lets two documents be compared with one QCOMPARE, which
    // names the first line that differs. Walking by block also reaches the paragraphs inside table
    // cells.
    QStringList shown;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        // A centred paragraph gives "align=4". The list value 0 means no list, as Qt's real list
        // styles are negative numbers. The cell value tells only whether the block is in a table,
        // so nesting depth, borders and widths are not compared.
        shown << QStringLiteral("block align=%1 indent=%2 margins=%3,%4 list=%5 cell=%6")
                     .arg(int(format.alignment() & Qt::AlignHorizontal_Mask))
                     .arg(format.indent())
                     .arg(format.topMargin())
                     .arg(format.leftMargin())
                     .arg(block.textList() ? block.textList()->format().style() : 0)
                     .arg(QTextCursor(block).currentTable() ? 1 : 0);
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat chars = it.fragment().charFormat();
            // The colour is written with its alpha, as "#aarrggbb". The default form of name()
            // drops alpha, and the rows with rgba colours would then pass whatever became of it.
            shown << QStringLiteral("  '%1' weight=%2 italic=%3 underline=%4 strike=%5 colour=%6 size=%7 family=%8 "
                                    "valign=%9")
                         .arg(it.fragment().text())
                         .arg(chars.fontWeight())
                         .arg(chars.fontItalic())
                         .arg(chars.fontUnderline())
                         .arg(chars.fontStrikeOut())
                         .arg(chars.foreground().color().name(QColor::HexArgb))
                         .arg(chars.fontPointSize())
                         .arg(chars.fontFamily())
                         .arg(int(chars.verticalAlignment()));
        }
    }
    return shown;
}

} // namespace

void TestServerText::selfContainedMarkupShowsAsTheMarkupDoes_data()
{
    QTest::addColumn<QString>("markup");
    // A row holds markup that must keep its look. Being compared with what setMarkup makes of it,
    // the row needs no list of expected formats.
    QTest::newRow("character formats")
        << "<p>a <b>b</b> <i>c</i> <u>d</u> <s>e</s> <span style=\"color:#102030\">f</span> "
           "<span style=\"color:rgba(1,2,3,0.5)\">g</span> <span style=\"font-size:15pt\">h</span> "
           "<span style=\"font-family:'Deja Vu_Sans-2.0'\">i</span> <sup>j</sup><sub>k</sub> "
           "<span style=\"font-weight:300\">l</span></p>";
    QTest::newRow("paragraphs") << "<p align=\"center\">a</p><p style=\"margin-left:20px; -qt-block-indent:2\">b</p>"
                                   "<p align=\"right\" style=\"margin-top:0px\">c</p><p></p><p>d</p><h1>e</h1>";
    QTest::newRow("line breaks and blanks") << "<p>a<br/>b&nbsp;&nbsp;c</p><pre>d   e\n  f</pre>";
    QTest::newRow("lists") << "<ul><li>a</li><li>b<ol><li>c</li></ol></li></ul><ol type=\"i\"><li>d</li></ol>"
                              "<ul type=\"square\"><li>e</li></ul>";
    QTest::newRow("tables") << "<table border=\"1\" width=\"50%\"><tr><td colspan=\"2\">a</td></tr>"
                               "<tr><td><b>b</b></td><td><table><tr><td>c</td></tr></table></td></tr></table><p>d</p>";
    QTest::newRow("markup characters as text") << "<p>&lt;img src=&quot;x&quot;&gt; &amp; 'q'</p>";
    QString alphas;
    // Both ends count, giving 101 spans. Dividing by 100.0 keeps the fraction: level 7 becomes
    // "rgba(10,20,30,0.07)" around the text "7". Alpha is compared in 8 bits after being written
    // out and read again, so a level that rounds differently on the way back shows as a differing
    // line.
    for (int level = 0; level <= 100; ++level)
        alphas += QStringLiteral("<span style=\"color:rgba(10,20,30,%1)\">%2</span> ").arg(level / 100.0).arg(level);
    QTest::newRow("every level of alpha") << QStringLiteral("<p>%1</p>").arg(alphas);
}

void TestServerText::selfContainedMarkupShowsAsTheMarkupDoes()
{
    QFETCH(QString, markup);
    SafeTextDocument direct;
    // The markup has to be accepted as markup. If it were refused, the comparison below would be
    // between two documents that had lost their formats.
    QVERIFY(direct.setMarkup(markup));
    QTextDocument again;
    // The direct document and the one read back from the string must agree. Whatever setMarkup
    // itself leaves out is missing on both sides and does not fail this test.
    again.setHtml(ServerText::selfContainedMarkup(markup));
    QCOMPARE(shownFormats(again), shownFormats(direct));
}

void TestServerText::selfContainedMarkupLoadsNothing_data()
{
    // Each construct names the bait; "%1" stands for its path.
    QTest::addColumn<QString>("construct");
    QTest::newRow("image") << QStringLiteral("<p>x<img src=\"%1\" width=\"9\" height=\"9\"></p>");
    QTest::newRow("image as a file address") << QStringLiteral("<img src=\"file://%1\">x");
    QTest::newRow("linked style sheet") << QStringLiteral(
        "<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"%1\"></head>"
        "<body>x</body></html>");
    QTest::newRow("imported style sheet") << QStringLiteral("<html><head><style>@import url(%1);</style></head>"
                                                            "<body>x</body></html>");
    QTest::newRow("body background") << QStringLiteral("<body background=\"%1\">x</body>");
    QTest::newRow("table background") << QStringLiteral("<table background=\"%1\"><tr><td>x</td></tr></table>");
    QTest::newRow("cell background") << QStringLiteral("<table><tr><td background=\"%1\">x</td></tr></table>");
    QTest::newRow("paragraph background image") << QStringLiteral("<p style=\"background-image:url(%1)\">x</p>");
    QTest::newRow("span background image") << QStringLiteral("<span style=\"background-image:url(%1)\">x</span>");
}

void TestServerText::selfContainedMarkupLoadsNothing()
{
    QFETCH(QString, construct);
    HostileMarkup markup;
    QVERIFY(markup.isReady());
    const QString hostile = construct.arg(markup.baitPath());

    // The construct is one that Qt follows: a label given it raw opens the bait.
    {
        // This control shows that the bait works for the construct, so that silence later on means
        // something. The label lives in its own block and is gone before the contained markup is
        // tried, so it cannot open the bait again.
        QLabel raw(hostile);
        raw.show();
        raw.grab();
        QVERIFY2(markup.baitOpened(), "a label given this markup loads nothing by itself");
    }

    const QString contained = ServerText::selfContainedMarkup(hostile);
    // The same object has just reported an opening, so this relies on baitOpened answering for the
    // time since it was last asked. If the answer stuck at true, the test would fail here.
    QVERIFY(markup.baitOpened() == false);
    // A stricter check than not loading: the address must be gone from the string. It works only
    // while the bait's path contains "bait".
    QVERIFY2(!contained.contains(QStringLiteral("bait")), qPrintable(contained));
    // An image stands in a document's text as one object replacement character. It may remain as
    // an empty place, so it is removed first: "x" followed by that character counts as "x". Rich
    // text is named outright so that the result does not depend on a guess.
    QCOMPARE(shownText(contained, Qt::RichText).remove(QChar::ObjectReplacementCharacter).trimmed(),
             QStringLiteral("x"));

    QLabel label(contained);
    QVERIFY(paintAndAnswer(&label));
    // A null answer is taken to mean that no tip came up, in which case the bait check below would
    // say nothing about tips.
    QVERIFY(!showToolTip(&label, contained).isNull());
    QVERIFY(!markup.baitOpened());
}

void TestServerText::documentLoadsNothingInATextBox()
{
    HostileMarkup markup;
    QVERIFY(markup.isReady());
    const QString bait = markup.baitPath();
    QTextEdit box;
    // The box is the document's parent and frees it, as setDocument does not take over a document
    // that belongs to something else. It must be installed before setHtml, which fills whichever
    // document the box holds at the time.
    auto* document = new SafeTextDocument(&box);
    box.setDocument(document);
    // Even markup set the ordinary way, past setMarkup's clean-up, loads nothing.
    box.setHtml(QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"%1\"></head><body>"
                               "<p style=\"background-image:url(%1)\">a<img src=\"%1\" width=\"20\" height=\"20\">"
                               "<img src=\"/dev/zero\"></p></body></html>")
                    .arg(bait));
    // The markup also names /dev/zero, which has no end. Reading that would not touch the bait but
    // would keep the test from finishing.
    QVERIFY(paintAndAnswer(&box));
    QVERIFY(!markup.baitOpened());

    QVERIFY(
        document->setMarkup(QStringLiteral("<p><a href=\"file:///etc/passwd\">b</a><img src=\"%1\"></p>").arg(bait)));
    QVERIFY(paintAndAnswer(&box));
    QVERIFY(!markup.baitOpened());
    // An exact match: setMarkup takes the image out altogether, without leaving a replacement
    // character after the "b".
    QCOMPARE(document->toPlainText(), QStringLiteral("b"));
    // The link keeps its look and names the document itself, nothing outside.
    const QTextCharFormat link = document->begin().begin().fragment().charFormat();
    QVERIFY(link.anchorHref().isEmpty() || link.anchorHref() == QLatin1String("#"));
}

void TestServerText::markupLoadsNothingWhereverItShows_data()
{
    // Each construct holds the word "x" and names the bait as "%1", the pipe as "%2", or
    // as "%3" a picture in a data address that names the bait.
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("construct");
    const QList<QPair<const char*, const char*>> constructs {
        { "Markdown image of the bait", "![x](<%1>) y" },
        { "Markdown image of the pipe", "![x](<%2>) y" },
        // The family holds both quote marks: written back between quotes, it ends early
        // and what follows is a style of its own.
        { "font family carrying a background image of the bait out",
          "<p><font face=\"a'&quot;;background-image:url(%1);b:&quot;\">x</font></p>" },
        { "font family carrying a background image of the pipe out",
          "<p><font face=\"a'&quot;;background-image:url(%2);b:&quot;\">x</font></p>" },
        { "file address in a style", "<p style=\"background-image:url(file://%1)\">x</p>" },
        { "data address in a style", "<p style=\"background-image:url(data:image/svg+xml;base64,%3)\">x</p>" },
        { "list image", "<ul style=\"list-style-image:url(%1)\"><li>x</li></ul>" },
    };
    // Each of the 4 places is paired with each of the 7 constructs, giving 28 rows. Some pairs
    // cross formats on purpose, such as Markdown in a rich text label, where it is only words.
    for (const char* site : { "form label in Markdown", "label", "tool tip", "text box" }) {
        for (const auto& construct : constructs) {
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(site), QLatin1String(construct.first))))
                << QString::fromLatin1(site) << QString::fromLatin1(construct.second);
        }
    }
}

void TestServerText::markupLoadsNothingWhereverItShows()
{
    QFETCH(QString, site);
    QFETCH(QString, construct);
    HostileMarkup markup;
    QVERIFY(markup.isReady());
    // Loading this picture would be harmless in itself, as it travels inside the markup. It would
    // open the bait only if its own image reference were followed in turn.
    const QByteArray picture = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                              "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"9\" height=\"9\">"
                                              "<image xlink:href=\"%1\" width=\"9\" height=\"9\"/></svg>")
                                   .arg(markup.baitPath())
                                   .toUtf8();
    QString hostile = construct;
    // Replaced by hand because arg() fills the lowest marker present. For "![x](<%2>) y", arg()
    // with the bait's path would put it where the pipe belongs.
    hostile.replace(QStringLiteral("%1"), markup.baitPath())
        .replace(QStringLiteral("%2"), markup.pipePath())
        .replace(QStringLiteral("%3"), QString::fromLatin1(picture.toBase64()));

    QWidget root;
    auto* layout = new QVBoxLayout(&root);
    QString shown;
    if (site == QLatin1String("text box")) {
        // As a form's text box: its document loads nothing, and it is given the markup as
        // the description sets it.
        auto* box = new QTextEdit;
        // In this branch containMarkup is not called, so the document alone has to keep the box
        // from loading.
        box->setDocument(new SafeTextDocument(box));
        box->setHtml(hostile);
        layout->addWidget(box);
        QVERIFY(paintAndAnswer(&root));
        shown = box->toPlainText();
    } else if (site == QLatin1String("tool tip")) {
        auto* label = new QLabel(QStringLiteral("tip"));
        // The tip is set before containMarkup runs, because that call rewrites the tips it finds
        // at the time. The tip shown below is read back from the label, not taken from the
        // construct.
        label->setToolTip(hostile);
        layout->addWidget(label);
        ServerText::containMarkup(&root);
        QVERIFY(paintAndAnswer(&root));
        shown = showToolTip(label, label->toolTip());
    } else {
        auto* label = new QLabel(hostile);
        label->setTextFormat(site == QLatin1String("label") ? Qt::RichText : Qt::MarkdownText);
        layout->addWidget(label);
        // The label must already be in the layout, which makes it a child of root, and must have
        // its format set. A label added or switched to Markdown afterwards would be left as it is.
        ServerText::containMarkup(&root);
        QVERIFY(paintAndAnswer(&root));
        QVERIFY(!markup.baitOpened());
        if (site != QLatin1String("label")) {
            // Markdown is no format of server text: the label shows its words as they came.
            QCOMPARE(label->textFormat(), Qt::PlainText);
            QCOMPARE(label->text(), hostile);
        }
        shown = shownText(label);
    }
    QVERIFY(!markup.baitOpened());
    // Guards against passing by showing nothing: the word has to survive in each place.
    QVERIFY2(shown.contains(QLatin1Char('x')), qPrintable(shown));
}

void TestServerText::markupPastTheBoundIsPlainText()
{
    // One element whose attribute fills the markup: the length is at the bound, not the
    // number of elements nor of lines, which cost time and height of their own.
    const QString head = QStringLiteral("<b title=\"");
    const QString tail = QStringLiteral("\">x</b> ");
    const QString atBound
        = head + QString(BoundedMarkup::MaxMarkupLength - head.size() - tail.size(), QLatin1Char('z')) + tail;
    // The head is 10 characters and the tail 8, so the filler is the bound less 18 and the total
    // is exactly the bound, the longest markup still accepted.
    QCOMPARE(atBound.size(), BoundedMarkup::MaxMarkupLength);
    SafeTextDocument document;
    QVERIFY(document.setMarkup(atBound));
    QTextDocument stock;
    stock.setHtml(atBound);
    // Compared with a stock document so that the test need not settle what Qt does with the blank
    // after the last tag.
    QCOMPARE(document.toPlainText(), stock.toPlainText());
    // Bold proves that the tag was read as markup. Stripping the tags would give the same words.
    QCOMPARE(document.begin().begin().fragment().charFormat().fontWeight(), int(QFont::Bold));

    // Past the bound, the text without its tags.
    const QString past = atBound + QLatin1Char('y');
    const QString shown = QStringLiteral("x y");
    // One character more and setMarkup returns false, yet it still fills the document: the tags
    // go, and "x", the tail's blank and "y" remain.
    QVERIFY(!document.setMarkup(past));
    QCOMPARE(document.toPlainText(), shown);
    QCOMPARE(shownText(ServerText::selfContainedMarkup(past)), shown);

    QWidget root;
    auto* label = new QLabel(past, &root);
    ServerText::containMarkup(&root);
    // Here containMarkup removes the tags and switches the format as well. Left to guess, the
    // label could take a remaining "<" for markup.
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), shown);
}

void TestServerText::containMarkupCoversLabelsAndTips()
{
    HostileMarkup markup;
    QVERIFY(markup.isReady());
    const QString image = QStringLiteral("<b>x</b><img src=\"%1\">").arg(markup.baitPath());
    QWidget root;
    // The root is no label, but it has a tip of its own, so containMarkup must treat the widget it
    // is given as well as those below it.
    root.setToolTip(image);
    auto* layout = new QVBoxLayout(&root);
    auto* guessing = new QLabel(image);
    auto* rich = new QLabel(QStringLiteral("plain looking <img src=\"%1\">").arg(markup.baitPath()));
    rich->setTextFormat(Qt::RichText);
    rich->setToolTip(image);
    auto* plain = new QLabel(image);
    plain->setTextFormat(Qt::PlainText);
    // A plain format covers only the label's text. Its help text is still open to guessing, so it
    // has to be contained even though the text is left alone.
    plain->setWhatsThis(image);
    auto* words = new QLabel(QStringLiteral("Name:"));
    for (QLabel* label : { guessing, rich, plain, words })
        layout->addWidget(label);

    ServerText::containMarkup(&root);
    QVERIFY(paintAndAnswer(&root));
    // The cast gives both pointers one type, which the braced list needs for its own type to be
    // deduced.
    for (QWidget* widget : { &root, static_cast<QWidget*>(rich) })
        QVERIFY(!showToolTip(widget, widget->toolTip()).isNull());
    QVERIFY(!markup.baitOpened());

    // Markup keeps its formatting; a plain label and plain words stay as they were.
    QVERIFY(Qt::mightBeRichText(guessing->text()));
    QCOMPARE(shownText(guessing).remove(QChar::ObjectReplacementCharacter), QStringLiteral("x"));
    // The label still guesses its format, so the result has to look like markup to Qt, or its tags
    // would show as words.
    QVERIFY(guessing->text().contains(QStringLiteral("<b>")));
    QCOMPARE(shownText(rich).trimmed(), QStringLiteral("plain looking"));
    QCOMPARE(plain->text(), image);
    QCOMPARE(words->text(), QStringLiteral("Name:"));
    // The help text is not shown in this test, so reading the strings is what covers it.
    for (const QString& tip : { root.toolTip(), rich->toolTip(), plain->whatsThis() })
        QVERIFY2(!tip.contains(QStringLiteral("bait")), qPrintable(tip));
    QCOMPARE(shownText(root.toolTip()).remove(QChar::ObjectReplacementCharacter), QStringLiteral("x"));
}

// The class with Q_OBJECT is defined in this source and not in a header, so its moc output has to
// be included here, after the class.
VU_TEST_MAIN(TestServerText)
#include "tst_servertext.moc"
