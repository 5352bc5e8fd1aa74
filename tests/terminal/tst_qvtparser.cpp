/*
 * Feeds byte streams to the terminal's escape sequence parser and compares what they leave behind:
 * cells, cursor, modes, debug lines and listener calls. A Screen joins one layout, one counting
 * listener and one parser; bytes fed to the parser change the layout, which is then read back as
 * text or as a dump with formats. Streams are also fed in two pieces, since a sequence may be cut
 * anywhere. The log level is a global that init() and cleanup() set around the tests. The last
 * tests hold large counts against a model and against the cost of small ones.
 */
#include "connection/LogFile.h"
#include "terminal/QVTLayout.h"
#include "terminal/QVTParser.h"

#include "ScreenText.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"
#include "support/ThreadCpuTimer.h"
#include "support/TwinCost.h"

#include <cctype>
#include <memory>

namespace {

// Colour digits 7 and 0 must give these same two colours, so ESC[37;40m looks just like the
// configured format.
const QColor Text(0xee, 0xee, 0xee);
const QColor Back(0x23, 0x26, 0x29);

QVTCharFormat configuredFormat()
{
    QVTCharFormat format;
    format.setForeground(Text);
    format.setBackground(Back);
    return format;
}

// Counts the parser's calls to its listener. A call of bufferScrolled() can stand for many lines:
// one ESC[nB makes a single call however far it scrolls.
struct Counter : QVTParser::Listener
{
    int bells = 0;
    int scrolls = 0;
    void bell() override { ++bells; }
    void bufferScrolled() override { ++scrolls; }
};

// A parser on a new layout, with the terminal's configured colours.
struct Screen
{
    // The order of the members matters: the parser is built from the layout and the counter, so
    // they come first. They are also destroyed after it.
    QVTLayout layout;
    Counter counter;
    QVTParser parser { layout, &counter };
    Screen() { parser.setFormat(configuredFormat()); }
};

QByteArray repeated(const QByteArray& bytes, int times)
{
    QByteArray out;
    for (int i = 0; i < times; ++i)
        out += bytes;
    return out;
}

QString lines(const QStringList& list)
{
    return list.join(QLatin1Char('|'));
}

// Every line's cells, text and format, one entry per line.
QStringList dumpLines(const QVTLayout& layout)
{
    // The dump ends with a newline, so split() leaves an empty entry after the last line. Kept, it
    // would make the list one longer than the layout's line count.
    QStringList dump = vutest::screenDump(layout).split(QLatin1Char('\n'));
    dump.removeLast();
    return dump;
}

// n lines of text: "L0" on the first, "L1" on the next, in changing colours.
QByteArray numberedLines(int n)
{
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += (i ? "\r\n\x1b[3" : "\x1b[3") + QByteArray::number(i % 8) + "mL" + QByteArray::number(i);
    return out;
}

} // namespace

// Qt Test calls the private slots itself. A slot ending in _data supplies the rows for the slot of
// the same name, and init() and cleanup() run around each row.
class TestQVTParser : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void streams_data();
    void streams();
    void characterAttributes_data();
    void characterAttributes();
    void colourTable_data();
    void colourTable();
    void modesAndBell();
    void cursorDownPastTheLastLineScrollsAsLineFeedsDo_data();
    void cursorDownPastTheLastLineScrollsAsLineFeedsDo();
    void hostileStreamsStayBounded_data();
    void hostileStreamsStayBounded();
};

// The "unhandled" lines are debug lines: the log is at debug level unless a test says
// otherwise.
void TestQVTParser::init()
{
    logLevel = 0;
}

void TestQVTParser::cleanup()
{
    logLevel = 1;
}

