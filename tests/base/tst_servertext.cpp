#include "base/SafeTextDocument.h"
#include "base/ServerText.h"

#include "support/HostileMarkup.h"
#include "support/TestMain.h"

#include <QLabel>
#include <QMessageBox>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextEdit>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest>

using namespace vutest;

class TestServerText : public QObject
{
    Q_OBJECT
private slots:
    void forAutoTextShowsTheTextAsItCame_data();
    void forAutoTextShowsTheTextAsItCame();
    void plainLabelsShowTheTextAsItCame();
    void selfContainedMarkupKeepsTheFormatting();
    void selfContainedMarkupLoadsNothing_data();
    void selfContainedMarkupLoadsNothing();
    void documentLoadsNothingInATextBox();
    void markupPastTheBoundIsPlainText();
    void containMarkupCoversLabelsAndTips();
};

void TestServerText::forAutoTextShowsTheTextAsItCame_data()
{
    // A text, or the name of a hostile one.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hostile");
    QTest::addColumn<bool>("unchanged");
    QTest::newRow("ordinary words") << QStringLiteral("Students > Records") << QString() << true;
    QTest::newRow("an ampersand entity alone is not taken for markup")
        << QStringLiteral("x &amp; y") << QString() << true;
    QTest::newRow("empty") << QString() << QString() << true;
    QTest::newRow("an escaped tag is taken for markup") << QStringLiteral("&lt;b&gt;") << QString() << false;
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
    QVERIFY(markup.isReady());
    if (!hostile.isEmpty())
        text = markup.text(hostile);

    const QString given = ServerText::forAutoText(text);
    QCOMPARE(given == text, unchanged);
    QCOMPARE(shownText(given), text);

    // In the widgets that guess: a label, a message box and a tool tip.
    QWidget window;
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
    reused->setTextFormat(Qt::RichText);
    layout->addWidget(reused);
    for (const QString& name : HostileMarkup::names()) {
        const QString text = markup.text(name);
        ServerText::setPlain(reused, text);
        QLabel* made = ServerText::newPlainLabel(text, &window);
        layout->addWidget(made);
        for (QLabel* label : { reused, made }) {
            QCOMPARE(label->textFormat(), Qt::PlainText);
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
    const QString kept = ServerText::selfContainedMarkup(
        QStringLiteral("<p>Name <b>bold</b> <i>slanted</i> <span style=\"color:#ff0000\">red</span></p>"));
    QTextDocument document;
    document.setHtml(kept);
    QCOMPARE(document.toPlainText(), QStringLiteral("Name bold slanted red"));
    QHash<QString, QTextCharFormat> formats;
    for (QTextBlock::iterator it = document.begin().begin(); !it.atEnd(); ++it)
        formats.insert(it.fragment().text().trimmed(), it.fragment().charFormat());
    QCOMPARE(formats.value(QStringLiteral("bold")).fontWeight(), int(QFont::Bold));
    QVERIFY(formats.value(QStringLiteral("slanted")).fontItalic());
    QCOMPARE(formats.value(QStringLiteral("red")).foreground().color(), QColor(Qt::red));
    QCOMPARE(formats.value(QStringLiteral("Name")).fontWeight(), int(QFont::Normal));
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
        QLabel raw(hostile);
        raw.show();
        raw.grab();
        QVERIFY2(markup.baitOpened(), "a label given this markup loads nothing by itself");
    }

    const QString contained = ServerText::selfContainedMarkup(hostile);
    QVERIFY(markup.baitOpened() == false);
    QVERIFY2(!contained.contains(QStringLiteral("bait")), qPrintable(contained));
    QCOMPARE(shownText(contained, Qt::RichText).remove(QChar::ObjectReplacementCharacter).trimmed(),
             QStringLiteral("x"));

    QLabel label(contained);
    QVERIFY(paintAndAnswer(&label));
    QVERIFY(!showToolTip(&label, contained).isNull());
    QVERIFY(!markup.baitOpened());
}

void TestServerText::documentLoadsNothingInATextBox()
{
    HostileMarkup markup;
    QVERIFY(markup.isReady());
    const QString bait = markup.baitPath();
    QTextEdit box;
    auto* document = new SafeTextDocument(&box);
    box.setDocument(document);
    // Even markup set the ordinary way, past setMarkup's clean-up, loads nothing.
    box.setHtml(QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"%1\"></head><body>"
                               "<p style=\"background-image:url(%1)\">a<img src=\"%1\" width=\"20\" height=\"20\">"
                               "<img src=\"/dev/zero\"></p></body></html>")
                    .arg(bait));
    QVERIFY(paintAndAnswer(&box));
    QVERIFY(!markup.baitOpened());

    QVERIFY(
        document->setMarkup(QStringLiteral("<p><a href=\"file:///etc/passwd\">b</a><img src=\"%1\"></p>").arg(bait)));
    QVERIFY(paintAndAnswer(&box));
    QVERIFY(!markup.baitOpened());
    QCOMPARE(document->toPlainText(), QStringLiteral("b"));
    QVERIFY(!document->begin().begin().fragment().charFormat().isAnchor());
}

