#include "base/ContainedTextEdit.h"
#include "base/LayoutRuns.h"
#include "base/MessageBoxTexts.h"
#include "base/ServerText.h"
#include "classic/OverlayBlobEdit.h"
#include "classic/OverlayIdSec.h"
#include "classic/VuUiLoader.h"
#include "files/FileViewer.h"

#include "files/ViewerFixtures.h"
#include "support/CpuWatchdog.h"
#include "support/TestMain.h"
#include "support/ThreadCpuTimer.h"
#include "support/TwinCost.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest>

namespace {

const QSize kShownSize(480, 360);

// A run of one kind, n characters long, as plain text and as markup that shows the same
// characters.
struct Run
{
    QString text;
    QString markup;
};

Run oneWord(int n)
{
    const QString word = QStringLiteral("abcdefghij").repeated(n / 10 + 1).left(n);
    return { word, word };
}

// Words that markup keeps from wrapping (Qt reads their blanks as no-break spaces).
Run wordsKeptTogether(int n)
{
    const QString words = QStringLiteral("word ").repeated(n / 5 + 1).left(n);
    return { QString(words).replace(QLatin1Char(' '), QChar(QChar::Nbsp)),
             QStringLiteral("<nobr>") + words + QStringLiteral("</nobr>") };
}

// Marks on one letter, as a form description or markup writes them: character references.
Run combiningMarks(int n)
{
    return { QLatin1Char('a') + QString(n - 1, QChar(0x0301)),
             QLatin1Char('a') + QStringLiteral("&#769;").repeated(n - 1) };
}

// Right-to-left overrides each ended at once: levels with nothing in them.
Run emptyEmbeddings(int n)
{
    return { QString(QString(QChar(0x202e)) + QChar(0x202c)).repeated(n / 2),
             QStringLiteral("&#8238;&#8236;").repeated(n / 2) };
}

Run asReferences(const QString& text);

// One Thai letter over and over: a run in which Qt's dictionary finds no word.
Run thaiLetters(int n)
{
    return asReferences(QString(n, QChar(0x0e01)));
}

// Marks on a Thai letter, each of which Qt takes as a letter of its own.
Run thaiMarks(int n)
{
    return asReferences(QChar(0x0e01) + QString(n - 1, QChar(0x0e48)));
}

// Thai letters among Latin ones, one word: its dictionary takes away the place to break
// before a Thai letter that follows a Latin one.
Run thaiAmongLatin(int n)
{
    return asReferences((QString(QChar(0x0e01)) + QLatin1Char('a')).repeated(n / 2));
}

// Thai letters each after a quotation mark, which takes the script before it.
Run thaiAfterQuotes(int n)
{
    return asReferences((QString(QLatin1Char('"')) + QChar(0x0e01)).repeated(n / 2));
}

// Lines of Thai, 200 letters each, in one paragraph.
Run thaiLines(int n)
{
    return asReferences((QString(200, QChar(0x0e01)) + QChar(QChar::LineSeparator)).repeated(n / 201));
}

// Marks on one letter with a joiner between each two, which the shaper keeps in the cluster,
// or a character kept invisible should it be assigned.
Run marksWithJoiners(int n, QChar between = QChar(0x200c))
{
    return asReferences(QLatin1Char('a') + (QString(QChar(0x0301)) + between).repeated(n / 2));
}

// Marks on one Devanagari letter: Qt's layout breaks between them.
Run devanagariMarks(int n)
{
    return asReferences(QChar(0x0915) + QString(n - 1, QChar(0x0947)));
}

// Korean without a blank, in syllables or in the jamo that make them up.
Run hangulSyllables(int n)
{
    return asReferences(QStringLiteral("\ud55c\uad6d\uc5b4").repeated(n / 3 + 1).left(n));
}

Run hangulJamo(int n)
{
    return asReferences(QStringLiteral("\u1100\u1161\u11a8").repeated(n / 3 + 1).left(n));
}

Run asReferences(const QString& text)
{
    QString markup;
    markup.reserve(7 * text.size());
    for (const QChar c : text)
        markup += QStringLiteral("&#%1;").arg(c.unicode());
    return { text, markup };
}

// Ordinary text of n characters: words and sentences; in its markup each character written
// as a reference, as the marks and embeddings are, when asked.
Run ordinaryText(int n, bool references = false)
{
    const QString words = QStringLiteral("The quick brown fox jumps over the lazy dog, and then some more words. ")
                              .repeated(n / 70 + 1)
                              .left(n);
    return references ? asReferences(words) : Run { words, words };
}

// Ordinary text whose letters carry marks, one or two each, as separate characters.
Run ordinaryAccentedText(int n)
{
    const QString words
        = QStringLiteral("Ti\u1ebfng Vi\u1ec7t vi\u1ebft c\u00f3 d\u1ea5u, r\u1ea5t nhi\u1ec1u d\u1ea5u ch\u1ed3ng. ")
              .normalized(QString::NormalizationForm_D);
    return asReferences(words.repeated(n / words.size() + 1).left(n));
}

// The rest of a text box's layout, which it does in steps while the event loop idles.
void layOutWhole(QTextEdit* edit)
{
    edit->setFixedSize(kShownSize);
    edit->document()->documentLayout()->documentSize();
    edit->grab();
}

// The longest runs that a layout takes as one, in what a road shows: marks in a row shaped
// together (in one format), directional embeddings with nothing in their levels, Thai (which
// Qt's dictionary is given a run at a time), and (where lines break inside a word) text
// between two places where a line may break (Qt's layout takes Hangul as it takes the letters
// of an alphabet, and breaks Korean at blanks only). Each
// costs the layout the square of its length; counted from the text shown, which load does
// not move.
struct LongestRuns
{
    int marks = 0;
    int embeddings = 0;
    int thai = 0;
    int word = 0;
    int characters = 0;

