/*
 * Shows a terminal's screen and carries bytes between it and a QIODevice. Incoming bytes go from
 * read() or appendData() through interpret() to the parser, which updates the layout that
 * paintEvent() later draws. Keys, pastes and middle clicks go out through writeToDevice(); with
 * echo on, typed text and pastes also come back through appendData(). The parser holds the cursor
 * and the font, from which measureCells() takes the cell size. A change of font or size therefore
 * needs measureCells() before refreshScrollRanges(), and scrollToCursor() only after both.
 */
#include "terminal/QVTerminal.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QIODevice>
#include <QKeyEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {

const QColor TextColour(0xee, 0xee, 0xee);
// paintEvent() fills the exposed area with this colour first and then skips cells that have it, so
// cells in the default format need no fill of their own.
const QColor BackgroundColour(0x23, 0x26, 0x29);
const QColor CursorColour(0xbb, 0xbb, 0xbb);

} // namespace

const QString QVTerminal::ShippedMonospaceFamily = QStringLiteral("Source Code Pro");

QVTerminal::QVTerminal(QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_parser(m_layout, this)
{
    QVTCharFormat format;
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(13);
    format.setFont(fixedPitchFont(font));
    format.setForeground(TextColour);
    format.setBackground(BackgroundColour);
    m_parser.setFormat(format);
    // Output may arrive before the first show or resize: the scroll ranges need cells.
    measureCells();

    m_cursorTimer.setInterval(BlinkIntervalMs);
    connect(&m_cursorTimer, &QTimer::timeout, this, &QVTerminal::toggleCursor);
    m_cursorTimer.start();

    // An interval of 0 fires on a later turn of the event loop, so pending input and paints get
    // their chance between two slices of a large output.
    m_readTimer.setSingleShot(true);
    m_readTimer.setInterval(0);
    connect(&m_readTimer, &QTimer::timeout, this, &QVTerminal::read);

    m_pasteAction = new QAction(tr("Paste"), this);
    m_pasteAction->setShortcut(QKeySequence(QStringLiteral("Shift+Ctrl+V")));
    // Each session page has a terminal: a window-wide shortcut would be ambiguous.
    m_pasteAction->setShortcutContext(Qt::WidgetShortcut);
    connect(m_pasteAction, &QAction::triggered, this, &QVTerminal::paste);
    addAction(m_pasteAction);
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &QVTerminal::updatePasteAction);
    updatePasteAction();

    // Scroll bar values count lines and columns, not pixels: paintEvent() takes them as the index
    // of the first line and column to draw.
    verticalScrollBar()->setPageStep(10);
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setPageStep(10);
    horizontalScrollBar()->setSingleStep(1);
    refreshScrollRanges();
}

QVTerminal::~QVTerminal() = default;

QFont QVTerminal::fixedPitchFont(const QFont& preferred)
{
    // A system without a monospace font answers with a proportional one.
    if (QFontInfo(preferred).fixedPitch())
        return preferred;
    QFont shipped(preferred);
    shipped.setFamily(ShippedMonospaceFamily);
    return shipped;
}

void QVTerminal::setIODevice(QIODevice* device)
{
    if (m_device)
        disconnect(m_device, nullptr, this, nullptr);
    m_device = device;
    if (device) {
        connect(device, &QIODevice::readyRead, this, &QVTerminal::read);
        // readyRead tells only of new bytes; those already waiting would stay unshown until more
        // came.
        read();
    }
}

void QVTerminal::setFormat(const QVTCharFormat& format)
{
    m_parser.setFormat(format);
    measureCells();
    refreshScrollRanges();
    viewport()->update();
}

int QVTerminal::visibleRows() const
{
    // Whole rows only: a viewport 410 high with cells of 20 gives (410 - 6) / 20 = 20 rows. One
    // smaller than its margins would give zero or less, hence the floor of 1.
    return std::max(1, (viewport()->height() - 2 * Margin) / m_cellHeight);
}

int QVTerminal::visibleColumns() const
{
    return std::max(1, (viewport()->width() - 2 * Margin) / m_cellWidth);
}

void QVTerminal::measureCells()
{
    const QFontMetrics metrics(m_parser.format().font());
    // The width of M stands for all characters, which holds for a fixed-pitch font. Neither size
    // may be 0, because the row, column and paint calculations divide by them.
    m_cellWidth = std::max(1, metrics.horizontalAdvance(QLatin1Char('M')));
    m_cellHeight = std::max(1, metrics.height());
}