void TestQVTParser::streams_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QPoint>("cursor");
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<QString>("log"); // the one debug line expected, or none

    const QString a80(80, QLatin1Char('a'));
    const QString none;
    QTest::newRow("AB BS C") << QByteArray("AB\bC") << "AC" << QPoint(2, 0) << 24 << none;
    QTest::newRow("BS at column 0 stays") << QByteArray("\bX") << "X" << QPoint(1, 0) << 24 << none;
    // Tab stops lie 8 columns apart and the gap is filled with spaces: from column 2 the tab
    // writes six, c lands on column 8 and the cursor ends on 9.
    QTest::newRow("ab HT c") << QByteArray("ab\tc") << "ab      c" << QPoint(9, 0) << 24 << none;
    QTest::newRow("HT at column 8") << QByteArray("12345678\tc") << "12345678        c" << QPoint(17, 0) << 24 << none;
    // The cursor stays on column 79 after filling it. The wrap is put off until another character
    // comes, as the next row shows.
    QTest::newRow("80 characters stop on column 79") << QByteArray(80, 'a') << a80 << QPoint(79, 0) << 24 << none;
    QTest::newRow("the 81st character wraps")
        << QByteArray(80, 'a') + "b" << lines({ a80, "b" }) << QPoint(1, 1) << 24 << none;
    // As the wrap is still pending, CR LF moves down one line. Had the 80th character wrapped at
    // once, z would land on row 2 with an empty line above it.
    QTest::newRow("CR LF after 80 characters moves once")
        << QByteArray(80, 'a') + "\r\nz" << lines({ a80, "z" }) << QPoint(1, 1) << 24 << none;
    // The tab fills columns 72 to 79 and leaves the wrap pending just as text does, so z opens the
    // next line.
    QTest::newRow("HT at column 72 wraps the next character")
        << QByteArray(72, 'a') + "\tz" << lines({ QString(72, QLatin1Char('a')) + QString(8, QLatin1Char(' ')), "z" })
        << QPoint(1, 1) << 24 << none;
    QTest::newRow("23 LF keep 24 lines") << QByteArray(23, '\n') + "x" << QString(23, QLatin1Char('|')) + "x"
                                         << QPoint(1, 23) << 24 << none;
    // A line feed also takes the column back to 0: y stands under x and the cursor ends on column
    // 1.
    QTest::newRow("LF on the 24th line adds a 25th")
        << QByteArray(23, '\n') + "x\ny" << QString(23, QLatin1Char('|')) + "x|y" << QPoint(1, 24) << 25 << none;
    QTest::newRow("799 LF give 800 lines")
        << QByteArray("top") + QByteArray(799, '\n') << "top" << QPoint(0, 799) << 800 << none;
    // 800 line feeds in all, one more than 800 lines can take from row 0, so "top" is dropped and
    // "next" becomes the first line.
    QTest::newRow("LF at 800 lines drops the oldest")
        << QByteArray("top\nnext") + QByteArray(799, '\n') << "next" << QPoint(0, 799) << 800 << none;
    QTest::newRow("ESC[2J clears and homes") << QByteArray("hello\n\x1b[2J") << "" << QPoint(0, 0) << 24 << none;
    // A debug line quotes the input that was fed, escaped, so the expected text repeats the whole
    // stream and not just the sequence.
    QTest::newRow("ESC[J is logged") << QByteArray("hello\x1b[J") << "hello" << QPoint(5, 0) << 24
                                     << "******** QVTerm - Unhandled 'J' option. \"hello\\x1B[J\"";
    QTest::newRow("ESC[K on column 5 of hello world")
        << QByteArray("hello world\x1b[1;6H\x1b[K") << "hello" << QPoint(5, 0) << 24 << none;
    QTest::newRow("ESC[1K is logged and text follows")
        << QByteArray("hello world\x1b[1;6H\x1b[1Kab") << "helloaborld" << QPoint(7, 0) << 24
        << "******** QVTerm - Unhandled 'K' option. \"hello world\\x1B[1;6H\\x1B[1Kab\"";
    QTest::newRow("ESC[2P deletes two") << QByteArray("abcdef\x1b[1;2H\x1b[2P") << "adef" << QPoint(1, 0) << 24 << none;
    QTest::newRow("ESC[9999P stops at the line's end")
        << QByteArray("abc\x1b[1;2H\x1b[9999P") << "a" << QPoint(1, 0) << 24 << none;
    // A move takes its count from the last parameter, so x lands on column 5, not 3.
    QTest::newRow("ESC[3;5C moves by the last parameter")
        << QByteArray("\x1b[3;5Cx") << "     x" << QPoint(6, 0) << 24 << none;
    QTest::newRow("ESC[99C stops at column 79")
        << QByteArray("\x1b[99Cx") << QString(79, QLatin1Char(' ')) + "x" << QPoint(79, 0) << 24 << none;
    // A count of 0 means 1: the cursor goes from row 2 to row 1.
    QTest::newRow("ESC[0A moves one up") << QByteArray("\n\n\x1b[0Ax") << "|x" << QPoint(1, 1) << 24 << none;
    QTest::newRow("ESC[9A stops on row 0") << QByteArray("\n\n\x1b[9Ax") << "x" << QPoint(1, 0) << 24 << none;
    QTest::newRow("ESC[99D stops on column 0") << QByteArray("ab\x1b[99Dc") << "cb" << QPoint(1, 0) << 24 << none;
    QTest::newRow("ESC[2B moves down") << QByteArray("\x1b[2Bx") << "||x" << QPoint(1, 2) << 24 << none;
    // Moving down past the end adds lines instead of stopping: from row 0 the cursor reaches row
    // 30, which needs 31 lines.
    QTest::newRow("ESC[30B scrolls past the last line")
        << QByteArray("\x1b[30Bx") << QString(30, QLatin1Char('|')) + "x" << QPoint(1, 30) << 31 << none;
    // Positions in the sequence count from 1, so 5;200 is row 4 and column 199, held at 79.
    QTest::newRow("ESC[5;200H clamps the column") << QByteArray("\x1b[5;200H") << "" << QPoint(79, 4) << 24 << none;
    QTest::newRow("ESC[H homes") << QByteArray("ab\ncd\x1b[Hx") << "xb|cd" << QPoint(1, 0) << 24 << none;
    QTest::newRow("ESC[2;3f") << QByteArray("\x1b[2;3fx") << "|  x" << QPoint(3, 1) << 24 << none;
    QTest::newRow("ESC[4h inserts") << QByteArray("abc\x1b[1;1H\x1b[4hxy") << "xyabc" << QPoint(2, 0) << 24 << none;
    QTest::newRow("ESC[4l overwrites again")
        << QByteArray("abc\x1b[1;1H\x1b[4h\x1b[4lxy") << "xyc" << QPoint(2, 0) << 24 << none;
    QTest::newRow("ESC ( B prints nothing") << QByteArray("\x1b(Bok") << "ok" << QPoint(2, 0) << 24 << none;
    QTest::newRow("ESC = and ESC > are accepted") << QByteArray("\x1b=\x1b>ok") << "ok" << QPoint(2, 0) << 24 << none;
    QTest::newRow("unhandled text byte 01")
        << QByteArray("a\x01z") << "az" << QPoint(2, 0) << 24 << "******** QVTerm - unhandled TEXT character: '\\x1'";
    QTest::newRow("unhandled text byte 85, E9 is Latin-1")
        << QByteArray("a\x85\xe9z") << QString::fromLatin1("a\xe9z") << QPoint(3, 0) << 24
        << "******** QVTerm - unhandled TEXT character: '\\u0085'";
    // The length is given because a QByteArray made from a bare literal would end at the NUL.
    QTest::newRow("NUL is dropped") << QByteArray("a\0z", 3) << "az" << QPoint(2, 0) << 24
                                    << "******** QVTerm - unhandled TEXT character: '\\x0'";
    QTest::newRow("unhandled ESC Z") << QByteArray("\x1bZok") << "ok" << QPoint(2, 0) << 24
                                     << "******** QVTerm - unhandled ESCAPE mode character: 'Z'";
    QTest::newRow("unhandled final z") << QByteArray("\x1b[1;2zok") << "ok" << QPoint(2, 0) << 24
                                       << "******** QVTerm - Unhandled 'format' option. 'z' in \"\\x1B[1;2zok\"";
    QTest::newRow("unhandled mode 7") << QByteArray("\x1b[7hok") << "ok" << QPoint(2, 0) << 24
                                      << "******** QVTerm - Unhandled mode. 7 in \"\\x1B[7hok\"";
    QTest::newRow("unhandled attribute 5") << QByteArray("\x1b[5mok") << "ok" << QPoint(2, 0) << 24
                                           << "******** QVTerm - Unhandled 'm' option. 5 in \"\\x1B[5mok\"";
    QTest::newRow("ESC[?25h is an unhandled private mode")
        << QByteArray("\x1b[?25hok") << "ok" << QPoint(2, 0) << 24
        << "******** QVTerm - Unhandled 'private' mode. 25 in \"\\x1B[?25hok\"";
}

