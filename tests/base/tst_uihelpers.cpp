/*
 * Checks helper functions for captions, key references in texts, access codes, SVG colours, window
 * placement, layout deletion and colour contrast. Most tests are table-driven: Qt Test calls the
 * slot ending in _data first, then runs the slot of the same name once for each row, which fetches
 * its inputs and expected result by column name. The tests share one piece of state, the special
 * key translator, which is installed before the first test, replaced for the length of one test
 * and then put back. The window and layout tests build real widgets and look at their geometry or
 * lifetime after the call. The SVG test compares normalised text, because attribute order must not
 * decide the outcome.
 */
#include "base/UiHelpers.h"

#include "support/LogCapture.h"
#include "support/TestMain.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNamedNodeMap>
#include <QDomNodeList>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A small stand-in for the key mapping of classic applications: three codes with keys.
QKeySequence testKeys(int code)
{
    switch (code) {
    case 2008:
        return QKeySequence(Qt::Key_F9);
    case 2000:
        return QKeySequence(Qt::Key_F1);
    case 2020:
        return QKeySequence(Qt::CTRL | Qt::Key_W);
    default:
        return QKeySequence();
    }
}

// Elements in document order with their attributes sorted by name: the DOM writes
// attributes in no fixed order.
QString normalisedSvg(const QByteArray& svg)
{
    QDomDocument document;
    document.setContent(svg, false);
    QStringList parts;
    const QDomNodeList all = document.elementsByTagName(QStringLiteral("*"));
    for (int i = 0; i < all.size(); ++i) {
        const QDomElement element = all.at(i).toElement();
        QStringList attributes;
        const QDomNamedNodeMap map = element.attributes();
        for (int a = 0; a < map.size(); ++a)
            attributes.append(map.item(a).nodeName() + QLatin1Char('=') + map.item(a).nodeValue());
        attributes.sort();
        // An element is written as its tag with the sorted attributes in brackets. A path with
        // fill #123456 and d "M0 0" gives path[d=M0 0,fill=#123456], whichever attribute came
        // first.
        parts.append(element.tagName() + QLatin1Char('[') + attributes.join(QLatin1Char(',')) + QLatin1Char(']'));
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

class TestUiHelpers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void buttonAcronyms_data();
    void buttonAcronyms();

    void specialKeyReferences_data();
    void specialKeyReferences();
    void specialKeyReferencesWithoutKeyMapping();

    void accessCodes_data();
    void accessCodes();

    void svgRecolouring_data();
    void svgRecolouring();

    void windowsAreKeptWithinTheDesktop_data();
    void windowsAreKeptWithinTheDesktop();
    void movingAWindowIsLogged();

    void deletingNestedLayoutsDeletesEveryWidget();

    void contrastRatios_data();
    void contrastRatios();
    void readableColours_data();
    void readableColours();
};

void TestUiHelpers::initTestCase()
{
    // Runs once before all other tests. The key reference rows expect texts such as [F9] and
    // [Ctrl+W], which come from this mapping, so without it they would have no keys to show.
    setSpecialKeyTranslator(&testKeys);
}

void TestUiHelpers::buttonAcronyms_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("acronym");
    QTest::newRow("two words give both initials") << "Student Records"
                                                  << "SR";
    QTest::newRow("one word gives its first and last letter") << "Payroll"
                                                              << "Pl";
    // The dash and the brackets go, which leaves Accounts, Payable and 2021. The first and last
    // words supply the letters, and a digit counts as one, hence A2.
    QTest::newRow("punctuation is dropped and the last word counts") << "Accounts - Payable (2021)"
                                                                     << "A2";
    QTest::newRow("a one-letter word is doubled") << "X"
                                                  << "XX";
    QTest::newRow("only punctuation gives nothing") << "!!!"
                                                    << "";
    QTest::newRow("an empty title gives nothing") << ""
                                                  << "";
    // Only blanks separate words. The tab is dropped like punctuation, so the title becomes the
    // single word GeneralLedger, which gives its first and last letter, Gr.
    QTest::newRow("words separated by a tab are one word") << "General\tLedger"
                                                           << "Gr";
    QTest::newRow("many blanks are no words") << "  Fixed   Assets  "
                                              << "FA";
    QTest::newRow("letters keep their case") << "fixed assets"
                                             << "fa";
    // The accented capitals are removed before the initials are taken: the words shrink to "cole"
    // and "ber", and their first letters make "cb".
    QTest::newRow("letters outside a to z are dropped") << QString::fromUtf8("École Über") << "cb";
    QTest::newRow("three words use the first and the last") << "Accounts Receivable Aging"
                                                            << "AA";
}

