#include "classic/EntryStandIns.h"

#include "classic/VuFieldWidget.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>

namespace {

// Margins a line edit keeps around its text inside its contents (QLineEditPrivate's).
constexpr int HorizontalMargin = 2;

// The properties of a field that the application style sheet selects its line edit by, with
// the font the line edit would inherit from it.
EntryStandIns::Look lookOf(const VuFieldWidget* field)
{
    const int flags = (field->propReverse() ? 1 : 0) | (field->propHighlight() ? 2 : 0)
        | (field->propLabelField() ? 4 : 0) | (field->isReadOnly() ? 8 : 0);
    return { flags, field->font() };
}

// The colour group a line edit of the field paints with (as QWidget::palette() picks it).
QPalette::ColorGroup colourGroup(const QWidget* field)
{
    if (!field->isEnabled())
        return QPalette::Disabled;
    return !field->isVisible() || field->isActiveWindow() ? QPalette::Active : QPalette::Inactive;
}

} // namespace

uint qHash(const EntryStandIns::Look& look, uint seed)
{
    return qHash(look.font, seed) ^ uint(look.flags);
}

EntryStandIns::EntryStandIns(QObject* parent)
    : QObject(parent)
    , m_holder(new QWidget)
{
    m_holder->setObjectName(QStringLiteral("entryStandIns"));
}

EntryStandIns::~EntryStandIns() = default;

bool EntryStandIns::canStandIn(const VuFieldWidget* field) const
{
    return !QAccessible::isActive() && field->style() == QApplication::style()
        && field->layoutDirection() == Qt::LeftToRight;
}

bool EntryStandIns::eventFilter(QObject* watched, QEvent* event)
{
    // A stand-in restyled (another theme, another scale) is measured again.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) {
        for (StandIn& standIn : m_standIns) {
            if (standIn.lineEdit == watched)
                standIn.height = -1;
        }
    }
    return false;
}

int EntryStandIns::lineEditHeight(StandIn& standIn) const
{
    // The line edit's height is fixed to its hint: a taller field holds it in the middle.
    if (standIn.height < 0)
        standIn.height = qMax(standIn.lineEdit->sizeHint().height(), standIn.lineEdit->minimumSizeHint().height());
    return standIn.height;
}

EntryStandIns::StandIn& EntryStandIns::standIn(const VuFieldWidget* field) const
{
    const Look look = lookOf(field);
    const auto found = m_standIns.find(look);
    if (found != m_standIns.end())
        return found.value();
    auto* owner = new VuFieldWidget(m_holder.data());
    owner->setPropReverse(field->propReverse());
    owner->setPropHighlight(field->propHighlight());
    owner->setPropLabelField(field->propLabelField());
    owner->setReadOnly(field->isReadOnly());
    owner->setFont(field->font());
    auto* lineEdit = new QLineEdit(owner);
    lineEdit->setObjectName(QStringLiteral("fieldLineEdit"));
    lineEdit->setReadOnly(true);
    owner->ensurePolished();
    lineEdit->installEventFilter(const_cast<EntryStandIns*>(this));
    StandIn& made = m_standIns[look];
    made.lineEdit = lineEdit;
    return made;
}

QStyleOptionFrame EntryStandIns::frameOption(const VuFieldWidget* field, const QLineEdit* standIn,
                                             const QRect& rect) const
{
    QStyleOptionFrame option;
    // What QStyleOption::initFrom takes from a line edit in the field: a stand-in never has
    // the focus (the field makes its line edit for that).
    if (field->isEnabled())
        option.state |= QStyle::State_Enabled;
    if (field->window()->testAttribute(Qt::WA_KeyboardFocusChange))
        option.state |= QStyle::State_KeyboardFocusChange;
    if (field->underMouse())
        option.state |= QStyle::State_MouseOver;
    if (field->window()->isActiveWindow())
        option.state |= QStyle::State_Active;
    option.direction = field->layoutDirection();
    option.rect = rect;
    option.palette = standIn->palette();
    option.palette.setCurrentColorGroup(colourGroup(field));
    option.fontMetrics = standIn->fontMetrics();
    option.styleObject = const_cast<QLineEdit*>(standIn);
    // And what QLineEdit::initStyleOption adds.
    option.rect = rect.marginsRemoved(standIn->contentsMargins());
    option.lineWidth
        = standIn->hasFrame() ? standIn->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, standIn) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken | QStyle::State_ReadOnly;
    option.features = QStyleOptionFrame::None;
    return option;
}

