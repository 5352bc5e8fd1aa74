/*
 * Runs received bytes through a small state machine: in Text, printable runs become cells and
 * control characters act at once; after ESC [, digits gather into parameters until a final byte
 * carries out the command. Text, tabs, line feeds and cursor commands share one cursor, and each
 * written cell takes a copy of the current format. A filled line does not wrap by itself: the wrap
 * waits for the next character. References to a line's cells hold only until the layout scrolls,
 * so they are fetched anew for each row.
 */
#include "terminal/QVTParser.h"

#include "connection/LogFile.h"
#include "terminal/QVTLayout.h"

#include <QDebug>
#include <QVector>

#include <algorithm>

namespace {

constexpr char Bel = 0x07;
constexpr char Bs = 0x08;
constexpr char Ht = 0x09;
constexpr char Lf = 0x0a;
constexpr char Cr = 0x0d;
constexpr char Esc = 0x1b;

// What a byte is in text: written as a character (ASCII's printable range and Latin-1's
// upper half), a control character the parser acts on, or one it drops.
enum class TextByte : char
{
    Printable,
    Control,
    Dropped,
};

// Filled at compile time, so that sorting a received byte costs one lookup.
struct TextByteTable
{
    TextByte kind[256] = {};
    constexpr TextByteTable()
    {
        // 0x7f and 0x80 to 0x9f lie in neither printable range and are dropped.
        for (int b = 0; b < 256; ++b)
            kind[b] = (b >= 0x20 && b <= 0x7e) || b >= 0xa0 ? TextByte::Printable : TextByte::Dropped;
        // Comes after the loop, which has marked these six as dropped.
        for (char c : { Bel, Bs, Ht, Lf, Cr, Esc })
            kind[uchar(c)] = TextByte::Control;
    }
};
constexpr TextByteTable textByteTable;

inline bool isPrintable(char byte)
{
    // Where char is signed, 0xe9 without the cast would index before the table.
    return textByteTable.kind[uchar(byte)] == TextByte::Printable;
}

inline bool isDropped(char byte)
{
    return textByteTable.kind[uchar(byte)] == TextByte::Dropped;
}

inline QChar toQChar(char byte)
{
    return QChar(uchar(byte));
}

// Lets writeChars take received bytes and QString characters through one template.
inline QChar toQChar(QChar c)
{
    return c;
}

// The "unhandled" lines are debug lines: they are not even formatted when the log drops
// them, so that a flood of bytes the parser does not handle costs no more than text.
inline bool debugLogging()
{
    // The level of debug messages is looked up once and kept; only the comparison is made on each
    // call.
    static const int debugLevel = LogFile::level(QtDebugMsg);
    return debugLevel >= logLevel;
}

// The received chunk as the "unhandled" lines quote it: a hostile chunk full of
// unsupported sequences must not make the log quadratic in its size.
QByteArray quotedChunk(const QByteArray& chunk)
{
    if (chunk.size() <= QVTParser::MaxLoggedChunk)
        return chunk;
    return chunk.left(QVTParser::MaxLoggedChunk) + "...";
}

} // namespace

QVTParser::Listener::~Listener() = default;

QVTParser::QVTParser(QVTLayout& layout, Listener* listener)
    : m_layout(layout)
    , m_listener(listener)
{
}

// Cells already written keep their look, as each holds its own copy of a format.
void QVTParser::setFormat(const QVTCharFormat& format)
{
    m_format = format;
    m_currentFormat = format;
}

QVector<int> QVTParser::params() const
{
    return QVector<int>(m_params, m_params + m_paramCount);
}

QColor QVTParser::vt100color(char digit)
{
    static const QColor colours[10] = {
        QColor(0x23, 0x26, 0x29), QColor(0xff, 0x80, 0x80), QColor(0x00, 0xff, 0x00), QColor(0xff, 0xff, 0x00),
        QColor(0x80, 0x80, 0xff), QColor(0xff, 0x00, 0xff), QColor(0x00, 0xff, 0xff), QColor(0xee, 0xee, 0xee),
        QColor(0x23, 0x26, 0x29), QColor(0x23, 0x26, 0x29),
    };
    // "0", "8", "9" and anything that is not a digit: the terminal's background.
    return digit >= '1' && digit <= '7' ? colours[digit - '0'] : colours[0];
}