    int longest() const { return qMax(qMax(marks, thai), qMax(embeddings, word)); }

    // A text, its formats starting at formatStarts.
    void measure(const QString& text, const QVector<int>& formatStarts, bool wordsBreak)
    {
        characters += text.size();
        int inRow = 0;
        int embeddingsInRow = 0;
        int thaiInRow = 0;
        for (int i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            thaiInRow = c.script() == QChar::Script_Thai ? thaiInRow + 1 : 0;
            thai = qMax(thai, thaiInRow);
            const bool mark = c.category() == QChar::Mark_NonSpacing || c.category() == QChar::Mark_Enclosing
                || c.category() == QChar::Mark_SpacingCombining;
            // The shaper takes format characters (joiners, soft hyphens) among marks into
            // their cluster, and those Unicode keeps invisible should they be assigned.
            const bool invisible = c.category() == QChar::Other_Format
                || (c.unicode() >= 0x2060 && c.unicode() <= 0x206f) || (c.unicode() >= 0xfff0 && c.unicode() <= 0xfff8);
            const bool format = invisible && c.direction() != QChar::DirLRE && c.direction() != QChar::DirRLE
                && c.direction() != QChar::DirLRO && c.direction() != QChar::DirRLO && c.direction() != QChar::DirPDF;
            if (!(format && inRow > 0 && !formatStarts.contains(i)))
                inRow = mark && !formatStarts.contains(i) ? inRow + 1 : (mark ? 1 : 0);
            marks = qMax(marks, inRow);
            switch (c.direction()) {
            case QChar::DirLRE:
            case QChar::DirRLE:
            case QChar::DirLRO:
            case QChar::DirRLO:
            case QChar::DirPDF:
                embeddings = qMax(embeddings, ++embeddingsInRow);
                break;
            case QChar::DirBN:
                break;
            default:
                embeddingsInRow = 0;
            }
        }
        if (!wordsBreak)
            return;
        // Qt's Thai dictionary decides the places to break in a run of Thai, with the
        // characters of no script of their own after it (they take the script before them)
        // and the marks on its letters, but at blanks (where lines break anyway).
        int script = QChar::Script_Common;
        int thaiRun = 0;
        for (const QChar c : text) {
            const bool mark = c.category() == QChar::Mark_NonSpacing || c.category() == QChar::Mark_Enclosing
                || c.category() == QChar::Mark_SpacingCombining;
            if (c.script() > QChar::Script_Common && !mark)
                script = c.script();
            thaiRun = script == QChar::Script_Thai && !(c.isSpace() && c != QChar::LineSeparator) ? thaiRun + 1 : 0;
            word = qMax(word, thaiRun);
        }
        // In characters: the layout may break inside what the boundary finder takes as one
        // letter (marks in Indic scripts), and looks for the run's end over each of them.
        QString asLaidOut = text;
        for (QChar& c : asLaidOut) {
            if (c.script() == QChar::Script_Hangul)
                c = QLatin1Char('a');
        }
        QTextBoundaryFinder places(QTextBoundaryFinder::Line, asLaidOut);
        int previous = 0;
        for (int place = places.toNextBoundary(); place >= 0; place = places.toNextBoundary()) {
            word = qMax(word, place - previous);
            previous = place;
        }
    }