void QVTerminal::refreshScrollRanges()
{
    // With 100 lines and 24 visible rows the range is 0 to 76, so the highest value puts the last
    // line at the bottom. Content that fits gives 0 to 0.
    verticalScrollBar()->setRange(0, std::max(0, m_layout.lineCount() - visibleRows()));
    horizontalScrollBar()->setRange(0, std::max(0, m_layout.columnCount() - visibleColumns()));
}

void QVTerminal::scrollToCursor()
{
    const QPoint cursor = m_parser.cursorPos();
    QScrollBar* vertical = verticalScrollBar();
    if (vertical->value() > cursor.y())
        vertical->setValue(cursor.y());
    else if (vertical->value() < cursor.y() - (visibleRows() - 1))
        vertical->setValue(cursor.y() - (visibleRows() - 1));
    QScrollBar* horizontal = horizontalScrollBar();
    if (horizontal->value() > cursor.x())
        horizontal->setValue(cursor.x());
    else if (horizontal->value() < cursor.x() - (visibleColumns() - 1))
        horizontal->setValue(cursor.x() - (visibleColumns() - 1));
}

void QVTerminal::resetCursorBlink()
{
    m_cursorVisible = true;
    m_cursorTimer.start();
}

bool QVTerminal::canWrite() const
{
    return m_device && m_device->isWritable();
}

void QVTerminal::writeToDevice(const QByteArray& bytes)
{
    if (canWrite() && !bytes.isEmpty())
        m_device->write(bytes);
}

void QVTerminal::writeData(const QByteArray& data)
{
    if (!m_device)
        return;
    writeToDevice(data);
    if (m_echo)
        appendData(data);
}

void QVTerminal::paste()
{
    writeData(QApplication::clipboard()->text().toLatin1());
}

qint64 QVTerminal::waitingBytes() const
{
    return m_device && m_device->isReadable() ? m_device->bytesAvailable() : 0;
}

void QVTerminal::read()
{
    // With 300 MiB waiting and the default limit of 256 MiB, the loop takes 44 slices of 1 MiB and
    // stops at 256; with 3 MiB waiting it takes one and leaves 2 to the timer. The count is asked
    // for again after each slice, since the device may have gone or received more.
    qint64 waiting = waitingBytes();
    if (waiting <= 0)
        return;
    do {
        interpret(m_device->read(std::min(waiting, SliceBytes)));
        waiting = waitingBytes();
    } while (waiting > m_backlogLimit);
    if (waiting > 0)
        m_readTimer.start();
}

void QVTerminal::appendData(const QByteArray& data)
{
    // Local echo comes after the output that arrived before it.
    for (qint64 waiting = waitingBytes(); waiting > 0; waiting = waitingBytes())
        interpret(m_device->read(std::min(waiting, SliceBytes)));
    m_readTimer.stop();
    interpret(data);
}

void QVTerminal::interpret(const QByteArray& data)
{
    setUpdatesEnabled(false);
    m_parser.feed(data);
    scrollToCursor();
    resetCursorBlink();
    viewport()->update();
    setUpdatesEnabled(true);
}

void QVTerminal::appendString(const QString& str)
{
    if (str.isEmpty())
        return;
    resetCursorBlink();
    m_parser.writeString(str);
}

void QVTerminal::bell()
{
    QApplication::beep();
}

void QVTerminal::bufferScrolled()
{
    // The ranges have to follow the layout before interpret() calls scrollToCursor(), whose new
    // value would otherwise be clamped to the old end.
    refreshScrollRanges();
}

QRect QVTerminal::cursorRect() const
{
    const QPoint cursor = m_parser.cursorPos();
    // The + 1 leaves one empty cell to the left of the text, the same offset as in paintEvent().
    // With cells 10 wide and no scrolling, column 0 starts at 3 + 10 = 13.
    const int x = Margin + (cursor.x() - horizontalScrollBar()->value() + 1) * m_cellWidth;
    const int y = Margin + (cursor.y() - verticalScrollBar()->value()) * m_cellHeight;
    return QRect(x, y, m_cellWidth, m_cellHeight);
}

void QVTerminal::toggleCursor()
{
    m_cursorVisible = !m_cursorVisible;
    viewport()->update(cursorRect());
}

