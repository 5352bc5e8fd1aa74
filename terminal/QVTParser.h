#pragma once

#include "terminal/QVTCharFormat.h"

#include <QByteArray>
#include <QPoint>
#include <QString>

class QVTLayout;

// Turns the bytes a terminal process writes into cells of a QVTLayout: runs of printable
// characters, a few control characters, and a small subset of VT100 escape and control
// sequences (cursor movement, erasing, deleting characters, insert mode, cursor-key mode,
// bold, underline, reverse and eight colours). Everything else is logged at debug level
// and dropped; an extended (256-colour or direct) colour leaves the colours as they were.
//
// State and parameters survive between calls of feed(), so a sequence may be split
// across chunks. Whatever the input, the parser keeps its memory bounded and its cursor
// inside the layout's 80 columns: parameters are clamped to MaxParamValue and at most
// MaxParams are kept.
class QVTParser
{
public:
    // Told of what the screen model cannot show by itself.
    class Listener
    {
    public:
        virtual ~Listener();
        // BEL was received.
        virtual void bell() = 0;
        // The layout scrolled (it may have grown): scroll ranges depend on its size.
        virtual void bufferScrolled() = 0;
    };

    enum State
    {
        Text = 0,
        Escape = 1, // the byte after ESC
        ControlSequence = 2, // parameters and final byte after ESC [
        CharsetDesignation = 3, // the byte after ESC (
        PrivateControlSequence = 4, // after ESC [ ?
    };

    static constexpr int MaxParams = 16;
    static constexpr int MaxParamValue = 9999;
    // How much of a received chunk an "unhandled" debug line quotes.
    static constexpr int MaxLoggedChunk = 64;

    // The layout must outlive the parser; listener may be null.
    explicit QVTParser(QVTLayout& layout, Listener* listener = nullptr);

    // Parses the bytes of one received chunk. Printable bytes (0x20 to 0x7E, 0xA0 to 0xFF)
    // are written as their Latin-1 characters.
    void feed(const QByteArray& data);
    // Writes the characters at the cursor with the current format, as the printable bytes
    // of feed() are.
    void writeString(const QString& text);

    // The colour of an SGR colour digit ('0' to '9').
    static QColor vt100color(char digit);

    int state() const { return m_state; }
    // The parameters of the control sequence being read.
    QVector<int> params() const;
    bool insertMode() const { return m_insertMode; }
    bool cursorKeysMode() const { return m_cursorKeysMode; }
    // The configured format, which SGR 0 and ESC ( restore.
    const QVTCharFormat& format() const { return m_format; }
    // Sets both the configured and the current format.
    void setFormat(const QVTCharFormat& format);
    // The format given to cells written from now on.
    const QVTCharFormat& currentFormat() const { return m_currentFormat; }
    // (column, row); the row indexes the layout's lines, history included.
    QPoint cursorPos() const { return m_cursor; }
    void setCursorPos(const QPoint& cursor) { m_cursor = cursor; }
    // The last column was written and the wrap waits for the next character.
    bool pendingWrap() const { return m_pendingWrap; }

private:
    template<class Char> void writeChars(const Char* chars, int count);
    void writeOverwrite(QChar c);
    void writeInsert(QChar c);
    void writeSpaces(int count);
    void lineFeed();
    void escape(char byte);
    void controlSequence(char byte, const QByteArray& chunk);
    void finalByte(char byte, const QByteArray& chunk);
    void selectGraphicRendition(const QByteArray& chunk);
    // Logs the extended colour whose 38 or 48 stands at m_params[at] as unsupported and
    // returns how many parameters it takes, 38 or 48 included: none of its numbers may be
    // read as an attribute of its own.
    int skipExtendedColour(int at, const QByteArray& chunk) const;
    void setModes(bool on, const QByteArray& chunk);
    void resetParams();
    int count() const;

    QVTLayout& m_layout;
    Listener* m_listener;

    int m_state = Text;
    int m_params[MaxParams] = {};
    int m_paramCount = 0;
    // More than MaxParams were received: the rest of the sequence's digits are ignored.
    bool m_paramsFull = false;
    bool m_insertMode = false;
    bool m_cursorKeysMode = false;
    QVTCharFormat m_format;
    QVTCharFormat m_currentFormat;
    QPoint m_cursor;
    bool m_pendingWrap = false;
};
