#include "classic/EntryStandIns.h"

#include "classic/VuFieldWidget.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTextLayout>
#include <QWidgetItem>

namespace {

// Margins a line edit keeps around its text inside its contents (QLineEditPrivate's).
constexpr int HorizontalMargin = 2;

// The display modes with stand-ins, by what a read-only field of the mode holds.
enum Kind
{
    NoStandIn,
    // A one-line entry, a drop-down entry (whose button shows only while editable) and a
    // date shown as text: a line edit.
    Entry,
    // An identifier: a line edit holding its security button.
    Identifier,
    // A button field: a button, disabled while read-only.
    Button,
};

Kind kindOf(const VuFieldWidget* field)
{
    switch (field->displayMode()) {
    case 1:
    case 2:
    case 6:
        return Entry;
    case 4:
        return Identifier;
    case 3:
        return Button;
    default:
        return NoStandIn;
    }
}

// The field's mode with the properties of a field that the application style sheet selects
// its inner widgets by, and the font they would inherit from it.
EntryStandIns::Look lookOf(const VuFieldWidget* field)
{
    const int flags = (field->propReverse() ? 1 : 0) | (field->propHighlight() ? 2 : 0)
        | (field->propLabelField() ? 4 : 0) | (field->isReadOnly() ? 8 : 0) | (kindOf(field) << 4);
    return { flags, field->font() };
}

// A button whose style option can be asked for, as its own painting asks for it.
class StandInButton : public QPushButton
{
public:
    using QPushButton::initStyleOption;
    using QPushButton::QPushButton;
};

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
    return kindOf(field) != NoStandIn && !QAccessible::isActive() && field->style() == QApplication::style()
        && field->layoutDirection() == Qt::LeftToRight;
}

bool EntryStandIns::eventFilter(QObject* watched, QEvent* event)
{
    // A stand-in restyled (another theme, another scale) is measured again.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) {
        for (StandIn& standIn : m_standIns) {
            if (standIn.lineEdit == watched || standIn.button == watched)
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
    StandIn& made = m_standIns[look];
    // Made as the field makes its own (VuFieldWidget::makeInnerWidgets).
    switch (kindOf(field)) {
    case Entry:
        made.lineEdit = new QLineEdit(owner);
        made.lineEdit->setObjectName(QStringLiteral("fieldLineEdit"));
        break;
    case Identifier: {
        made.lineEdit = new QLineEdit(owner);
        made.lineEdit->setObjectName(QStringLiteral("fieldIdLineEdit"));
        made.button = new StandInButton(made.lineEdit);
        made.button->setObjectName(QStringLiteral("idSecButton"));
        made.button->setFlat(true);
        made.button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        made.button->setFocusPolicy(Qt::NoFocus);
        made.button->setIconSize(QSize(18, 24));
        auto* inner = new QHBoxLayout(made.lineEdit);
        inner->setContentsMargins(2, 2, 2, 2);
        inner->addStretch(1);
        inner->addWidget(made.button);
        break;
    }
    default:
        made.button = new StandInButton(owner);
        made.button->setObjectName(QStringLiteral("fieldButton"));
        made.button->setEnabled(false);
        break;
    }
    if (made.lineEdit)
        made.lineEdit->setReadOnly(true);
    owner->ensurePolished();
    for (QWidget* watched : { static_cast<QWidget*>(made.lineEdit), static_cast<QWidget*>(made.button) }) {
        if (watched)
            watched->installEventFilter(const_cast<EntryStandIns*>(this));
    }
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

QSize EntryStandIns::minimumSize(const VuFieldWidget* field, int lineEditMinimumWidth, const QString& text) const
{
    StandIn& standIn = this->standIn(field);
    const QMargins margins = field->contentsMargins();
    QSize size;
    if (standIn.lineEdit) {
        size = QSize(lineEditMinimumWidth, lineEditHeight(standIn));
    } else {
        // What the field's grid asks of its button of that text.
        standIn.button->setText(text);
        size = QWidgetItem(standIn.button).minimumSize();
    }
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void EntryStandIns::paint(QPainter* painter, const VuFieldWidget* field, int minimumWidth, const QString& text,
                          Qt::Alignment alignment, int* scroll) const
{
    StandIn& standIn = this->standIn(field);
    if (standIn.lineEdit) {
        paintLineEdit(painter, field, standIn, minimumWidth, text, alignment, scroll);
        return;
    }
    // The button where the field's grid puts it.
    standIn.button->setText(text);
    QWidgetItem item(standIn.button);
    item.setGeometry(field->contentsRect());
    paintButton(painter, field, standIn.button, standIn.button->geometry(), standIn.button->geometry(), false);
}

void EntryStandIns::paintButton(QPainter* painter, const VuFieldWidget* field, QPushButton* button, const QRect& place,
                                const QRect& clip, bool enabled) const
{
    // As QPushButton::paintEvent, with the state of a button of the field: never pressed,
    // focused or pointed at while it stands in.
    QStyleOptionButton option;
    static_cast<StandInButton*>(button)->initStyleOption(&option);
    option.state &= ~(QStyle::State_Enabled | QStyle::State_Active | QStyle::State_HasFocus | QStyle::State_MouseOver
                      | QStyle::State_KeyboardFocusChange);
    if (enabled && field->isEnabled())
        option.state |= QStyle::State_Enabled;
    if (field->window()->testAttribute(Qt::WA_KeyboardFocusChange))
        option.state |= QStyle::State_KeyboardFocusChange;
    if (field->window()->isActiveWindow())
        option.state |= QStyle::State_Active;
    option.rect = QRect(QPoint(0, 0), place.size());
    QPalette palette = button->palette();
    palette.setCurrentColorGroup(!(enabled && field->isEnabled())                     ? QPalette::Disabled
                                     : !field->isVisible() || field->isActiveWindow() ? QPalette::Active
                                                                                      : QPalette::Inactive);
    option.palette = palette;
    painter->save();
    // A widget paints within its own rectangle, and a child within its parent's too.
    painter->setClipRect(clip.intersected(place), Qt::IntersectClip);
    painter->translate(place.topLeft());
    painter->setPen(palette.color(button->foregroundRole()));
    painter->setBrush(palette.brush(button->backgroundRole()));
    painter->setFont(button->font());
    button->style()->drawControl(QStyle::CE_PushButton, &option, painter, button);
    painter->restore();
}

void EntryStandIns::paintLineEdit(QPainter* painter, const VuFieldWidget* field, StandIn& standIn, int minimumWidth,
                                  const QString& text, Qt::Alignment alignment, int* scroll) const
{
    QLineEdit* lineEdit = standIn.lineEdit;
    // Where the field's grid puts its line edit: as wide as the field, its height fixed and
    // held in the middle; never smaller than the line edit's minimum.
    const QRect area = field->contentsRect();
    const int height = lineEditHeight(standIn);
    const int top = area.height() > height ? area.y() + (area.height() - height) / 2 : area.y();
    const QRect place(area.x(), top, qMax(area.width(), minimumWidth), height);

    painter->save();
    // A widget paints within its own rectangle.
    painter->setClipRect(place, Qt::IntersectClip);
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
    painter->setClipRect(r, Qt::IntersectClip);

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

    // An identifier's security button, where the line edit's own layout puts it.
    if (standIn.button) {
        lineEdit->resize(place.size());
        lineEdit->layout()->activate();
        paintButton(painter, field, standIn.button, standIn.button->geometry().translated(place.topLeft()), place,
                    true);
    }
}