void TestUiHelpers::buttonAcronyms()
{
    QFETCH(QString, title);
    QFETCH(QString, acronym);
    QCOMPARE(makeButtonAcro(title), acronym);
}

// The byte 0xFE marks a reference to a key by its code. The literals are split after \xFE wherever
// a digit or a letter from a to f follows, because a hexadecimal escape in C++ takes in every
// hexadecimal digit after it; written in one piece, \xFE2008 would be a single, too large
// character.
void TestUiHelpers::specialKeyReferences_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("text without a marker is decoded whole") << QByteArray("Press Enter.") << "Press Enter.";
    QTest::newRow("a reference before a space keeps the space") << QByteArray("Press \xFE"
                                                                              "2008 to finish")
                                                                << "Press [F9] to finish";
    QTest::newRow("a reference at the end adds nothing after it") << QByteArray("Done: \xFE"
                                                                                "2008")
                                                                  << "Done: [F9]";
    // A reference reaches to the next space, and its number stops at the first byte that is not a
    // digit. The second marker and its 2000 are therefore swallowed by the first reference, and
    // only F9 is shown.
    QTest::newRow("a reference directly followed by another marker is one key") << QByteArray("\xFE"
                                                                                              "2008\xFE"
                                                                                              "2000 next")
                                                                                << "[F9] next";
    QTest::newRow("a marker followed by a space is unknown") << QByteArray("key \xFE rest") << "key [??] rest";
    QTest::newRow("a code without a key is unknown") << QByteArray("\xFE"
                                                                   "2015 x")
                                                     << "[??] x";
    // Everything up to the end of the text belongs to this reference, so the exclamation mark
    // disappears along with the letters.
    QTest::newRow("letters after the digits are ignored") << QByteArray("\xFE"
                                                                        "2020abc!")
                                                          << "[Ctrl+W]";
    QTest::newRow("no digits read as code zero") << QByteArray("\xFE"
                                                               "abc")
                                                 << "[??]";
    QTest::newRow("digits overflowing an int are no key") << QByteArray("\xFE"
                                                                        "99999999999999999999 x")
                                                          << "[??] x";
    // 4294969304 is 2^32 + 2008. Cut down to 32 bits it would become 2008 and wrongly show F9, so
    // the conversion has to notice the overflow.
    QTest::newRow("a number that would wrap to a valid code is no key") << QByteArray("\xFE"
                                                                                      "4294969304 x")
                                                                        << "[??] x";
    QTest::newRow("a negative code is no key") << QByteArray("\xFE-2008 x") << "[??] x";
    QTest::newRow("text around references is Latin-1") << QByteArray("Caf\xE9 \xFE"
                                                                     "2000 \xA9")
                                                       << QString::fromUtf8("Café [F1] ©");
    QTest::newRow("two references") << QByteArray("\xFE"
                                                  "2000 or \xFE"
                                                  "2008")
                                    << "[F1] or [F9]";
    QTest::newRow("an empty text") << QByteArray() << "";
}

void TestUiHelpers::specialKeyReferences()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);
    // The string is built from pointer and length, so the bytes are passed on exactly as the row
    // holds them, without relying on a terminating zero.
    QCOMPARE(replaceSpecialKeys(std::string(text.constData(), size_t(text.size()))), expected);
}

void TestUiHelpers::specialKeyReferencesWithoutKeyMapping()
{
    const SpecialKeyTranslator previous = setSpecialKeyTranslator(nullptr);
    QVERIFY(previous == &testKeys);
    QCOMPARE(replaceSpecialKeys("Press \xFE"
                                "2008 now"),
             QStringLiteral("Press [??] now"));
    setSpecialKeyTranslator(previous);
}