// Each stream, fed whole and split into two chunks at every byte, gives the same screen:
// parser state survives between chunks.
void TestQVTParser::streams()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, text);
    QFETCH(QPoint, cursor);
    QFETCH(int, lineCount);
    QFETCH(QString, log);

    Screen whole;
    {
        vutest::LogCapture capture;
        capture.setForwarding(false);
        whole.parser.feed(input);
        QCOMPARE(capture.texts(QtDebugMsg), log.isEmpty() ? QStringList() : QStringList { log });
    }
    QCOMPARE(vutest::screenText(whole.layout), text);
    const QString dump = vutest::screenDump(whole.layout);

    // At information level the debug line is not even made, and the screen is the same.
    {
        // A failed QCOMPARE leaves the function before the level is put back below; cleanup() and
        // the next init() then set it again.
        logLevel = 1;
        Screen quietly;
        vutest::LogCapture capture;
        capture.setForwarding(false);
        quietly.parser.feed(input);
        QCOMPARE(capture.texts(), QStringList());
        QCOMPARE(vutest::screenDump(quietly.layout), dump);
        QCOMPARE(quietly.parser.cursorPos(), cursor);
        logLevel = 0;
    }

    QCOMPARE(whole.parser.cursorPos(), cursor);
    QCOMPARE(whole.layout.lineCount(), lineCount);
    // Every stream in the table ends outside a sequence, so a parser left in another state has
    // missed a final byte.
    QCOMPARE(whole.parser.state(), int(QVTParser::Text));

    vutest::LogCapture quiet;
    quiet.setForwarding(false);
    // Both pieces hold at least one byte, so n bytes give n - 1 splits. The loop reports through
    // QFAIL so that the message names the split that went wrong.
    for (int split = 1; split < input.size(); ++split) {
        Screen twice;
        twice.parser.feed(input.left(split));
        twice.parser.feed(input.mid(split));
        if (twice.parser.cursorPos() != cursor || vutest::screenDump(twice.layout) != dump)
            QFAIL(qPrintable(QStringLiteral("split after byte %1 gives another screen: %2 at (%3, %4)")
                                 .arg(split)
                                 .arg(vutest::screenText(twice.layout))
                                 .arg(twice.parser.cursorPos().x())
                                 .arg(twice.parser.cursorPos().y())));
    }
}