void QVTParser::feed(const QByteArray& data)
{
    const char* p = data.constData();
    const char* const end = p + data.size();
    while (p < end) {
        // Inside a sequence every byte belongs to it, control characters included.
        if (m_state != Text) {
            const char byte = *p++;
            if (m_state == Escape)
                escape(byte);
            else if (m_state == CharsetDesignation) {
                // The byte that names the character set has no effect of its own, but it must be
                // consumed: ESC ( B would otherwise leave a B on the screen.
                m_currentFormat = m_format;
                m_state = Text;
            } else
                controlSequence(byte, data);
            continue;
        }
        // A whole run goes out in one call, so that outside insert mode the line is looked up once
        // per row and not once per character.
        const char* run = p;
        while (p < end && isPrintable(*p))
            ++p;
        if (p > run)
            writeChars(run, int(p - run));
        if (p == end)
            break;
        const char byte = *p++;
        switch (byte) {
        case Bel:
            if (m_listener)
                m_listener->bell();
            break;
        case Bs:
            // After 80 characters the cursor stands on column 79 with a wrap waiting; backspace
            // cancels the wrap and moves to 78. No cell is erased.
            m_pendingWrap = false;
            if (m_cursor.x() > 0)
                m_cursor.rx() -= 1;
            break;
        case Ht:
            // From column 10 this writes 6 spaces and ends on 16. The count is at most 8, which is
            // all the array in writeSpaces holds.
            writeSpaces(8 - m_cursor.x() % 8);
            break;
        case Lf:
            // A line feed also returns to column 0, so lines ending in LF alone start at the left
            // edge.
            m_pendingWrap = false;
            m_cursor.setX(0);
            lineFeed();
            break;
        case Cr:
            m_pendingWrap = false;
            m_cursor.setX(0);
            break;
        case Esc:
            m_state = Escape;
            break;
        default:
            if (debugLogging()) {
                qDebug() << "******** QVTerm - unhandled TEXT character:" << toQChar(byte);
                break;
            }
            // Without logging, a whole run of dropped bytes is passed over at once; with it, each
            // byte gets its own line. The screen is the same either way.
            while (p < end && isDropped(*p))
                ++p;
            break;
        }
    }
}

// Nothing is interpreted here, unlike in feed: a newline or ESC in the text becomes a cell.
void QVTParser::writeString(const QString& text)
{
    writeChars(text.constData(), text.size());
}

template<class Char> void QVTParser::writeChars(const Char* chars, int count)
{
    // Each inserted character shifts the rest of the line, so the block copy below does not apply.
    if (m_insertMode) {
        for (int i = 0; i < count; ++i)
            writeInsert(toQChar(chars[i]));
        return;
    }
    const int lastColumn = QVTLayout::Columns - 1;
    int i = 0;
    while (i < count) {
        // Putting the wrap off keeps a line of exactly 80 characters from scrolling early. The
        // column is tested too because cursor commands leave m_pendingWrap set, and a cursor moved
        // elsewhere must not wrap.
        if (m_pendingWrap && m_cursor.x() == lastColumn) {
            m_cursor.setX(0);
            lineFeed();
        }
        m_pendingWrap = false;
        // Fetched after lineFeed, which may have moved the lines in the list.
        QVector<QVTChar>& cells = m_layout.lineAt(m_cursor.y()).chars();
        // A line is written once and then rarely grows: no growth step per cell.
        if (cells.capacity() < QVTLayout::Columns)
            cells.reserve(QVTLayout::Columns);
        int column = std::min(m_cursor.x(), lastColumn);
        // A line ends at its last written cell, so a cursor placed beyond it needs the gap filled
        // with spaces first.
        while (column > cells.size())
            cells.append(QVTChar(QLatin1Char(' '), m_currentFormat));
        // As much of the text as fits before the line's end, replacing cells, then appending.
        const int n = std::min(QVTLayout::Columns - column, count - i);
        // With 10 cells, the cursor on 8 and 5 characters to write, 2 cells are replaced and 3
        // appended. The gap filling above keeps this from going negative.
        const int replaced = std::min(n, cells.size() - column);
        if (replaced > 0) {
            QVTChar* cell = cells.data() + column;
            for (int k = 0; k < replaced; ++k) {
                cell[k].setC(toQChar(chars[i + k]));
                cell[k].format() = m_currentFormat;
            }
        }
        for (int k = replaced; k < n; ++k)
            cells.append(QVTChar(toQChar(chars[i + k]), m_currentFormat));
        column += n;
        i += n;
        // 100 characters from column 0 fill this row, set the wrap and go round again, leaving 20
        // on the next row and the cursor on column 20.
        if (column == QVTLayout::Columns) {
            m_pendingWrap = true;
            column = lastColumn;
        }
        m_cursor.setX(column);
    }
}

// Never wraps: at column 79 each new character takes the last cell, the former one is pushed out
// and the cursor stays.
void QVTParser::writeInsert(QChar c)
{
    QVector<QVTChar>& cells = m_layout.lineAt(m_cursor.y()).chars();
    const int column = std::min(m_cursor.x(), QVTLayout::Columns - 1);
    while (column > cells.size())
        cells.append(QVTChar(QLatin1Char(' '), m_currentFormat));
    cells.insert(column, QVTChar(c, m_currentFormat));
    // What is pushed past the last column is lost, and the cursor stays on the screen.
    if (cells.size() > QVTLayout::Columns)
        cells.remove(QVTLayout::Columns, cells.size() - QVTLayout::Columns);
    m_cursor.setX(std::min(column + 1, QVTLayout::Columns - 1));
}