    void measure(const QTextDocument& document)
    {
        const bool wordsBreak = document.defaultTextOption().wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            QVector<int> starts;
            for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
                starts.append(it.fragment().position() - block.position());
            measure(block.text(), starts, wordsBreak);
        }
    }

    // Every text a widget and those inside it show: their documents (but those of widgets
    // hidden), and the text of a label that draws it without one (plain text), whose lines
    // break at words only.
    void measure(const QWidget* top)
    {
        for (const QTextDocument* document : top->findChildren<QTextDocument*>()) {
            const QObject* holder = document->parent();
            while (holder && !holder->isWidgetType())
                holder = holder->parent();
            const auto* widget = static_cast<const QWidget*>(holder);
            if (!widget || widget == top || widget->isVisibleTo(top))
                measure(*document);
        }
        QList<const QLabel*> labels;
        for (const QLabel* label : top->findChildren<QLabel*>())
            labels.append(label);
        if (const auto* label = qobject_cast<const QLabel*>(top))
            labels.append(label);
        for (const QLabel* label : labels) {
            if (!label->findChild<QTextDocument*>())
                measure(label->text(), {}, false);
        }
    }
};

// Shows a run the way a road of the client shows the server's text, laid out whole and
// painted; the longest runs of what it showed.
LongestRuns throughRoad(const QString& road, const Run& run)
{
    LongestRuns runs;
    if (road == QLatin1String("text viewer")) {
        FileViewer viewer(run.text);
        layOutWhole(viewer.findChild<QTextEdit*>(QStringLiteral("textEdit")));
        runs.measure(&viewer);
    } else if (road == QLatin1String("text viewer, markup")) {
        FileViewer viewer(QLatin1String("<p>") + run.markup + QLatin1String("</p>"));
        layOutWhole(viewer.findChild<QTextEdit*>(QStringLiteral("textEdit")));
        runs.measure(&viewer);
    } else if (road == QLatin1String("text box")) {
        // As a form description's text box: made by the form loader, given its "html" (or
        // its "plainText", below).
        QWidget root;
        VuUiLoader loader;
        auto* box = qobject_cast<QTextEdit*>(loader.createWidget(QStringLiteral("QTextEdit"), &root));
        box->setProperty("html", QString(QLatin1String("<p>") + run.markup + QLatin1String("</p>")));
        layOutWhole(box);
        runs.measure(&root);
    } else if (road == QLatin1String("text box, plain text")) {
        QWidget root;
        VuUiLoader loader;
        auto* box = qobject_cast<QTextEdit*>(loader.createWidget(QStringLiteral("QTextEdit"), &root));
        box->setProperty("plainText", run.text);
        layOutWhole(box);
        runs.measure(&root);
    } else if (road == QLatin1String("message box details")) {
        // The server's words in a box, the whole text in its details, shown.
        QMessageBox box;
        MessageBoxTexts::set(&box, run.text);
        box.show();
        for (QAbstractButton* button : box.buttons()) {
            if (box.buttonRole(button) == QMessageBox::ActionRole)
                button->click();
        }
        for (QTextEdit* details : box.findChildren<QTextEdit*>()) {
            if (details->isVisible())
                details->document()->documentLayout()->documentSize();
        }
        box.grab();
        runs.measure(&box);
    } else if (road == QLatin1String("text blob")) {
        // A classic page's text blob, open for editing.
        QWidget page;
        page.resize(900, 700);
        auto* editor = new OverlayBlobEdit(run.text, false, QPoint(), &page);
        editor->resize(page.size());
        page.grab();
        runs.measure(&page);
    } else if (road.startsWith(QLatin1String("form label"))) {
        // As on a form's page: in a layout, which asks the label its height for its width.
        QWidget root;
        const bool plain = road.endsWith(QLatin1String("plain text"));
        QString markup = QLatin1String("<p>") + run.markup + QLatin1String("</p>");
        if (road.endsWith(QLatin1String("a few to an element"))) {
            // Qt lays a paragraph out as one, across the elements inside it.
            markup = QStringLiteral("<p>");
            for (int i = 0; i < run.text.size(); i += 20)
                markup
                    += QStringLiteral("<span>") + asReferences(run.text.mid(i, 20)).markup + QStringLiteral("</span>");
            markup += QStringLiteral("</p>");
        }
        auto* label = new QLabel(plain ? run.text : markup);
        label->setTextFormat(plain ? Qt::PlainText : Qt::AutoText);
        label->setWordWrap(true);
        (new QVBoxLayout(&root))->addWidget(label);
        root.setFixedSize(kShownSize);
        ServerText::containMarkup(&root);
        root.grab();
        runs.measure(&root);
    } else if (road == QLatin1String("form tool tip")) {
        QWidget root;
        root.setToolTip(QLatin1String("<p>") + run.markup + QLatin1String("</p>"));
        ServerText::containMarkup(&root);
        root.show();
        QToolTip::showText(root.mapToGlobal(QPoint(1, 1)), root.toolTip(), &root);
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->inherits("QTipLabel") && top->isVisible()) {
                top->grab();
                runs.measure(top);
            }
        }
        QToolTip::hideText();
    } else if (road == QLatin1String("identity name")) {
        Pb::IdSec message;
        auto* person = message.add_permitted_person();
        person->set_name(run.markup.toLatin1().toStdString());
        person->add_category()->set_name("Grades");
        QWidget page;
        page.resize(900, 700);
        auto* overlay = new OverlayIdSec(message, &page);
        overlay->resize(page.size());
        page.grab();
        runs.measure(&page);
    }
    return runs;
}