void TestQVTParser::characterAttributes_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QColor>("foreground"); // of the last cell written
    QTest::addColumn<QColor>("background");
    QTest::addColumn<int>("weight");
    QTest::addColumn<bool>("underline");
    QTest::addColumn<QStringList>("log");

    // Taken from the default font, as the configured format sets colours and leaves the font
    // alone. The 75 in the rows below is the bold weight.
    const int normal = QFont().weight();
    const QStringList none;
    QTest::newRow("ESC[1;31m bold red") << QByteArray("\x1b[1;31mX") << QColor("#ff8080") << Back << 75 << false
                                        << none;
    QTest::newRow("ESC[4m underline") << QByteArray("\x1b[4mX") << Text << Back << normal << true << none;
    QTest::newRow("ESC[39m restores the foreground")
        << QByteArray("\x1b[32mA\x1b[39mX") << Text << Back << normal << false << none;
    QTest::newRow("ESC[7m swaps") << QByteArray("\x1b[7mX") << Back << Text << normal << false << none;
    QTest::newRow("ESC[33;44m") << QByteArray("\x1b[33;44mX") << QColor("#ffff00") << QColor("#8080ff") << normal
                                << false << none;
    QTest::newRow("ESC[35;46m") << QByteArray("\x1b[35;46mX") << QColor("#ff00ff") << QColor("#00ffff") << normal
                                << false << none;
    QTest::newRow("ESC[37;40m") << QByteArray("\x1b[37;40mX") << Text << Back << normal << false << none;
    QTest::newRow("ESC[41;49m") << QByteArray("\x1b[41;49mX") << Text << Back << normal << false << none;
    // An empty parameter list counts as 0 and resets everything, here bold, underline and both
    // colours at once.
    QTest::newRow("ESC[m resets") << QByteArray("\x1b[1;4;31;42m\x1b[mX") << Text << Back << normal << false << none;
    QTest::newRow("ESC ( B resets") << QByteArray("\x1b[1;31m\x1b(BX") << Text << Back << normal << false << none;
    // An extended colour is consumed whole and leaves the colours as they were: none of
    // its numbers is an attribute of its own.
    const auto unsupported = [](const char* numbers, const char* quoted) {
        // The first argument is the run of numbers the parser consumed together, the second the
        // whole input as the log escapes it.
        return QStringList { QStringLiteral("******** QVTerm - Unsupported extended colour. %1 in \"%2\"")
                                 .arg(QLatin1String(numbers), QLatin1String(quoted)) };
    };
    const QColor red("#ff8080");
    QTest::newRow("ESC[38;5;196m keeps the foreground") << QByteArray("\x1b[38;5;196mX") << Text << Back << normal
                                                        << false << unsupported("38;5;196", "\\x1B[38;5;196mX");
    // The final 4 is a palette index. Read as an attribute of its own it would underline the text.
    QTest::newRow("ESC[31;38;5;4m keeps red and sets no underline")
        << QByteArray("\x1b[31;38;5;4mX") << red << Back << normal << false
        << unsupported("38;5;4", "\\x1B[31;38;5;4mX");
    // Selector 2 takes three more numbers. Read one by one, the zeros would undo bold and the red
    // background, and the 7 would swap the colours.
    QTest::newRow("ESC[1;41;48;2;0;0;7m keeps bold and the background, no reset, no swap")
        << QByteArray("\x1b[1;41;48;2;0;0;7mX") << Text << red << 75 << false
        << unsupported("48;2;0;0;7", "\\x1B[1;41;48;2;0;0;7mX");
    QTest::newRow("ESC[48;5;0;32m applies what follows")
        << QByteArray("\x1b[48;5;0;32mX") << QColor("#00ff00") << Back << normal << false
        << unsupported("48;5;0", "\\x1B[48;5;0;32mX");
    // After 38;2 and its three numbers, the 4 is an attribute again and underlines.
    QTest::newRow("ESC[38;2;255;0;0;4m applies what follows")
        << QByteArray("\x1b[38;2;255;0;0;4mX") << Text << Back << normal << true
        << unsupported("38;2;255;0;0", "\\x1B[38;2;255;0;0;4mX");
    QTest::newRow("ESC[38m alone") << QByteArray("\x1b[38mX") << Text << Back << normal << false
                                   << unsupported("38", "\\x1B[38mX");
    // The list ends before the palette index; what is there is consumed, and the yellow set by 33
    // stays.
    QTest::newRow("ESC[33;38;5m cut short") << QByteArray("\x1b[33;38;5mX") << QColor("#ffff00") << Back << normal
                                            << false << unsupported("38;5", "\\x1B[33;38;5mX");
    // The 1 goes with the 38 and does not make the text bold, while the 4 after it still
    // underlines.
    QTest::newRow("ESC[38;1;4m takes an unknown selector with it")
        << QByteArray("\x1b[38;1;4mX") << Text << Back << normal << true << unsupported("38;1", "\\x1B[38;1;4mX");
}