void QVTParser::writeSpaces(int count)
{
    static const char spaces[8] = { ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ' };
    writeChars(spaces, count);
}

void QVTParser::lineFeed()
{
    // On the last row, scroll returns the next row while the layout grows and the same row once it
    // is full; both name the new last line. The limit below also brings back a cursor that was set
    // too low.
    if (m_cursor.y() >= m_layout.lineCount() - 1) {
        m_cursor = m_layout.scroll(m_cursor);
        m_cursor.setY(std::min(m_cursor.y(), m_layout.lineCount() - 1));
        if (m_listener)
            m_listener->bufferScrolled();
    } else {
        m_cursor.ry() += 1;
    }
}

void QVTParser::resetParams()
{
    // One parameter of 0 exists from the start, so the first digit has a place to go and ESC [ m
    // without numbers acts as a reset.
    m_params[0] = 0;
    m_paramCount = 1;
    m_paramsFull = false;
}

int QVTParser::count() const
{
    // A missing count and a 0 both mean 1: ESC [ A and ESC [ 0 A each move up one row.
    const int last = m_paramCount > 0 ? m_params[m_paramCount - 1] : 0;
    return last <= 0 ? 1 : last;
}

void QVTParser::escape(char byte)
{
    resetParams();
    switch (byte) {
    case '[':
        m_state = ControlSequence;
        return;
    case '(':
        m_state = CharsetDesignation;
        return;
    // Accepted without effect and without a log line.
    case '=':
    case '>':
        break;
    default:
        if (debugLogging())
            qDebug() << "******** QVTerm - unhandled ESCAPE mode character:" << toQChar(byte);
        break;
    }
    m_state = Text;
}

void QVTParser::controlSequence(char byte, const QByteArray& chunk)
{
    if (byte >= '0' && byte <= '9') {
        if (!m_paramsFull) {
            int& last = m_params[m_paramCount - 1];
            // Limiting after every digit keeps the int from overflowing: the largest step is 9999
            // * 10 + 9.
            last = std::min(last * 10 + (byte - '0'), int(MaxParamValue));
        }
        return;
    }
    if (byte == ';') {
        // Once 16 parameters are held, later digits must be ignored, or they would be added to the
        // sixteenth.
        if (m_paramCount < MaxParams)
            m_params[m_paramCount++] = 0;
        else
            m_paramsFull = true;
        return;
    }
    if (byte == '?') {
        m_state = PrivateControlSequence;
        return;
    }
    // The state goes back to Text only after the command has run, because setModes reads it to
    // tell ESC [ 4 h from ESC [ ? 1 h.
    finalByte(byte, chunk);
    m_state = Text;
}

void QVTParser::finalByte(char byte, const QByteArray& chunk)
{
    const int lastColumn = QVTLayout::Columns - 1;
    switch (byte) {
    case 'A':
        m_cursor.setY(std::max(m_cursor.y() - count(), 0));
        break;
    case 'B': {
        const int lastRow = m_layout.lineCount() - 1;
        const int row = m_cursor.y() + count();
        if (row > lastRow) {
            // One scroll of all the lines: its cost follows what changes, not the count.
            m_cursor = m_layout.scroll(m_cursor, row - lastRow);
            // In 24 lines with the cursor on row 20, ESC [ 5 B asks for row 25 and scrolls 2
            // lines. scroll returns row 22, moved only by the lines added, so the row is set to
            // the new last line, 25.
            m_cursor.setY(m_layout.lineCount() - 1);
            if (m_listener)
                m_listener->bufferScrolled();
        } else {
            m_cursor.setY(row);
        }
        break;
    }
    case 'C':
        m_cursor.setX(std::min(m_cursor.x() + count(), lastColumn));
        break;
    case 'D':
        m_cursor.setX(std::max(m_cursor.x() - count(), 0));
        break;
    case 'H':
    case 'f': {
        // A missing column counts as 1, so ESC [ 5 H goes to row 4, column 0. Sequences count from
        // 1 and the cursor from 0; a 0 is clamped to the first place.
        while (m_paramCount < 2)
            m_params[m_paramCount++] = 1;
        m_cursor.setY(std::clamp(m_params[0] - 1, 0, m_layout.lineCount() - 1));
        m_cursor.setX(std::clamp(m_params[1] - 1, 0, lastColumn));
        break;
    }
    case 'J':
        if (m_params[m_paramCount - 1] == 2) {
            // Clears the history along with the visible rows; the number of lines stays.
            m_cursor = QPoint(0, 0);
            m_layout.clear();
        } else if (debugLogging()) {
            qDebug() << "******** QVTerm - Unhandled 'J' option." << quotedChunk(chunk);
        }
        break;
    case 'K':
        if (m_params[m_paramCount - 1] == 0) {
            // Erasing to the end, the cursor's own cell included, shortens the line instead of
            // writing blanks.
            QVector<QVTChar>& cells = m_layout.lineAt(m_cursor.y()).chars();
            if (m_cursor.x() < cells.size())
                cells.remove(m_cursor.x(), cells.size() - m_cursor.x());
        } else if (debugLogging()) {
            qDebug() << "******** QVTerm - Unhandled 'K' option." << quotedChunk(chunk);
        }
        break;
    case 'P': {
        QVector<QVTChar>& cells = m_layout.lineAt(m_cursor.y()).chars();
        const int column = m_cursor.x();
        if (column >= 0 && column < cells.size())
            cells.remove(column, std::min(count(), cells.size() - column));
        break;
    }
    case 'h':
    case 'l':
        setModes(byte == 'h', chunk);
        break;
    case 'm':
        selectGraphicRendition(chunk);
        break;
    default:
        if (debugLogging())
            qDebug() << "******** QVTerm - Unhandled 'format' option." << toQChar(byte) << "in" << quotedChunk(chunk);
        break;
    }
}

void QVTParser::setModes(bool on, const QByteArray& chunk)
{
    for (int i = 0; i < m_paramCount; ++i) {
        const int mode = m_params[i];
        if (m_state == ControlSequence) {
            if (mode == 4)
                m_insertMode = on;
            else if (debugLogging())
                qDebug() << "******** QVTerm - Unhandled mode." << mode << "in" << quotedChunk(chunk);
        } else {
            if (mode == 1)
                m_cursorKeysMode = on;
            else if (debugLogging())
                qDebug() << "******** QVTerm - Unhandled 'private' mode." << mode << "in" << quotedChunk(chunk);
        }
    }
}

void QVTParser::selectGraphicRendition(const QByteArray& chunk)
{
    // Options apply from left to right, each to the format the one before left: in 1;0;31 the 0
    // undoes the bold and the colour stays.
    for (int i = 0; i < m_paramCount; ++i) {
        const int option = m_params[i];
        if (option == 0) {
            m_currentFormat = m_format;
        } else if (option == 1) {
            // font() gives the current format a body of its own first, so cells already written do
            // not turn bold.
            m_currentFormat.font().setWeight(QFont::Bold);
        } else if (option == 4) {
            m_currentFormat.font().setUnderline(true);
        } else if (option == 7) {
            // A copy, not a reference: the next line may overwrite the foreground in place, and
            // both colours would then end up the same. A second 7 swaps them back.
            const QColor foreground = m_currentFormat.foreground();
            m_currentFormat.setForeground(m_currentFormat.background());
            m_currentFormat.setBackground(foreground);
        } else if (option == 38 || option == 48) {
            // The loop's own step counts for one parameter: in 38;5;196;1 this moves i from 0 to
            // 2, and the next turn reads the 1.
            i += skipExtendedColour(i, chunk) - 1;
        } else if (option >= 30 && option <= 37) {
            m_currentFormat.setForeground(vt100color(char('0' + option % 10)));
        } else if (option == 39) {
            m_currentFormat.setForeground(m_format.foreground());
        } else if (option >= 40 && option <= 49) {
            // 41 is passed as '1', and 49 as '9', which gives the first colour of the table.
            m_currentFormat.setBackground(vt100color(char('0' + option % 10)));
        } else if (debugLogging()) {
            qDebug() << "******** QVTerm - Unhandled 'm' option." << option << "in" << quotedChunk(chunk);
        }
    }
}

int QVTParser::skipExtendedColour(int at, const QByteArray& chunk) const
{
    // 38;5;n and 38;2;r;g;b (48 for the background); with another selector, the selector
    // goes with it, and a list that ends early ends the colour.
    int length = 2;
    if (at + 1 < m_paramCount && m_params[at + 1] == 5)
        length = 3;
    else if (at + 1 < m_paramCount && m_params[at + 1] == 2)
        length = 5;
    // In 38;2;10 only 3 of the 5 numbers arrived, so the length is cut to 3 and nothing past the
    // list is read.
    length = std::min(length, m_paramCount - at);
    if (debugLogging()) {
        QByteArray numbers;
        for (int k = at; k < at + length; ++k)
            numbers += (k > at ? ";" : "") + QByteArray::number(m_params[k]);
        qDebug() << "******** QVTerm - Unsupported extended colour." << numbers.constData() << "in"
                 << quotedChunk(chunk);
    }
    return length;
}