QString withoutParagraphSeparators(QString text)
{
    return text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

} // namespace

class TestLayoutRuns : public QObject
{
    Q_OBJECT
private slots:
    void runsEndAtTheirBounds_data();
    void runsEndAtTheirBounds();
    void ordinaryTextGetsNothing_data();
    void ordinaryTextGetsNothing();
    void markupThatMayNeedIsNeverMissed_data();
    void markupThatMayNeedIsNeverMissed();
    void noRoadLaysOutALongRunAsOne_data();
    void noRoadLaysOutALongRunAsOne();
    void embeddingsCostWhatOrdinaryTextCosts_data();
    void embeddingsCostWhatOrdinaryTextCosts();
    void whatLeavesTheViewerIsTheTextAsItCame();
    void whatLeavesTheTextBoxIsTheTextAsItCame();
    void whatLeavesMessageBoxDetailsIsTheTextAsItCame();
    void labelsShowTheTextAsItCame_data();
    void labelsShowTheTextAsItCame();
    void theTextBlobSendsBackTheTextAsItCame();
};

void TestLayoutRuns::runsEndAtTheirBounds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVector<int>>("positions");
    QTest::addColumn<QString>("characters");
    QTest::addColumn<QVector<int>>("apart");
    const QString breakAt(LayoutRuns::BreakCharacter);
    const QString joiner(LayoutRuns::JoinerCharacter);
    const QVector<int> none;
    QTest::newRow("a word of 800 letters")
        << oneWord(800).text << QVector<int> { 256, 512, 768 } << breakAt.repeated(3) << none;
    QTest::newRow("a word of 256 letters") << oneWord(256).text << none << QString() << none;
    QTest::newRow("words, then a word of 300 letters")
        << QStringLiteral("two words ") + oneWord(300).text << QVector<int> { 266 } << breakAt << none;
    // The place never falls between the halves of a character outside the first plane.
    QTest::newRow("letters outside the first plane")
        << QString(QLatin1Char('x')) + QStringLiteral("\U0001d400").repeated(200) << QVector<int> { 257 } << breakAt
        << none;
    // Qt's layout breaks Korean at blanks only; never inside a syllable's jamo.
    QTest::newRow("Korean of 800 syllables without a blank")
        << hangulSyllables(800).text << QVector<int> { 256, 512, 768 } << breakAt.repeated(3) << none;
    QTest::newRow("Korean of 800 jamo without a blank")
        << hangulJamo(800).text << QVector<int> { 258, 516, 774 } << breakAt.repeated(3) << none;
    QTest::newRow("100 marks on a letter")
        << combiningMarks(101).text << none << QString() << QVector<int> { 31, 61, 91, 101 };
    QTest::newRow("30 marks on a letter") << combiningMarks(31).text << none << QString() << none;
    QTest::newRow("70 empty embeddings") << emptyEmbeddings(70).text << QVector<int> { 30, 60 } << joiner.repeated(2)
                                         << none;
    // Zero-width controls between them do not end a run of embeddings; a letter does.
    QTest::newRow("embeddings with joiners between")
        << QString(QString(QChar(0x202e)) + QChar(0x200d)).repeated(40) << QVector<int> { 60 } << joiner << none;
    QTest::newRow("embeddings around letters")
        << QString(QString(QChar(0x202e)) + QLatin1Char('a') + QChar(0x202c) + QLatin1Char(' ')).repeated(40) << none
        << QString() << none;
}