void TestUiHelpers::accessCodes_data()
{
    // Stored values computed independently: salt + hex(SHA-256(salt + code)).
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("matches");
    // The first eight characters, abcdefgh, are the salt; the remaining 64 are the hash in
    // lower-case hexadecimal digits.
    const QString secret = QStringLiteral("abcdswnc52ww8no5y88874co30vw35ua514vj1825wkb23843m15575pf3z8640q1yr0n1p0");
    QTest::newRow("the right code matches") << secret << "secret" << true;
    QTest::newRow("a wrong code does not") << secret << "Secret" << false;
    QTest::newRow("an empty code is checked against the salt alone")
        << "abcdefgh9c56cc51b374c3ba189210d5b6d4bf57790d351c96c47c02190ecf1e430635ab"
        << "" << true;
    QTest::newRow("an empty code does not match another hash") << secret << "" << false;
    QTest::newRow("codes are hashed as UTF-8")
        << "Zy9!k2Lm8f1f639233d3c89c3874f25417873682f989fa0efd4561bbb81363e4ec15582e" << QString::fromUtf8("pässwörd")
        << true;
    QTest::newRow("a stored value shorter than a salt never matches") << "abc"
                                                                      << "x" << false;
    // The hash here follows a salt of three characters. Read with the fixed length of eight, the
    // salt becomes abc7571c and only 59 characters remain, too few for the 64 digits of a SHA-256
    // hash, so no code can match.
    QTest::newRow("the salt is the first eight characters, not a shorter prefix")
        << "abc7571ce1f8e21c6b13dd7ec2c5ec7c9e4dd9852e209869511853f2f1f74b17927"
        << "x" << false;
    // The salt is left as it was and only the hash digits change case, so a mismatch can come only
    // from a case-sensitive comparison of the digits.
    QTest::newRow("upper-case digits do not match") << secret.left(8) + secret.mid(8).toUpper() << "secret" << false;
    // An empty entry must not pass merely because it equals an empty stored value.
    QTest::newRow("an empty stored value never matches") << ""
                                                         << "" << false;
}

void TestUiHelpers::accessCodes()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, matches);
    QCOMPARE(testPassord(stored, typed), matches);
}

void TestUiHelpers::svgRecolouring_data()
{
    QTest::addColumn<QByteArray>("svg");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("a filled path takes the colour") << QByteArray("<svg><path fill=\"#000000\" d=\"M0 0\"/></svg>")
                                                    << QByteArray("<svg><path fill=\"#123456\" d=\"M0 0\"/></svg>");
    QTest::newRow("a path without fill receives one")
        << QByteArray("<svg><path d=\"M0 0\"/></svg>") << QByteArray("<svg><path d=\"M0 0\" fill=\"#123456\"/></svg>");
    // A fill of none has to survive: given a colour, the outline would turn into a solid shape.
    QTest::newRow("an unfilled outline keeps no fill and takes the stroke")
        << QByteArray("<svg><path fill=\"none\" stroke=\"#000\" d=\"M0 0\"/></svg>")
        << QByteArray("<svg><path fill=\"none\" stroke=\"#123456\" d=\"M0 0\"/></svg>");
    QTest::newRow("a circle is recoloured, a rectangle is not")
        << QByteArray("<svg><rect fill=\"#ff0000\"/><circle fill=\"#00ff00\" r=\"2\"/></svg>")
        << QByteArray("<svg><rect fill=\"#ff0000\"/><circle fill=\"#123456\" r=\"2\"/></svg>");
    // The line breaks and indentation of this input must not reappear in the output, which the
    // test checks apart from the comparison of elements.
    QTest::newRow("nested paths in an indented document")
        << QByteArray("<svg>\n  <g>\n    <path fill=\"#fff\"/>\n  </g>\n</svg>\n")
        << QByteArray("<svg><g><path fill=\"#123456\"/></g></svg>");
    // The word none is recognised in lower case only; any other spelling is replaced like a
    // colour.
    QTest::newRow("a fill of NONE in capitals is a colour")
        << QByteArray("<svg><path fill=\"NONE\"/></svg>") << QByteArray("<svg><path fill=\"#123456\"/></svg>");
}

void TestUiHelpers::svgRecolouring()
{
    QFETCH(QByteArray, svg);
    QFETCH(QByteArray, expected);
    const QByteArray result = colorizeSvg(svg, QStringLiteral("#123456"));
    QCOMPARE(normalisedSvg(result), normalisedSvg(expected));
    QVERIFY2(!result.contains('\n'), result.constData()); // written without indentation
}