void TestQVTParser::characterAttributes()
{
    QFETCH(QByteArray, input);
    QFETCH(QColor, foreground);
    QFETCH(QColor, background);
    QFETCH(int, weight);
    QFETCH(bool, underline);
    QFETCH(QStringList, log);

    Screen whole;
    vutest::LogCapture capture;
    capture.setForwarding(false);
    whole.parser.feed(input);
    const QVTLine& line = whole.layout.lineAt(0);
    QVERIFY(line.size() > 0);
    // The last cell is the one that counts: in the ESC[39m row the A before it is green, and X
    // shows that the configured colour is back.
    const QVTCharFormat& format = line.chars().last().format();
    QCOMPARE(format.foreground(), foreground);
    QCOMPARE(format.background(), background);
    QCOMPARE(format.font().weight(), weight);
    QCOMPARE(format.font().underline(), underline);
    QCOMPARE(capture.texts(QtDebugMsg), log);
    // The configured format is never changed by a sequence.
    QCOMPARE(whole.parser.format(), configuredFormat());

    const QString dump = vutest::screenDump(whole.layout);
    for (int split = 1; split < input.size(); ++split) {
        Screen twice;
        twice.parser.feed(input.left(split));
        twice.parser.feed(input.mid(split));
        QCOMPARE(vutest::screenDump(twice.layout), dump);
    }
}

