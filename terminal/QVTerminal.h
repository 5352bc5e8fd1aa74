#pragma once

#include "terminal/QVTCharFormat.h"
#include "terminal/QVTLayout.h"
#include "terminal/QVTParser.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QTimer>

class QAction;
class QIODevice;

// A VT100-style terminal view: shows the screen model in a fixed-width font with a
// blinking block cursor, reads a session's output from an I/O device and interprets it,
// and writes keys, pastes and middle-button clicks to the same device, with optional local
// echo. It knows nothing of the session's protocol.
class QVTerminal : public QAbstractScrollArea, private QVTParser::Listener
{
    Q_OBJECT
public:
    static constexpr int Margin = 3;
    static constexpr int BlinkIntervalMs = 500;
    // Output is read and interpreted at most this much per turn of the event loop, so that
    // a large packet leaves the interface responsive while it is shown.
    static constexpr qint64 SliceBytes = 1024 * 1024;
    // As much as one packet of the largest size a link accepts.
    static constexpr qint64 DefaultBacklogLimit = 256 * 1024 * 1024;
    // The shipped monospace font, for a system whose fixed font is not fixed-pitch.
    static const QString ShippedMonospaceFamily;

    explicit QVTerminal(QWidget* parent = nullptr);
    ~QVTerminal() override;

    // Not owned. Output already waiting on it is shown at once, a large amount in slices.
    void setIODevice(QIODevice* device);
    // What may wait on the device between turns of the event loop: beyond it, output is
    // interpreted at once, so that a session sending faster than it can be shown does not
    // make the buffer grow without end.
    void setBacklogLimit(qint64 bytes) { m_backlogLimit = bytes; }

    // The font itself when it is fixed-pitch, otherwise the shipped monospace font of the
    // same size: text stays on the grid whatever fonts the system has.
    static QFont fixedPitchFont(const QFont& preferred);

    bool echo() const { return m_echo; }
    void setEcho(bool echo) { m_echo = echo; }
    bool crlf() const { return m_crlf; }
    void setCrlf(bool crlf) { m_crlf = crlf; }

    QVTCharFormat format() const { return m_parser.format(); }
    // Sets the configured format and the format of the cells written next.
    void setFormat(const QVTCharFormat& format);

    const QVTLayout& layout() const { return m_layout; }
    const QVTParser& parser() const { return m_parser; }
    QPoint cursorPos() const { return m_parser.cursorPos(); }
    bool isCursorVisible() const { return m_cursorVisible; }
    int cellWidth() const { return m_cellWidth; }
    int cellHeight() const { return m_cellHeight; }
    // At least 1 each, whatever the viewport's size.
    int visibleRows() const;
    int visibleColumns() const;

    void scrollToCursor();
    void resetCursorBlink();

public slots:
    // To the device; with local echo, also shown.
    void writeData(const QByteArray& data);
    // The clipboard's text in Latin-1, through writeData.
    void paste();

protected slots:
    // Interprets one slice of what waits on the device (more while more than the backlog
    // limit waits); the rest follows in later turns of the event loop.
    void read();
    // Interprets one chunk after whatever output still waits on the device, then brings the
    // cursor into view and schedules one repaint.
    void appendData(const QByteArray& data);
    void appendString(const QString& str);
    void toggleCursor();

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void interpret(const QByteArray& data);
    qint64 waitingBytes() const;
    void updatePasteAction();
    void bell() override;
    void bufferScrolled() override;
    void measureCells();
    void refreshScrollRanges();
    bool canWrite() const;
    void writeToDevice(const QByteArray& bytes);
    QRect cursorRect() const;

    int m_cellWidth = 1;
    int m_cellHeight = 1;
    QPointer<QIODevice> m_device;
    QVTLayout m_layout;
    QVTParser m_parser;
    QTimer m_cursorTimer;
    QTimer m_readTimer;
    qint64 m_backlogLimit = DefaultBacklogLimit;
    bool m_cursorVisible = true;
    bool m_echo = false;
    bool m_crlf = false;
    QAction* m_pasteAction;
};