void TestUiHelpers::contrastRatios_data()
{
    QTest::addColumn<QColor>("first");
    QTest::addColumn<QColor>("second");
    QTest::addColumn<double>("ratio");
    // The largest possible ratio: with relative luminance 1 for white and 0 for black, (1 + 0.05)
    // / (0 + 0.05) = 21. The next row swaps the colours, since the order of the arguments must not
    // matter.
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("white on black, the same") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
    QTest::newRow("alike") << QColor("#294262") << QColor("#294262") << 1.0;
    QTest::newRow("the guidelines' mid grey on white") << QColor("#767676") << QColor(Qt::white) << 4.54;
    // A ratio close to 1 means the two colours can hardly be told apart. The same pair occurs in
    // the readable colour rows, where dark red therefore cannot be kept.
    QTest::newRow("dark red on the dark theme's fields") << QColor(Qt::darkRed) << QColor("#1E3350") << 1.17;
}

void TestUiHelpers::contrastRatios()
{
    QFETCH(QColor, first);
    QFETCH(QColor, second);
    QFETCH(double, ratio);
    // The expected ratios are given to two decimals at most, so a difference below 0.01 is
    // accepted.
    QVERIFY2(qAbs(contrastRatio(first, second) - ratio) < 0.01,
             qPrintable(QString::number(contrastRatio(first, second))));
}

void TestUiHelpers::readableColours_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QList<QColor>>("backgrounds");
    // The colour itself where it reads; else one of its hue that does.
    QTest::addColumn<bool>("kept");
    QTest::newRow("dark red on white") << QColor(Qt::darkRed) << QList<QColor> { Qt::white, QColor("#F2F2F2") } << true;
    // One colour has to serve all three backgrounds at once, as a text does that is drawn on
    // several fills.
    QTest::newRow("dark red on dark blues")
        << QColor(Qt::darkRed) << QList<QColor> { QColor("#1E3350"), QColor("#24406A"), QColor("#2F4B70") } << false;
    QTest::newRow("light grey on white darkens") << QColor("#DDDDDD") << QList<QColor> { Qt::white } << false;
    // A default-constructed QColor is invalid, so there is nothing to measure against and the
    // colour must come back unchanged.
    QTest::newRow("no background") << QColor(Qt::darkRed) << QList<QColor> { QColor() } << true;
}

void TestUiHelpers::readableColours()
{
    QFETCH(QColor, colour);
    QFETCH(QList<QColor>, backgrounds);
    QFETCH(bool, kept);
    const QColor readable = readableOn(colour, backgrounds, 4.5);
    // Checked in both directions: a colour that already reads must not be altered, and one that
    // does not must be.
    QCOMPARE(readable == colour, kept);
    for (const QColor& background : backgrounds) {
        if (background.isValid())
            QVERIFY2(contrastRatio(readable, background) >= 4.5,
                     qPrintable(readable.name() + " on " + background.name()));
    }
    // Only the lightness may give way to reach the contrast, not the hue. A grey has no hue and
    // reports -1, so light grey must darken to another grey without taking on a tint.
    QCOMPARE(readable.hslHue(), colour.hslHue());
}

void TestUiHelpers::windowsAreKeptWithinTheDesktop_data()
{
    // Rectangles relative to the available area's top-left corner; the area's size is
    // added where a case needs it (W and H below).
    QTest::addColumn<QRect>("start"); // size may be given as -1 meaning "area size + 100"
    QTest::addColumn<QRect>("expected");
    QTest::addColumn<bool>("inflate");
    QTest::newRow("a window inside is left alone") << QRect(10, 20, 200, 100) << QRect(10, 20, 200, 100) << false;
    QTest::newRow("a window touching the top-left corner is left alone")
        << QRect(0, 0, 200, 100) << QRect(0, 0, 200, 100) << false;
    QTest::newRow("a window off the left and top edges is moved in")
        << QRect(-50, -30, 200, 100) << QRect(0, 0, 200, 100) << false;
    // The zero sizes are placeholders that the test replaces, since the size of the screen is not
    // known here. On an area of 800 by 600 the window starts as 900 by 700 at (40, 40) and must
    // end as 800 by 600 at the corner.
    QTest::newRow("a window larger than the area is shrunk to it") << QRect(40, 40, 0, 0) << QRect(0, 0, 0, 0) << true;
}