void TestServerText::markupPastTheBoundIsPlainText()
{
    const QString atBound = QStringLiteral("<b>") + QString(SafeTextDocument::MaxMarkupLength - 7, QLatin1Char('x'))
        + QStringLiteral("</b>");
    QCOMPARE(atBound.size(), SafeTextDocument::MaxMarkupLength);
    SafeTextDocument document;
    QVERIFY(document.setMarkup(atBound));
    QCOMPARE(document.toPlainText().size(), SafeTextDocument::MaxMarkupLength - 7);

    const QString past = atBound + QLatin1Char('y');
    QVERIFY(!document.setMarkup(past));
    QCOMPARE(document.toPlainText(), past);
    QCOMPARE(shownText(ServerText::selfContainedMarkup(past)), past);

    QWidget root;
    auto* label = new QLabel(past, &root);
    ServerText::containMarkup(&root);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), past);
}

void TestServerText::containMarkupCoversLabelsAndTips()
{
    HostileMarkup markup;
    QVERIFY(markup.isReady());
    const QString image = QStringLiteral("<b>x</b><img src=\"%1\">").arg(markup.baitPath());
    QWidget root;
    root.setToolTip(image);
    auto* layout = new QVBoxLayout(&root);
    auto* guessing = new QLabel(image);
    auto* rich = new QLabel(QStringLiteral("plain looking <img src=\"%1\">").arg(markup.baitPath()));
    rich->setTextFormat(Qt::RichText);
    rich->setToolTip(image);
    auto* plain = new QLabel(image);
    plain->setTextFormat(Qt::PlainText);
    plain->setWhatsThis(image);
    auto* words = new QLabel(QStringLiteral("Name:"));
    for (QLabel* label : { guessing, rich, plain, words })
        layout->addWidget(label);

    ServerText::containMarkup(&root);
    QVERIFY(paintAndAnswer(&root));
    for (QWidget* widget : { &root, static_cast<QWidget*>(rich) })
        QVERIFY(!showToolTip(widget, widget->toolTip()).isNull());
    QVERIFY(!markup.baitOpened());

    // Markup keeps its formatting; a plain label and plain words stay as they were.
    QVERIFY(Qt::mightBeRichText(guessing->text()));
    QCOMPARE(shownText(guessing).remove(QChar::ObjectReplacementCharacter), QStringLiteral("x"));
    QVERIFY(guessing->text().contains(QStringLiteral("font-weight")));
    QCOMPARE(shownText(rich).trimmed(), QStringLiteral("plain looking"));
    QCOMPARE(plain->text(), image);
    QCOMPARE(words->text(), QStringLiteral("Name:"));
    for (const QString& tip : { root.toolTip(), rich->toolTip(), plain->whatsThis() })
        QVERIFY2(!tip.contains(QStringLiteral("bait")), qPrintable(tip));
    QCOMPARE(shownText(root.toolTip()).remove(QChar::ObjectReplacementCharacter), QStringLiteral("x"));
}

VU_TEST_MAIN(TestServerText)
#include "tst_servertext.moc"