void TestLayoutRuns::runsEndAtTheirBounds()
{
    QFETCH(QString, text);
    QFETCH(QVector<int>, positions);
    QFETCH(QString, characters);
    QFETCH(QVector<int>, apart);
    const LayoutRuns::Plan plan = LayoutRuns::plan(text, LayoutRuns::Words::Broken);
    QVector<int> added;
    QString addedCharacters;
    for (const LayoutRuns::Addition& addition : plan.additions) {
        added.append(addition.position);
        addedCharacters += addition.character;
    }
    QCOMPARE(added, positions);
    QCOMPARE(addedCharacters, characters);
    QVector<int> apartRanges;
    for (const LayoutRuns::Range& range : plan.apart)
        apartRanges << range.start << range.end;
    QCOMPARE(apartRanges, apart);
}

void TestLayoutRuns::ordinaryTextGetsNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("English") << ordinaryText(5000).text;
    QTest::newRow("an address of 250 characters")
        << QStringLiteral("see https://example.org/") + QStringLiteral("path/").repeated(45) + QStringLiteral(" now");
    // No blanks, but a place to break after every character.
    QTest::newRow("Japanese") << QStringLiteral("\u65e5\u672c\u8a9e\u306e\u6587\u7ae0\u3067\u3059\u3002").repeated(200);
    QTest::newRow("Vietnamese") << QStringLiteral("Ti\u1ebfng Vi\u1ec7t c\u00f3 d\u1ea5u ch\u1ed3ng ").repeated(100);
    QTest::newRow("Vietnamese, marks as characters of their own") << ordinaryAccentedText(3000).text;
    QTest::newRow("pointed Hebrew")
        << QStringLiteral("\u05d1\u05bc\u05b0\u05e8\u05b5\u05d0\u05e9\u05b4\u0591\u05d9\u05ea ").repeated(200);
    QTest::newRow("Thai") << QStringLiteral("\u0e20\u0e32\u0e29\u0e32\u0e44\u0e17\u0e22\u0e40\u0e1b\u0e47\u0e19"
                                            "\u0e20\u0e32\u0e29\u0e32\u0e17\u0e35\u0e48\u0e2a\u0e27\u0e22 ")
                                 .repeated(200);
    QTest::newRow("Korean") << QStringLiteral("\ud55c\uad6d\uc5b4 \ubb38\uc7a5\uc785\ub2c8\ub2e4. ").repeated(300);
    QTest::newRow("mixed directions")
        << QStringLiteral("abc \u202b\u05d0\u05d1\u202c def \u200f\u05d2 \u2067x\u2069 ").repeated(200);
}

void TestLayoutRuns::ordinaryTextGetsNothing()
{
    QFETCH(QString, text);
    QVERIFY(LayoutRuns::plan(text, LayoutRuns::Words::Broken).isEmpty());
    QCOMPARE(LayoutRuns::plainText(text), text);
}

void TestLayoutRuns::markupThatMayNeedIsNeverMissed_data()
{
    // A text box sets markup that needs nothing as stock Qt does; what the markup may need
    // is judged before it is read.
    QTest::addColumn<QString>("markup");
    QTest::addColumn<bool>("mayNeed");
    const QString half = oneWord(200).text;
    QTest::newRow("ordinary paragraphs") << ordinaryText(3000).text << false;
    QTest::newRow("a word in cells of its own")
        << QStringLiteral("<table><tr><td>%1</td><td>%1</td></tr></table>").arg(half) << false;
    QTest::newRow("a word across formatting") << QStringLiteral("<p>%1<b>%1</b></p>").arg(half) << true;
    QTest::newRow("a word across an element with attributes")
        << QStringLiteral("<p>%1<span style=\"color:red\">%1</span></p>").arg(half) << true;
    QTest::newRow("a mark as a reference") << QStringLiteral("<p>a&#x301;</p>") << true;
    QTest::newRow("an embedding as it is") << QStringLiteral("<p>a\u202eb</p>") << true;
    QTest::newRow("words in a nobr element") << QStringLiteral("<nobr>%1</nobr>").arg(ordinaryText(600).text) << true;
    QTest::newRow("words not to wrap by a sheet")
        << QStringLiteral("<style>.k { white-space: NoWrap }</style><p class=k>%1</p>").arg(ordinaryText(600).text)
        << true;
    QTest::newRow("references to letters") << QStringLiteral("<p>&#8217;quoted&#8217; &#233;</p>") << false;
}