void TestUiHelpers::windowsAreKeptWithinTheDesktop()
{
    QFETCH(QRect, start);
    QFETCH(QRect, expected);
    QFETCH(bool, inflate);

    const QRect area = QGuiApplication::primaryScreen()->availableVirtualGeometry();
    if (inflate) {
        start.setSize(area.size() + QSize(100, 100));
        expected.setSize(area.size());
    }
    QWidget window;
    // Rows are relative to the area, whose top-left corner need not be (0, 0), for example where a
    // panel takes up the top edge. Start and expected result are shifted alike.
    window.setGeometry(start.translated(area.topLeft()));
    ensureWidgetWithinDesktop(&window);
    QCOMPARE(window.geometry(), expected.translated(area.topLeft()));
}

void TestUiHelpers::movingAWindowIsLogged()
{
    const QRect area = QGuiApplication::primaryScreen()->availableVirtualGeometry();
    QWidget window;

    // Touching the bottom-right corner: inside, nothing logged.
    const QRect corner(area.right() - 199, area.bottom() - 99, 200, 100);
    window.setGeometry(corner);
    {
        vutest::LogCapture log;
        ensureWidgetWithinDesktop(&window);
        QCOMPARE(log.countContaining(QStringLiteral("Moving dialog geometry")), 0);
    }
    QCOMPARE(window.geometry(), corner);

    // Beyond it: pulled back so the whole window lies inside.
    const QRect beyond = corner.translated(150, 70);
    window.setGeometry(beyond);
    vutest::LogCapture log;
    ensureWidgetWithinDesktop(&window);
    QCOMPARE(window.geometry(), corner);
    QString expected;
    // The expected line is streamed through QDebug so that the rectangles are formatted just as in
    // a log message. QDebug adds a space after each item, which is why the text is trimmed before
    // the comparison.
    QDebug(&expected) << "Moving dialog geometry onto desktop.  was:" << beyond << "   avail:" << area
                      << "   adjusted:" << corner;
    QVERIFY2(log.contains(QtInfoMsg, expected.trimmed()), qPrintable(log.texts().join('\n')));
}

// Widgets put into a layout become children of the host, not of the layout, so deleting the layout
// alone would leave them alive. QPointer turns null when its object is destroyed. No event loop
// runs between the call and the checks, so everything must be deleted at once and not by
// deleteLater().
void TestUiHelpers::deletingNestedLayoutsDeletesEveryWidget()
{
    QWidget host;
    auto* outer = new QVBoxLayout(&host);
    QPointer<QLabel> top = new QLabel(QStringLiteral("top"));
    outer->addWidget(top);
    auto* middle = new QHBoxLayout();
    outer->addLayout(middle);
    QPointer<QPushButton> inMiddle = new QPushButton(QStringLiteral("middle"));
    middle->addWidget(inMiddle);
    // A spacer is not a QObject and cannot be watched by a QPointer. It is here, like the stretch
    // below, so that the deletion also meets items that hold neither a widget nor a layout.
    middle->addSpacerItem(new QSpacerItem(10, 10));
    auto* inner = new QVBoxLayout();
    middle->addLayout(inner);
    QPointer<QLabel> deepest = new QLabel(QStringLiteral("deepest"));
    inner->addWidget(deepest);
    outer->addStretch();
    QPointer<QVBoxLayout> outerGuard = outer;
    QPointer<QVBoxLayout> innerGuard = inner;

    deleteLayout(outer);
    QVERIFY(!top);
    QVERIFY(!inMiddle);
    QVERIFY(!deepest);
    QVERIFY(!innerGuard);
    QVERIFY(!outerGuard);
    // The host must be free of its old layout, because Qt refuses to install a second one while
    // the first is in place.
    QVERIFY(!host.layout());

    // A null layout is accepted and nothing happens; the test passes if the call returns.
    deleteLayout(nullptr);
}

VU_TEST_MAIN(TestUiHelpers)
#include "tst_uihelpers.moc"
