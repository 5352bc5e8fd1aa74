#include "classic/OverlayBoxFit.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariant>

#include <algorithm>

namespace {

// The whole text of a button that shows it elided.
const char* const kWholeText = "vuWholeText";

// Puts to where from is in the layouts of from's parent, and takes from out of them.
void replaceInLayout(QWidget* from, QWidget* to)
{
    QWidget* parent = from->parentWidget();
    if (QLayout* layout = parent ? parent->layout() : nullptr)
        delete layout->replaceWidget(from, to);
}

// Gives the focus back, after a part has moved, to the widget in it that had the focus of
// its window: Qt takes the focus from a widget whose parent changes.
class FocusKept
{
public:
    explicit FocusKept(QWidget* part)
    {
        QWidget* focused = part->window()->focusWidget();
        if (focused && (focused == part || part->isAncestorOf(focused)))
            m_focused = focused;
    }
    ~FocusKept()
    {
        if (m_focused)
            m_focused->setFocus(Qt::OtherFocusReason);
    }
    FocusKept(const FocusKept&) = delete;
    FocusKept& operator=(const FocusKept&) = delete;

private:
    QPointer<QWidget> m_focused;
};

// Drops the size hints the layouts of a widget and everything in it keep, bottom up: Qt
// would refresh them from the event loop, and only for widgets shown.
void refreshTree(QWidget* widget)
{
    for (QObject* child : widget->children()) {
        auto* part = qobject_cast<QWidget*>(child);
        if (part && !part->isWindow())
            refreshTree(part);
    }
    if (QLayout* layout = widget->layout())
        layout->invalidate();
    widget->updateGeometry();
}

// Lays out a widget and everything in it at their present sizes, also while hidden, when
// Qt would wait for the widget to be shown.
void layOutTree(QWidget* widget)
{
    if (QLayout* layout = widget->layout()) {
        layout->invalidate();
        layout->activate();
    }
    for (QObject* child : widget->children()) {
        auto* part = qobject_cast<QWidget*>(child);
        if (part && !part->isWindow())
            layOutTree(part);
    }
}

QString oneLine(QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

} // namespace

OverlayBoxFit::OverlayBoxFit(QWidget* box)
    : m_box(box)
{
}

OverlayBoxFit::~OverlayBoxFit() = default;

void OverlayBoxFit::addLine(QLabel* label)
{
    m_parts.append({ Kind::Line, label, nullptr, QString(), QString(), false, false });
}

void OverlayBoxFit::addParagraph(QLabel* label)
{
    m_parts.append(
        { Kind::Paragraph, label, nullptr, QString(), QString(), label->wordWrap(), label->autoFillBackground() });
}

void OverlayBoxFit::addRow(QWidget* row)
{
    m_parts.append({ Kind::Row, row, nullptr, QString(), QString(), false, row->autoFillBackground() });
}

void OverlayBoxFit::fit(const QSize& room, const std::function<void()>& sizeNaturally)
{
    restore();
    m_box->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    sizeNaturally();
    const QSize wanted = m_box->size();
    const QSize bound = room.expandedTo(QSize(0, 0));
    m_box->setMaximumSize(bound);
    if (wanted.width() > bound.width() || wanted.height() > bound.height())
        squeeze(bound, wanted);
}

void OverlayBoxFit::restore()
{
    if (!m_squeezed)
        return;
    m_squeezed = false;
    for (Part& part : m_parts) {
        QWidget* widget = part.widget;
        if (!widget)
            continue;
        if (part.kind == Kind::Line) {
            auto* label = static_cast<QLabel*>(widget);
            label->setMinimumWidth(0);
            // A text set since (a new title) stays.
            if (label->text() == part.elidedText)
                label->setText(part.wholeText);
            continue;
        }
        if (part.area) {
            // Moved straight back, not taken out of the area first, which would leave it
            // without a window for a moment.
            const FocusKept focus(widget);
            replaceInLayout(part.area, widget);
            widget->removeEventFilter(part.area);
            widget->setAutoFillBackground(part.autoFill);
            delete part.area.data();
            widget->show();
        }
        if (part.kind == Kind::Paragraph)
            static_cast<QLabel*>(widget)->setWordWrap(part.wordWrap);
    }
    // The sizes the layouts keep are still those of the fitted parts.
    refreshTree(m_box);
}

void OverlayBoxFit::squeeze(const QSize& room, const QSize& wanted)
{
    m_squeezed = true;
    if (!m_box->layout()) {
        m_box->resize(wanted.boundedTo(room));
        return;
    }
    const int width = std::min(wanted.width(), room.width());
    for (Part& part : m_parts) {
        if (!part.widget)
            continue;
        switch (part.kind) {
        case Kind::Line:
            // The layout may now give it less than its text.
            part.widget->setMinimumWidth(1);
            break;
        case Kind::Paragraph:
            static_cast<QLabel*>(part.widget.data())->setWordWrap(true);
            part.area = scrollAreaFor(part.widget, false);
            break;
        case Kind::Row:
            part.area = scrollAreaFor(part.widget, true);
            break;
        }
    }
    activate(QSize(width, room.height()));

    for (Part& part : m_parts) {
        auto* label = qobject_cast<QLabel*>(part.widget);
        if (part.kind != Kind::Line || !label || label->width() >= label->sizeHint().width())
            continue;
        part.wholeText = label->text();
        part.elidedText
            = label->fontMetrics().elidedText(oneLine(part.wholeText), Qt::ElideRight, label->contentsRect().width());
        label->setText(part.elidedText);
    }

    shareHeight(room.height(), width);
    activate(QSize(width, std::min(heightAt(width), room.height())));
}

QScrollArea* OverlayBoxFit::scrollAreaFor(QWidget* part, bool sideways)
{
    auto* area = new QScrollArea;
    area->setObjectName(part->objectName() + QStringLiteral("Scroll"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setFocusPolicy(Qt::NoFocus);
    area->setVerticalScrollBarPolicy(sideways ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    const FocusKept focus(part);
    replaceInLayout(part, area);
    area->setWidget(part);
    area->show();
    return area;
}

void OverlayBoxFit::shareHeight(int roomHeight, int width)
{
    QList<Part*> rows;
    QList<Part*> paragraphs;
    for (Part& part : m_parts) {
        if (!part.area)
            continue;
        part.area->setFixedHeight(0);
        (part.kind == Kind::Row ? rows : paragraphs).append(&part);
    }
    if (rows.isEmpty() && paragraphs.isEmpty())
        return;
    activate(QSize(width, roomHeight));
    int left = std::max(0, roomHeight - heightAt(width));

    const auto wantedHeight = [](QScrollArea* area) {
        QWidget* content = area->widget();
        const int viewport = area->width();
        int height = content->hasHeightForWidth() ? content->heightForWidth(viewport) : content->sizeHint().height();
        if (content->minimumSizeHint().width() > viewport)
            height += area->horizontalScrollBar()->sizeHint().height();
        return height;
    };
    // A row only scrolls sideways: it is served first.
    for (Part* row : qAsConst(rows)) {
        const int height = std::min(wantedHeight(row->area), left);
        row->area->setFixedHeight(height);
        left -= height;
    }
    for (int i = 0; i < paragraphs.size(); ++i) {
        const int share = left / int(paragraphs.size() - i);
        const int height = std::min(wantedHeight(paragraphs.at(i)->area), share);
        paragraphs.at(i)->area->setFixedHeight(height);
        left -= height;
    }
}

int OverlayBoxFit::heightAt(int width) const
{
    refreshTree(m_box);
    QLayout* layout = m_box->layout();
    if (layout && layout->hasHeightForWidth())
        return m_box->heightForWidth(width);
    return m_box->sizeHint().height();
}

void OverlayBoxFit::activate(const QSize& size)
{
    m_box->resize(size);
    refreshTree(m_box);
    layOutTree(m_box);
}

void OverlayBoxFit::elideButtons(const QList<QAbstractButton*>& buttons, int maxWidth)
{
    for (QAbstractButton* button : buttons) {
        const QVariant whole = button->property(kWholeText);
        const QKeySequence shortcut = button->shortcut();
        if (whole.isValid()) {
            button->setText(whole.toString());
            button->setProperty(kWholeText, QVariant());
        }
        button->ensurePolished();
        const int wanted = button->sizeHint().width();
        if (wanted > maxWidth) {
            const QString text = button->text();
            const QFontMetrics metrics = button->fontMetrics();
            const int padding = wanted - metrics.horizontalAdvance(QString(text).remove(QLatin1Char('&')));
            button->setProperty(kWholeText, text);
            button->setText(metrics.elidedText(oneLine(text), Qt::ElideRight, std::max(0, maxWidth - padding),
                                               Qt::TextShowMnemonic));
        }
        button->setShortcut(shortcut);
    }
}