void TestLayoutRuns::markupThatMayNeedIsNeverMissed()
{
    QFETCH(QString, markup);
    QFETCH(bool, mayNeed);
    QCOMPARE(LayoutRuns::markupMayNeed(markup), mayNeed);
}

void TestLayoutRuns::noRoadLaysOutALongRunAsOne_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("kind");
    // A word costs the square of its length where a line breaks inside a word (text boxes);
    // labels and tips leave a long word whole on its line. Marks and embeddings cost every
    // road the square of their run.
    const QString word = QStringLiteral("one word");
    for (const char* road : { "text viewer", "text viewer, markup", "text box", "text box, plain text", "text blob",
                              "message box details" })
        QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(road), word)))
            << QString(QLatin1String(road)) << word;
    for (const char* road : { "text viewer, markup", "text box" })
        QTest::newRow(qPrintable(QStringLiteral("%1, words kept together").arg(QLatin1String(road))))
            << QString(QLatin1String(road)) << QStringLiteral("words kept together");
    for (const char* kind : { "Thai marks", "Hangul syllables", "Hangul jamo", "Thai among Latin", "Devanagari marks",
                              "Thai after quotes", "Thai lines" }) {
        for (const char* road : { "text viewer", "text viewer, markup", "text box", "text box, plain text", "text blob",
                                  "message box details" })
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(road), QLatin1String(kind))))
                << QString(QLatin1String(road)) << QString(QLatin1String(kind));
    }
    for (const char* road :
         { "text viewer", "text viewer, markup", "text box", "text box, plain text", "text blob", "message box details",
           "form label", "form label, plain text", "form tool tip", "identity name" })
        QTest::newRow(qPrintable(QStringLiteral("%1, Thai letters").arg(QLatin1String(road))))
            << QString(QLatin1String(road)) << QStringLiteral("Thai letters");
    QTest::newRow("form label, a few to an element, Thai letters")
        << QStringLiteral("form label, a few to an element") << QStringLiteral("Thai letters");
    for (const char* kind :
         { "combining marks", "empty embeddings", "marks with joiners", "marks with unassigned invisibles" }) {
        for (const char* road : { "text viewer, markup", "text box", "form label", "form label, plain text",
                                  "form label, a few to an element", "form tool tip", "identity name" })
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(road), QLatin1String(kind))))
                << QString(QLatin1String(road)) << QString(QLatin1String(kind));
    }
}

void TestLayoutRuns::noRoadLaysOutALongRunAsOne()
{
    // What each road lays out holds no run that its layout takes as one longer than a few
    // hundred characters, however long the run that came.
    QFETCH(QString, road);
    QFETCH(QString, kind);
    const int length = 20000;
    const Run hostile = kind == QLatin1String("one word")           ? oneWord(length)
        : kind == QLatin1String("words kept together")              ? wordsKeptTogether(length)
        : kind == QLatin1String("combining marks")                  ? combiningMarks(length)
        : kind == QLatin1String("Thai letters")                     ? thaiLetters(length)
        : kind == QLatin1String("Thai marks")                       ? thaiMarks(length)
        : kind == QLatin1String("Hangul syllables")                 ? hangulSyllables(length)
        : kind == QLatin1String("Hangul jamo")                      ? hangulJamo(length)
        : kind == QLatin1String("Thai among Latin")                 ? thaiAmongLatin(length)
        : kind == QLatin1String("Devanagari marks")                 ? devanagariMarks(length)
        : kind == QLatin1String("Thai after quotes")                ? thaiAfterQuotes(length)
        : kind == QLatin1String("Thai lines")                       ? thaiLines(length)
        : kind == QLatin1String("marks with joiners")               ? marksWithJoiners(length)
        : kind == QLatin1String("marks with unassigned invisibles") ? marksWithJoiners(length, QChar(0x2065))
                                                                    : emptyEmbeddings(length);
    // A layout that grows with the square of a run fails here, named, rather than at the
    // test's time limit.
    vutest::CpuWatchdog watchdog("a run's layout", 120000);
    const LongestRuns shown = throughRoad(road, hostile);
    QVERIFY2(shown.longest() <= 2 * LayoutRuns::MaxUnbrokenRun,
             qPrintable(QStringLiteral("marks %1, embeddings %2, Thai %3, a word %4 in a row")
                            .arg(shown.marks)
                            .arg(shown.embeddings)
                            .arg(shown.thai)
                            .arg(shown.word)));
    // The road showed the run: every character of it is there, or, in a tool tip or a cell of
    // the identity display, which show what about a screen holds, its first four thousand.
    const bool screenful = road == QLatin1String("form tool tip") || road == QLatin1String("identity name");
    const int whole = screenful ? qMin(4096, int(hostile.text.size())) : hostile.text.size();
    QVERIFY2(shown.characters >= whole, qPrintable(QString::number(shown.characters)));
}