int EntryStandIns::minimumWidth(const VuFieldWidget* field, int characters) const
{
    const QLineEdit* lineEdit = standIn(field).lineEdit;
    // As the field sizes its line edit: the advance of 'G' in its font per character.
    const qint64 advance = QFontMetrics(lineEdit->font()).horizontalAdvance(QLatin1Char('G'));
    const int contentWidth = int(qMin<qint64>(advance * characters, QWIDGETSIZE_MAX / 2));
    // The option a new line edit of the field would give (QStyleOption::initFrom): the
    // pointer has not entered it yet, nor has it the focus.
    QStyleOptionFrame option;
    if (field->isEnabled())
        option.state |= QStyle::State_Enabled;
    if (field->window()->testAttribute(Qt::WA_KeyboardFocusChange))
        option.state |= QStyle::State_KeyboardFocusChange;
    if (field->window()->isActiveWindow())
        option.state |= QStyle::State_Active;
    option.direction = field->layoutDirection();
    option.rect = lineEdit->rect();
    option.palette = lineEdit->palette();
    option.palette.setCurrentColorGroup(colourGroup(field));
    option.fontMetrics = lineEdit->fontMetrics();
    option.styleObject = const_cast<QLineEdit*>(lineEdit);
    const QSize size
        = lineEdit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(contentWidth, 18), lineEdit);
    return size.width() + 5;
}

QSize EntryStandIns::minimumSize(const VuFieldWidget* field, int lineEditMinimumWidth) const
{
    const QMargins margins = field->contentsMargins();
    return QSize(lineEditMinimumWidth + margins.left() + margins.right(),
                 lineEditHeight(standIn(field)) + margins.top() + margins.bottom());
}

void EntryStandIns::paint(QPainter* painter, const VuFieldWidget* field, int minimumWidth, const QString& text,
                          Qt::Alignment alignment, int* scroll) const
{
    StandIn& standIn = this->standIn(field);
    const QLineEdit* lineEdit = standIn.lineEdit;
    // Where the field's grid puts its line edit: as wide as the field, its height fixed and
    // held in the middle; never smaller than the line edit's minimum.
    const QRect area = field->contentsRect();
    const int height = lineEditHeight(standIn);
    const int top = area.height() > height ? area.y() + (area.height() - height) / 2 : area.y();
    const QRect place(area.x(), top, qMax(area.width(), minimumWidth), height);

    painter->save();
    painter->translate(place.topLeft());
    QPalette palette = lineEdit->palette();
    palette.setCurrentColorGroup(colourGroup(field));
    // As a painter begun on the line edit starts.
    painter->setPen(palette.color(lineEdit->foregroundRole()));
    painter->setBrush(palette.brush(lineEdit->backgroundRole()));
    painter->setFont(lineEdit->font());
    painter->setLayoutDirection(Qt::LeftToRight);

    // From here as QLineEdit::paintEvent paints a read-only line edit without focus,
    // selection or placeholder.
    const QStyleOptionFrame panel = frameOption(field, lineEdit, QRect(QPoint(0, 0), place.size()));
    QStyle* style = lineEdit->style();
    style->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, painter, lineEdit);
    QRect r = style->subElementRect(QStyle::SE_LineEditContents, &panel, lineEdit);
    r = r.marginsRemoved(lineEdit->textMargins());
    painter->setClipRect(r);

    // The line edit shows non-printing characters as blanks.
    QString shown = text;
    for (QChar& c : shown) {
        if ((c.unicode() < 0x20 && c.unicode() != 0x09) || c == QChar::LineSeparator || c == QChar::ParagraphSeparator
            || c == QChar::ObjectReplacementCharacter)
            c = QLatin1Char(' ');
    }
    QTextLayout layout;
    layout.setCacheEnabled(true);
    layout.setFont(lineEdit->font());
    layout.setText(shown);
    QTextOption option = layout.textOption();
    option.setTextDirection(Qt::LeftToRight);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    const int ascent = qRound(line.ascent());

    const QFontMetrics fm = lineEdit->fontMetrics();
    const int fmHeight = qMax(fm.boundingRect(text).height(), fm.height());
    // Vertically centred, as the line edit's alignment leaves it.
    const int textTop = r.y() + (r.height() - fmHeight + 1) / 2;
    const QRect lineRect(r.x() + HorizontalMargin, textTop, r.width() - 2 * HorizontalMargin, fmHeight);

    // The cursor stands after the text, where setting it leaves it.
    const int cursor = qRound(line.cursorToX(shown.size()));
    const int widthUsed = qRound(line.naturalTextWidth()) + 1;
    const Qt::Alignment horizontal
        = QStyle::visualAlignment(Qt::LeftToRight, alignment) & ~(Qt::AlignAbsolute | Qt::AlignVertical_Mask);
    int& hscroll = *scroll;
    if (widthUsed <= lineRect.width()) {
        if (horizontal == Qt::AlignRight)
            hscroll = widthUsed - lineRect.width() + 1;
        else if (horizontal == Qt::AlignHCenter)
            hscroll = (widthUsed - lineRect.width()) / 2;
        else
            hscroll = 0;
    } else if (cursor - hscroll >= lineRect.width()) {
        hscroll = cursor - lineRect.width() + 1;
    } else if (cursor - hscroll < 0 && hscroll < widthUsed) {
        hscroll = cursor;
    } else if (widthUsed - hscroll < lineRect.width()) {
        hscroll = widthUsed - lineRect.width() + 1;
    } else {
        hscroll = qMax(0, hscroll);
    }
    const QPoint topLeft = lineRect.topLeft() - QPoint(hscroll, ascent - fm.ascent());
    painter->setPen(palette.text().color());
    layout.draw(painter, topLeft, {}, r);
    painter->restore();
}