bool QVTerminal::event(QEvent* event)
{
    // Tab is the terminal's own key: it must not move the focus.
    if (event->type() == QEvent::KeyPress && canWrite()) {
        auto* key = static_cast<QKeyEvent*>(event);
        // QWidget::event() uses a plain Tab for the focus before keyPressEvent() runs, so it is
        // caught here. With Ctrl or Alt it goes on, and keyPressEvent() sends it.
        if (key->key() == Qt::Key_Tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            writeToDevice(QByteArray(1, '\t'));
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void QVTerminal::keyPressEvent(QKeyEvent* event)
{
    if (!canWrite()) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // The parser's cursor key mode chooses the prefix: Up is ESC O A with it and ESC [ A without.
    // Home and End follow the same switch.
    const QByteArray cursorPrefix = m_parser.cursorKeysMode() ? QByteArray("\x1bO") : QByteArray("\x1b[");
    switch (event->key()) {
    case Qt::Key_Tab:
        writeToDevice(QByteArray(1, '\t'));
        return;
    case Qt::Key_Backspace:
        writeToDevice(QByteArray(1, '\x7f'));
        return;
    case Qt::Key_Home:
        writeToDevice(cursorPrefix + 'H');
        return;
    case Qt::Key_End:
        writeToDevice(cursorPrefix + 'F');
        return;
    case Qt::Key_Left:
        writeToDevice(cursorPrefix + 'D');
        return;
    case Qt::Key_Up:
        writeToDevice(cursorPrefix + 'A');
        return;
    case Qt::Key_Right:
        writeToDevice(cursorPrefix + 'C');
        return;
    case Qt::Key_Down:
        writeToDevice(cursorPrefix + 'B');
        return;
    default:
        break;
    }
    const QString text = event->text();
    if (text == QLatin1String("\r")) {
        // This bypasses writeData() because what is sent and what is echoed can differ: with crlf
        // on, the device gets CR LF while the echo is a lone LF.
        writeToDevice(m_crlf ? QByteArray("\r\n") : QByteArray("\n"));
        if (m_echo)
            appendData(QByteArray("\n"));
        return;
    }
    if (!text.isEmpty()) {
        writeData(text.toLatin1());
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void QVTerminal::mousePressEvent(QMouseEvent* event)
{
    QClipboard* clipboard = QApplication::clipboard();
    if (event->button() == Qt::MiddleButton && clipboard->supportsSelection())
        writeData(clipboard->text(QClipboard::Selection).toLatin1());
    QAbstractScrollArea::mousePressEvent(event);
}

void QVTerminal::updatePasteAction()
{
    m_pasteAction->setEnabled(!QApplication::clipboard()->text().isEmpty());
}

void QVTerminal::contextMenuEvent(QContextMenuEvent* event)
{
    updatePasteAction();
    // Not exec(): a nested loop could end the session, and the widget, under the menu.
    auto* menu = new QMenu(this);
    // Closing deletes the menu only: the paste action belongs to the terminal and is merely shown
    // in it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(m_pasteAction);
    menu->popup(event->globalPos());
}

void QVTerminal::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    measureCells();
    refreshScrollRanges();
    scrollToCursor();
}

bool QVTerminal::viewportEvent(QEvent* event)
{
    return QAbstractScrollArea::viewportEvent(event);
}

void QVTerminal::paintEvent(QPaintEvent* event)
{
    // Reading through the modifiable lineAt would count every painted line as written.
    const QVTLayout& layout = m_layout;
    QPainter painter(viewport());
    painter.setFont(m_parser.format().font());
    painter.fillRect(event->rect(), BackgroundColour);

    const QRegion& region = event->region();
    const int firstLine = verticalScrollBar()->value();
    const int firstColumn = horizontalScrollBar()->value();
    // Rounds up so that a partly visible line is drawn too: a height of 101 with cells of 20 gives
    // (100 + 20) / 20 = 6. An empty layout makes lastLine -1, and the loop does not run.
    const int shownLines = (viewport()->height() - 1 + m_cellHeight) / m_cellHeight;
    const int lastLine = std::min(firstLine + shownLines, layout.lineCount() - 1);
    const int width = viewport()->width();
    for (int i = std::max(firstLine, 0); i <= lastLine; ++i) {
        const int top = Margin + (i - firstLine) * m_cellHeight;
        if (!region.intersects(QRect(0, top, width, m_cellHeight)))
            continue;
        const QVector<QVTChar>& cells = layout.lineAt(i).chars();
        for (int j = firstColumn; j < cells.size(); ++j) {
            const QVTChar& cell = cells.at(j);
            const QRect rect(Margin + (j - firstColumn + 1) * m_cellWidth, top - 1, m_cellWidth, m_cellHeight + 2);
            if (rect.left() > width)
                break;
            const QVTCharFormat& format = cell.format();
            if (format.background() != BackgroundColour)
                painter.fillRect(rect, format.background());
            painter.setPen(format.foreground());
            // Unclipped: a glyph as wide as its cell keeps its outer strokes.
            painter.drawText(rect, Qt::AlignCenter | Qt::TextDontClip, QString(cell.c()));
        }
    }
    // Painted last and opaque, so a lit cursor covers the character in its cell.
    if (m_cursorVisible)
        painter.fillRect(cursorRect(), CursorColour);
}