void TestLayoutRuns::embeddingsCostWhatOrdinaryTextCosts_data()
{
    QTest::addColumn<QString>("road");
    for (const char* road : { "text box", "text box, plain text", "text blob", "message box details" })
        QTest::newRow(road) << QString(QLatin1String(road));
}

void TestLayoutRuns::embeddingsCostWhatOrdinaryTextCosts()
{
    // Qt's bidirectional pass costs the square of a run of empty embeddings when it reaches
    // the run before what the run needs is added: what it then lays out holds nothing a count
    // above could see, so only a time shows it. It costs a few times ordinary text, against
    // forty times and more for the fault; eight times is the margin load cannot beat.
    QFETCH(QString, road);
    const int length = 160000;
    vutest::CpuWatchdog watchdog("embeddings' layout", 120000);
    const auto timed = [&road](const Run& run) {
        return [&road, run] {
            vutest::ThreadCpuTimer timer;
            throughRoad(road, run);
            return timer.elapsedUs();
        };
    };
    const vutest::TwinCost cost
        = vutest::TwinCost::measure(2, timed(emptyEmbeddings(length)), timed(ordinaryText(length)));
    QVERIFY2(cost.within(8, 300000), qPrintable(cost.describe()));
}

void TestLayoutRuns::whatLeavesTheViewerIsTheTextAsItCame()
{
    // Runs of every kind, with the characters that are added for them sent by the server
    // itself among them.
    const QString text = QStringLiteral("Report\n") + oneWord(1000).text + QStringLiteral(" \u200b\u034f after\n")
        + combiningMarks(100).text + QLatin1Char('\n') + emptyEmbeddings(100).text + QStringLiteral("end\n");
    FileViewer viewer(text);
    auto* edit = viewer.findChild<QTextEdit*>(QStringLiteral("textEdit"));
    // What is shown has what its layout needs.
    QVERIFY(edit->document()->characterCount() > text.size() + 1);

    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("saved.txt"));
    vutest::SaveDialogAnswer answer(target);
    viewer.findChild<QAbstractButton*>(QStringLiteral("buttonSave"))->click();
    QVERIFY(answer.answered());
    QFile saved(target);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), text.toLocal8Bit());

    QSignalSpy printed(&viewer, &FileViewer::printFile);
    viewer.findChild<QAbstractButton*>(QStringLiteral("buttonPrint"))->click();
    QCOMPARE(printed.count(), 1);
    QCOMPARE(printed.at(0).at(0).toString(), text);

    edit->selectAll();
    edit->copy();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    QVERIFY(copied);
    QCOMPARE(copied->text(), text);
    QCOMPARE(withoutParagraphSeparators(QTextDocumentFragment::fromHtml(copied->html()).toPlainText()), text);

    // A part of a long word, as far as one character before the first added.
    QTextCursor part(edit->document());
    part.setPosition(7 + 200);
    part.setPosition(7 + 300, QTextCursor::KeepAnchor);
    edit->setTextCursor(part);
    edit->copy();
    QCOMPARE(QApplication::clipboard()->text(), text.mid(7 + 200, 99));
}

void TestLayoutRuns::whatLeavesTheTextBoxIsTheTextAsItCame()
{
    const QString text = oneWord(700).text + QStringLiteral(" \u200b ") + combiningMarks(40).text;
    ContainedTextEdit box;
    box.setProperty("plainText", text);
    QVERIFY(box.document()->characterCount() > text.size() + 1);
    QCOMPARE(box.property("plainText").toString(), text);
    QCOMPARE(QTextDocumentFragment::fromHtml(box.property("html").toString()).toPlainText(), text);

    box.setProperty("html", QString(QLatin1String("<p><b>") + text.toHtmlEscaped() + QLatin1String("</b></p>")));
    QVERIFY(box.document()->characterCount() > text.size() + 1);
    QCOMPARE(box.property("plainText").toString(), text);
    box.selectAll();
    box.copy();
    QCOMPARE(QApplication::clipboard()->text(), text);
    QCOMPARE(QTextDocumentFragment::fromHtml(QApplication::clipboard()->mimeData()->html()).toPlainText(), text);
    // Typed next to what was added, a character stays.
    QTextCursor typing(box.document());
    typing.setPosition(257);
    typing.insertText(QStringLiteral("Q"));
    QCOMPARE(box.property("plainText").toString(), text.left(256) + QLatin1Char('Q') + text.mid(256));
}