void TestQVTParser::colourTable_data()
{
    QTest::addColumn<char>("digit");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("0") << '0' << Back;
    QTest::newRow("1") << '1' << QColor("#ff8080");
    QTest::newRow("2") << '2' << QColor("#00ff00");
    QTest::newRow("3") << '3' << QColor("#ffff00");
    QTest::newRow("4") << '4' << QColor("#8080ff");
    QTest::newRow("5") << '5' << QColor("#ff00ff");
    QTest::newRow("6") << '6' << QColor("#00ffff");
    QTest::newRow("7") << '7' << Text;
    // 8 and 9 name no colour of their own and give the background.
    QTest::newRow("8") << '8' << Back;
    QTest::newRow("9") << '9' << Back;
}

void TestQVTParser::colourTable()
{
    QFETCH(char, digit);
    QFETCH(QColor, colour);
    QCOMPARE(QVTParser::vt100color(digit), colour);
}

void TestQVTParser::modesAndBell()
{
    Screen s;
    s.parser.feed("\x1b[?1h");
    QVERIFY(s.parser.cursorKeysMode());
    s.parser.feed("\x1b[?1l\x1b[4h");
    QVERIFY(!s.parser.cursorKeysMode());
    QVERIFY(s.parser.insertMode());
    // The chunk ends inside a sequence, so the parser has to remember that it is a private one
    // until the rest comes.
    s.parser.feed("\x1b[?");
    QCOMPARE(s.parser.state(), int(QVTParser::PrivateControlSequence));
    // The 1 is not the last number, yet it switches the mode on: a list of modes is worked
    // through, unlike the count of a move.
    s.parser.feed("1;4h");
    QVERIFY(s.parser.cursorKeysMode());

    s.parser.feed("a\ab\a");
    QCOMPARE(s.counter.bells, 2);
    QCOMPARE(vutest::screenText(s.layout), QStringLiteral("ab"));

    QCOMPARE(s.counter.scrolls, 0);
    // The text stands on row 0, so 23 line feeds reach row 23 without scrolling and the 24th makes
    // the one call.
    s.parser.feed(QByteArray(24, '\n'));
    QCOMPARE(s.counter.scrolls, 1);
}

void TestQVTParser::cursorDownPastTheLastLineScrollsAsLineFeedsDo_data()
{
    QTest::addColumn<QByteArray>("setup");
    QTest::addColumn<int>("count");

    const QByteArray full = numberedLines(800);
    // Row 800 and column 3, counted from 1, are row 799 and column 2.
    const QByteArray toBottom = "\x1b[800;3H";
    QTest::newRow("a new screen, 30 lines down") << QByteArray("top") << 30;
    QTest::newRow("a new screen, 9999 lines down") << QByteArray("top") << 9999;
    // From row 299 the first 500 of the 600 lines make the screen grow to 800, and the other 100
    // push lines out at the top.
    QTest::newRow("a grown screen reaches 800 lines") << numberedLines(300) << 600;
    QTest::newRow("800 lines of text, 5 down") << full << 5;
    // Counts around the number of lines: 799 leaves just the old last line, now on row 0, and from
    // 800 on no text is left.
    for (int count : { 799, 800, 801, 9999 })
        QTest::newRow(qPrintable(QStringLiteral("800 lines of text, %1 down").arg(count))) << full << count;
    QTest::newRow("text on the last 100 of 800 lines, 150 down") << QByteArray(700, '\n') + numberedLines(100) << 150;
    QTest::newRow("text on rows 10 to 14 of 800, 6 down")
        << QByteArray(799, '\n') + "\x1b[11;1H" + numberedLines(5) + toBottom << 6;
    // Rows 10 and 11 are pushed out and rows 12 to 14 come to rows 0 to 2, so the edge falls
    // inside the text. With 6 down the five rows move whole, to rows 4 to 8.
    QTest::newRow("text on rows 10 to 14 of 800, 12 down")
        << QByteArray(799, '\n') + "\x1b[11;1H" + numberedLines(5) + toBottom << 12;
    QTest::newRow("text on rows 0 to 4 of 800, 6 down")
        << QByteArray(799, '\n') + "\x1b[1;1H" + numberedLines(5) + toBottom << 6;
    // The cursor starts on row 789, so ten of the 20 steps are plain moves and the other ten
    // scroll.
    QTest::newRow("from row 789 of 800 lines of text, 20 down") << full + "\x1b[790;1H" << 20;
    QTest::newRow("an empty screen of 800 lines, 9999 down") << QByteArray(799, '\n') << 9999;
}