void TestLayoutRuns::whatLeavesMessageBoxDetailsIsTheTextAsItCame()
{
    // Details that hold a long run of Thai and a long word, shown with what their layout needs.
    const QString text = QStringLiteral("Failed:\n") + thaiLetters(2000).text + QLatin1Char(' ') + oneWord(3000).text;
    QMessageBox box;
    MessageBoxTexts::set(&box, text);
    box.show();
    for (QAbstractButton* button : box.buttons()) {
        if (box.buttonRole(button) == QMessageBox::ActionRole)
            button->click();
    }
    QTextEdit* shown = nullptr;
    for (QTextEdit* details : box.findChildren<QTextEdit*>()) {
        if (details->isVisible())
            shown = details;
    }
    QVERIFY(shown);
    QVERIFY(shown->document()->characterCount() > text.size() + 1);

    shown->selectAll();
    shown->copy();
    QCOMPARE(QApplication::clipboard()->text(), text);
}

void TestLayoutRuns::labelsShowTheTextAsItCame_data()
{
    // Marks set apart in groups, and places to break added to a long run of Thai, where a
    // label's markup is written again: the text around them, references and all, reads as it
    // did, what was added aside.
    QTest::addColumn<QString>("markup");
    const QString marks = QStringLiteral("&#769;").repeated(70);
    QTest::newRow("references around the marks")
        << QStringLiteral("<p>x &lt;b&gt; &amp; &eacute;&nbsp;a") + marks + QStringLiteral("&gt;y &#x41;</p>");
    QTest::newRow("marks written as they are, in preformatted text")
        << QStringLiteral("<pre>line\n  a") + QString(70, QChar(0x0301)) + QStringLiteral("\n  end</pre>");
    QTest::newRow("a long run of Thai, and marks on a Thai letter") << QStringLiteral("<p>")
            + QString(300, QChar(0x0e01)) + QString(300, QChar(0x0e48)) + QStringLiteral(" end</p>");
    QTest::newRow("marks on many letters in formatted text") << QStringLiteral("<p>one <b>a") + marks
            + QStringLiteral("</b> two <i>e") + marks + QStringLiteral("&unknown; three</i></p>");
}

void TestLayoutRuns::labelsShowTheTextAsItCame()
{
    QFETCH(QString, markup);
    QWidget root;
    auto* label = new QLabel(markup, &root);
    ServerText::containMarkup(&root);
    QVERIFY(label->text() != markup);
    root.grab();
    const QTextDocument* shown = label->findChild<QTextDocument*>();
    QVERIFY(shown);
    QTextDocument stock;
    stock.setHtml(markup);
    QCOMPARE(shown->toPlainText().remove(LayoutRuns::BreakCharacter), stock.toPlainText());
}

void TestLayoutRuns::theTextBlobSendsBackTheTextAsItCame()
{
    // A blob comes, and goes back, as Latin-1.
    const QString blob = QStringLiteral("Notes: ") + oneWord(600).text + QStringLiteral("\nend");
    QWidget page;
    page.resize(900, 700);
    OverlayBlobEdit editor(blob, false, QPoint(), &page);
    auto* edit = editor.findChild<QPlainTextEdit*>(QStringLiteral("textEdit"));
    QVERIFY(edit->document()->characterCount() > blob.size() + 1);
    auto* save = editor.findChild<QAbstractButton*>(QStringLiteral("saveButton"));
    // What was added for the layout is no change of the user's.
    QVERIFY(!save->isEnabled());

    QTextCursor typing(edit->document());
    typing.movePosition(QTextCursor::End);
    typing.insertText(QStringLiteral("!"));
    QVERIFY(save->isEnabled());
    QSignalSpy accepted(&editor, &OverlayBlobEdit::accepted);
    save->click();
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(accepted.at(0).at(0).toString(), blob + QLatin1Char('!'));
}

VU_TEST_MAIN(TestLayoutRuns)
#include "tst_layoutruns.moc"