// ESC [ n B past the last line gives exactly the screen of the same number of single
// scrolls, worked out here line by line; so does the next one, after text was written.
void TestQVTParser::cursorDownPastTheLastLineScrollsAsLineFeedsDo()
{
    QFETCH(QByteArray, setup);
    QFETCH(int, count);

    Screen s;
    s.parser.feed(setup);
    // The first round feeds nothing extra and tests the sequence on the setup alone. The second
    // writes "mid" where the first left the cursor, so a row wrongly kept or shared after the big
    // scroll would show.
    for (const QByteArray& between : { QByteArray(), QByteArray("mid") }) {
        s.parser.feed(between);
        QStringList expected = dumpLines(s.layout);
        const QPoint from = s.parser.cursorPos();
        // One scroll for each line the row lies beyond the last line.
        const int beyond = from.y() + count - (expected.size() - 1);
        // From row 0 of 24 lines, 30 down gives beyond = 30 - 23 = 7 and 31 lines. When the cursor
        // stays within the screen, beyond is 0 or less and the model is left as it was.
        for (int i = 0; i < beyond; ++i) {
            if (expected.size() == QVTLayout::MaxLines)
                expected.removeFirst();
            expected.append(QString());
        }
        const bool scrolls = beyond > 0;
        // On a full screen the row stays at the end: from 799, 5 down gives min(804, 799) = 799.
        const int expectedRow = std::min(from.y() + count, int(expected.size()) - 1);
        const int scrollsBefore = s.counter.scrolls;

        s.parser.feed("\x1b[" + QByteArray::number(count) + "B");
        QCOMPARE(s.layout.lineCount(), expected.size());
        QCOMPARE(dumpLines(s.layout), expected);
        QCOMPARE(s.parser.cursorPos(), QPoint(from.x(), expectedRow));
        QCOMPARE(s.counter.scrolls - scrollsBefore, scrolls ? 1 : 0);
    }
}

void TestQVTParser::hostileStreamsStayBounded_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("lastLine"); // the text of the cursor's line at the end

    // Twenty digits do not fit an int. The count must still come out large and positive, since x
    // is expected on column 79.
    QTest::newRow("a 20-digit parameter")
        << QByteArray("\x1b[12345678901234567890Cx") << QString(79, QLatin1Char(' ')) + "x";
    QTest::newRow("100,000 ;") << QByteArray("\x1b[") + QByteArray(100000, ';') + "1mok" << QStringLiteral("ok");
    QTest::newRow("ESC[2147483647B") << QByteArray("\x1b[2147483647Bx") << QStringLiteral("x");
    // a fills column 79 and bc wraps. The '|' in the expected text makes the test compare the
    // whole screen and not just the cursor's line.
    QTest::newRow("ESC[99999C then text")
        << QByteArray("\x1b[99999Cabc") << QString(79, QLatin1Char(' ')) + "a" + QString() + "|bc";
    // 100,000 characters are 1250 full lines of 80, so the last line holds the ten digits eight
    // times over, with the wrap still pending.
    QTest::newRow("100 KB in insert mode") << QByteArray("\x1b[4h") + repeated("0123456789", 10000) + "\x1b[4l"
                                           << QString::fromLatin1(repeated("0123456789", 8));
    // Each sequence scrolls every line away: the work must follow what changes, one line.
    QTest::newRow("180 KB of ESC[9999B below text")
        << numberedLines(800) + repeated("\x1b[9999B\rx", 20000) << QStringLiteral("x");
    // Each round goes to the bottom right corner, deletes there, returns to column 0 and row 0 and
    // writes x over the x of the round before.
    QTest::newRow("100 KB of cursor jumps and deletes")
        << repeated("\x1b[9999;9999H\x1b[9999P\x1b[9999D\x1b[9999Ax", 3000) << QStringLiteral("x");
}

namespace {

// The same stream with every count in its control sequences made 1 (modes and attributes,
// the numbers of h, l and m, stay): the twin whose counts ask for the least work, against
// which the stream's own counts must cost little more, whatever they ask for.
QByteArray withCountsOfOne(const QByteArray& input)
{
    // ESC[9999;9999H becomes ESC[1;1H, while ESC[4h is copied unchanged.
    QByteArray out;
    out.reserve(input.size());
    for (int i = 0; i < input.size(); ++i) {
        out += input.at(i);
        if (input.at(i) != '\x1b' || i + 1 >= input.size() || input.at(i + 1) != '[')
            continue;
        out += '[';
        int end = i + 2;
        // A '?' ends this scan at once. The parameters are then empty, and the rest of a private
        // sequence is copied byte by byte by the outer loop.
        while (end < input.size() && (std::isdigit(uchar(input.at(end))) || input.at(end) == ';'))
            ++end;
        const char final = end < input.size() ? input.at(end) : '\0';
        const QByteArray parameters = input.mid(i + 2, end - i - 2);
        if (final == 'h' || final == 'l' || final == 'm') {
            out += parameters;
        } else {
            // Empty parameters stay empty, so "5;;7" becomes "1;;1". An empty list splits into one
            // empty entry, whose ';' is the one chopped off, so ESC[H stays as it is.
            for (const QByteArray& number : parameters.split(';'))
                out += (number.isEmpty() ? QByteArray() : QByteArray("1")) + ';';
            out.chop(1);
        }
        // Stops one before the final byte, so that the loop's own step lands on it and copies it.
        i = end - 1;
    }
    return out;
}

// Feeds input in chunks, as a device delivers it, to a new screen; the microseconds of this
// thread's processor time the parser took, or -1 when a parameter list outgrew its bound.
qint64 parseTime(const QByteArray& input)
{
    // The screen is built before the timer starts, so its construction is not counted.
    auto s = std::make_unique<Screen>();
    vutest::ThreadCpuTimer work;
    for (int at = 0; at < input.size(); at += 4096) {
        s->parser.feed(input.mid(at, 4096));
        // Looked at after every chunk, while a long sequence is still open: the 100,000 semicolons
        // span many chunks, and a list that kept them all would be seen growing.
        if (s->parser.params().size() > QVTParser::MaxParams)
            return -1;
    }
    return work.elapsedUs();
}

} // namespace

void TestQVTParser::hostileStreamsStayBounded()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, lastLine);

    // Work that follows what changes on the screen costs about what the same stream costs
    // with counts of one; work that followed the counts in the input (800 scrolls for each
    // ESC[9999B) cost a hundred times that or more. Timed as the least of turns beside the
    // twin, in this thread's processor time, with the parser's debug lines unseen.
    const vutest::TwinCost cost = [&input] {
        // The capture lives inside this lambda, so it is gone by the time the measured cost is
        // printed below.
        vutest::LogCapture quiet;
        quiet.setForwarding(false);
        // The twin is made once, as the second function is captured, so making it is not part of
        // the time measured.
        return vutest::TwinCost::measure(
            3, [&input] { return parseTime(input); }, [twin = withCountsOfOne(input)] { return parseTime(twin); });
    }();
    qInfo() << input.size() << "bytes:" << cost.describe();
    QVERIFY2(!cost.failed(), "a parameter list outgrew its bound");
    QVERIFY2(cost.within(5, 20000), qPrintable(cost.describe()));

    vutest::LogCapture quiet;
    quiet.setForwarding(false);
    // The timed runs throw their screens away, so the stream is fed once more, in the same chunks,
    // to a screen that can be examined.
    Screen s;
    for (int at = 0; at < input.size(); at += 4096)
        s.parser.feed(input.mid(at, 4096));
    QCOMPARE(s.parser.state(), int(QVTParser::Text));
    QVERIFY(s.layout.lineCount() <= QVTLayout::MaxLines);
    // Insert mode must keep to the width too: cells pushed beyond column 79 may not make a line
    // longer.
    for (int i = 0; i < s.layout.lineCount(); ++i)
        QVERIFY2(s.layout.lineAt(i).size() <= 80, qPrintable(QStringLiteral("line %1 is too long").arg(i)));
    const QPoint cursor = s.parser.cursorPos();
    QVERIFY(cursor.x() >= 0 && cursor.x() < 80);
    QVERIFY(cursor.y() >= 0 && cursor.y() < s.layout.lineCount());
    QString text;
    // Collects the cursor's line alone, as most rows leave other lines on the screen that the
    // expected text does not mention.
    for (const QVTChar& c : s.layout.lineAt(cursor.y()).chars())
        text.append(c.c());
    if (lastLine.contains(QLatin1Char('|')))
        QCOMPARE(vutest::screenText(s.layout), lastLine);
    else
        QCOMPARE(text, lastLine);
}

// The class is declared in a .cpp file, so its generated meta-object code has to be included here,
// after the class; without it the test would not link.
VU_TEST_MAIN(TestQVTParser)
#include "tst_qvtparser.moc"
