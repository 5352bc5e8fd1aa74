#include "classic/VuFieldWidget.h"

#include "base/ServerText.h"
#include "base/UiHelpers.h"
#include "classic/EntryStandIns.h"
#include "classic/VuDateEdit.h"
#include "connection/Latin1Refusal.h"
#include "connection/LogFile.h"

#include <QCoreApplication>
#include <QDate>
#include <QDebug>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QMetaEnum>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSizePolicy>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolTip>

namespace {

const QString DateFormat = QStringLiteral("M/d/yyyy");
const char* const MultiElementProperty = "_multi_element";

// Element widgets stay within the columns the page clears (0 to 998): a long text must not
// grow the grid by a column per character.
constexpr int LastGridColumn = 998;
// One row holds no more elements than it has columns; the server's data is not trusted
// to be that short.
constexpr int MaxElements = LastGridColumn + 1;

void repolishWidget(QWidget* widget)
{
    if (!widget)
        return;
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

bool consistsOf(const QString& text, QChar c)
{
    for (const QChar t : text) {
        if (t != c)
            return false;
    }
    return true;
}

} // namespace

const QString VuFieldWidget::RequiredSuffix = QStringLiteral(" <span style='color:#D61D1D'>*</span>");

VuFieldWidget::VuFieldWidget(QWidget* parent)
    : VuProperties(parent)
{
    setFocusPolicy(Qt::ClickFocus);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);

    connect(this, &VuProperties::propLengthChanged, this, &VuFieldWidget::adjustFieldLength);
    connect(this, &VuProperties::propLabelFieldChanged, this, &VuFieldWidget::repolish);
    connect(this, &VuProperties::propReverseChanged, this, &VuFieldWidget::repolish);
    connect(this, &VuProperties::propHighlightChanged, this, &VuFieldWidget::repolish);
}

VuFieldWidget::~VuFieldWidget()
{
    if (m_displayMode == 8)
        deleteElements();
}

void VuFieldWidget::setDisplayAttributes(VuDisplayAttributes attributes, VuFieldColumnType type)
{
    m_attributes = attributes;
    m_columnType = type;
    m_autonext = attributes & AttrAutonext;
    // Every put-field passes here; the line is not even formatted when the log drops it.
    if (LogFile::level(QtDebugMsg) >= logLevel) {
        const char* typeName = QMetaEnum::fromType<VuFieldColumnType>().valueToKey(type);
        qDebug() << "field" << objectName()
                 << qPrintable(QStringLiteral("attributes mask: 0x%1").arg(uint(attributes), 0, 16))
                 << " type:" << (typeName ? typeName : "?");
    }

    // A field declared multi-element keeps its mode whatever the server's mask says.
    if (propMultiElement())
        return;

    setPropReverse(attributes & AttrReverse);
    setPropLabelField(attributes & AttrLabelField);
    setPropHighlight(attributes & AttrHighlight);

    const bool required = attributes & AttrRequired;
    if (!m_labelName.isEmpty() && required != m_asteriskShown) {
        QLabel* label = parentWidget() ? parentWidget()->findChild<QLabel*>(m_labelName) : nullptr;
        if (label) {
            if (required)
                label->setText(label->text() + RequiredSuffix);
            else if (label->text().endsWith(RequiredSuffix))
                label->setText(label->text().left(label->text().size() - RequiredSuffix.size()));
            m_asteriskShown = required;
            repolishWidget(label);
        } else {
            qWarning() << "'Required' field" << objectName() << "label widget not found. Asterisk not shown.";
            m_asteriskShown = false;
        }
    }

    DisplayMode mode = m_displayMode;
    bool valid = true;
    if (type == VUGUI_BLOB) {
        mode = 7;
    } else if (type == VUGUI_DATE) {
        mode = (m_readOnly || propLabelField()) ? 6 : 5;
    } else if (attributes & AttrIdentifier) {
        mode = 4;
    } else {
        switch (attributes & (AttrDropDown | AttrButton | AttrMultiElement)) {
        case 0:
            mode = 1;
            break;
        case AttrDropDown:
            mode = 2;
            break;
        case AttrButton:
            mode = 3;
            break;
        case AttrMultiElement:
            mode = 8;
            break;
        default:
            valid = false;
            qWarning() << "Field" << objectName() << "Invalid display mode mask:"
                       << qPrintable(QStringLiteral("0x%1").arg(uint(attributes), 0, 16));
            break;
        }
    }
    if (valid)
        setDisplayMode(mode);

    if (m_lineEdit) {
        const bool right = (attributes & AttrAlignRight) && m_displayMode != 4;
        m_lineEdit->setAlignment(right ? Qt::AlignRight : Qt::AlignLeft);
        m_validator.setUpshift(attributes & AttrUpshift);
    }
}

QLineEdit* VuFieldWidget::makeLineEdit(const QString& objectName)
{
    auto* lineEdit = new QLineEdit(this);
    lineEdit->setObjectName(objectName);
    lineEdit->setReadOnly(m_readOnly);
    lineEdit->installEventFilter(this);
    return lineEdit;
}

void VuFieldWidget::makeDropDownButton()
{
    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("fieldComboBoxButton"));
    m_button->setFlat(true);
    m_button->setFixedSize(18, 18);
    // Over the lower right of the line edit, and next after it in the focus chain, as if it
    // had been made with it; a hover seen before it was made shows on it.
    static_cast<QGridLayout*>(layout())->addWidget(m_button, 1, 1);
    QWidget::setTabOrder(m_lineEdit, m_button);
    if (m_hovering)
        m_button->setProperty("editIsHovering", true);
    connect(m_button, &QPushButton::clicked, this, &VuFieldWidget::dropdownClicked);
}

QString VuFieldWidget::dateText(const QString& data) const
{
    if (data.isEmpty())
        return QString();
    const QDate date = QDate::fromString(data, DateFormat);
    return date.isValid() ? date.toString(DateFormat) : QString();
}

void VuFieldWidget::setDisplayMode(DisplayMode mode)
{
    if (mode == m_displayMode)
        return;
    if (m_displayMode == 8)
        rebuildMultiElement(QString());

    m_lineEdit = nullptr;
    m_button = nullptr;
    m_dateEdit = nullptr;
    m_hovering = false;
    m_stoodIn = false;
    // The old inner widgets go; none of them may stay the field's focus proxy.
    setFocusProxy(nullptr);
    // The first mode fills the empty grid the field was made with.
    auto* grid = m_displayMode == 0 ? qobject_cast<QGridLayout*>(layout()) : nullptr;
    const bool newGrid = !grid || grid->count() != 0;
    if (newGrid) {
        deleteLayout(layout());
        grid = new QGridLayout(this);
        grid->setContentsMargins(0, 0, 0, 0);
    }
    m_displayMode = mode;
    if (newGrid)
        takeStyleSpacing();

    // A read-only field shows its value itself until its inner widgets are needed: the text
    // its line edit would be given, within the maximum length it would have, or its button's.
    if (m_standIns && m_readOnly && m_standIns->canStandIn(this)) {
        m_stoodIn = true;
        m_stoodInScroll = 0;
        m_stoodInMaxLength = mode == 4 ? 11 : propLength() != 0 ? propLength() : MaxLength;
        m_stoodInText = mode == 3 ? m_data : (mode == 6 ? dateText(m_data) : m_data).left(m_stoodInMaxLength);
        update();
    } else {
        makeInnerWidgets(grid);
    }
    calculateMinimumWidth();
    updateReadOnlyDisplay();
}

void VuFieldWidget::makeInnerWidgets(QGridLayout* grid)
{
    QWidget* proxy = nullptr;
    switch (m_displayMode) {
    case 1:
    case 6:
        m_lineEdit = makeLineEdit(QStringLiteral("fieldLineEdit"));
        m_lineEdit->setText(m_displayMode == 6 ? dateText(m_data) : m_data);
        m_lineEdit->setValidator(&m_validator);
        grid->addWidget(m_lineEdit, 0, 0);
        break;
    case 2:
        m_lineEdit = makeLineEdit(QStringLiteral("fieldLineEdit"));
        m_lineEdit->setText(m_data);
        m_lineEdit->setValidator(&m_validator);
        grid->addWidget(m_lineEdit, 0, 0, 2, 2);
        // The drop-down button shows only while the field is editable; it is made then.
        break;
    case 3:
        m_button = new QPushButton(this);
        m_button->setObjectName(QStringLiteral("fieldButton"));
        m_button->setText(m_data);
        m_button->setEnabled(!m_readOnly);
        grid->addWidget(m_button, 0, 0);
        connect(m_button, &QPushButton::clicked, this, &VuFieldWidget::buttonClicked);
        break;
    case 4: {
        m_lineEdit = makeLineEdit(QStringLiteral("fieldIdLineEdit"));
        m_lineEdit->setText(m_data);
        m_lineEdit->setValidator(&m_validator);
        grid->addWidget(m_lineEdit, 0, 0);
        m_button = new QPushButton(m_lineEdit);
        m_button->setObjectName(QStringLiteral("idSecButton"));
        m_button->setFlat(true);
        m_button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        m_button->setFocusPolicy(Qt::NoFocus);
        m_button->setCursor(Qt::PointingHandCursor);
        m_button->setIconSize(QSize(18, 24));
        auto* inner = new QHBoxLayout(m_lineEdit);
        inner->setContentsMargins(2, 2, 2, 2);
        inner->addStretch(1);
        inner->addWidget(m_button);
        connect(m_button, &QPushButton::clicked, this, &VuFieldWidget::idSecClicked);
        break;
    }
    case 5:
        m_dateEdit = new VuDateEdit(this);
        m_dateEdit->setObjectName(QStringLiteral("fieldDate"));
        m_dateEdit->setText(m_data);
        m_dateEdit->setReadOnly(m_readOnly);
        m_dateEdit->setValidator(&m_validator);
        m_dateEdit->installEventFilter(this);
        grid->addWidget(m_dateEdit, 0, 0);
        break;
    case 7:
        grid->setSpacing(0);
        grid->setColumnStretch(1, 0);
        m_lineEdit = makeLineEdit(QStringLiteral("fieldBlobLine"));
        m_lineEdit->setReadOnly(true);
        m_lineEdit->setText(m_data);
        grid->addWidget(m_lineEdit, 0, 0);
        m_button = new QPushButton(this);
        m_button->setObjectName(QStringLiteral("fieldBlobButton"));
        m_button->setIconSize(QSize(24, 24));
        grid->addWidget(m_button, 0, 1);
        connect(m_button, &QPushButton::clicked, this, &VuFieldWidget::buttonClicked);
        break;
    case 8: {
        auto* frame = new QFrame(this);
        frame->setObjectName(QStringLiteral("multiElementFrame"));
        frame->installEventFilter(this);
        grid->addWidget(frame, 0, 0);
        proxy = frame;
        rebuildMultiElement(m_data);
        break;
    }
    default:
        break;
    }

    // The inner widgets follow the field in the focus chain, whenever they are made.
    QWidget* previous = this;
    QWidget* const inners[]
        = { m_lineEdit, m_dateEdit, m_button && m_button->parentWidget() == this ? m_button : nullptr };
    for (QWidget* inner : inners) {
        if (inner && inner->focusPolicy() != Qt::NoFocus) {
            QWidget::setTabOrder(previous, inner);
            previous = inner;
        }
    }
    if (m_displayMode == 3 || m_displayMode == 7)
        proxy = m_button;
    else if (m_dateEdit)
        proxy = m_dateEdit;
    else if (m_lineEdit)
        proxy = m_lineEdit;
    setFocusProxy(proxy);

    if (QLineEdit* entry = m_dateEdit ? m_dateEdit : m_lineEdit)
        connect(entry, &QLineEdit::inputRejected, this, &VuFieldWidget::inputRefused);
    if (m_lineEdit) {
        connect(m_lineEdit, &QLineEdit::textEdited, this, &VuFieldWidget::textEdited);
        if (m_displayMode == 4)
            m_lineEdit->setMaxLength(11);
        else if (propLength() != 0)
            m_lineEdit->setMaxLength(propLength());
    } else if (m_dateEdit) {
        connect(m_dateEdit, &QLineEdit::textEdited, this, &VuFieldWidget::textEdited);
        if (propLength() != 0)
            m_dateEdit->setMaxLength(propLength());
    }
}

void VuFieldWidget::setStandIns(EntryStandIns* standIns)
{
    m_standIns = standIns;
}

void VuFieldWidget::makeStoodInWidgets()
{
    if (!m_stoodIn)
        return;
    m_stoodIn = false;
    makeInnerWidgets(static_cast<QGridLayout*>(layout()));
    // What it has shown: its line edit's text within the maximum length it had, aligned as
    // the last attributes said, its width as it was measured then.
    if (m_lineEdit) {
        m_lineEdit->setMaxLength(m_stoodInMaxLength);
        m_lineEdit->setText(m_stoodInText);
        const bool right = (m_attributes & AttrAlignRight) && m_displayMode != 4;
        m_lineEdit->setAlignment(right ? Qt::AlignRight : Qt::AlignLeft);
        m_validator.setUpshift(m_attributes & AttrUpshift);
        m_lineEdit->setMinimumWidth(m_stoodInMinimumWidth);
    }
    if (isVisible()) {
        for (QWidget* inner : { static_cast<QWidget*>(m_lineEdit), static_cast<QWidget*>(m_button) }) {
            if (inner && inner->parentWidget() == this)
                inner->show();
        }
    }
    layout()->activate();
}

bool VuFieldWidget::passToInnerWidget(QEvent* event)
{
    if (event->type() == QEvent::ContextMenu) {
        auto* menu = static_cast<QContextMenuEvent*>(event);
        QWidget* target = childAt(menu->pos());
        if (!target || !isAncestorOf(target))
            return false;
        QContextMenuEvent passed(menu->reason(), target->mapFrom(this, menu->pos()), menu->globalPos(),
                                 menu->modifiers());
        QCoreApplication::sendEvent(target, &passed);
        event->setAccepted(passed.isAccepted());
        return true;
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->type() == QEvent::MouseButtonPress || mouse->type() == QEvent::MouseButtonDblClick)
        m_mouseTarget = childAt(mouse->pos());
    QWidget* target = m_mouseTarget;
    if (!target)
        return false;
    if (mouse->type() == QEvent::MouseButtonRelease && mouse->buttons() == Qt::NoButton)
        m_mouseTarget = nullptr;
    const QPoint at = target->mapFrom(this, mouse->localPos().toPoint());
    QMouseEvent passed(mouse->type(), at, mouse->windowPos(), mouse->screenPos(), mouse->button(), mouse->buttons(),
                       mouse->modifiers(), mouse->source());
    QCoreApplication::sendEvent(target, &passed);
    event->setAccepted(passed.isAccepted());
    return true;
}

void VuFieldWidget::setData(const QString& data)
{
    m_data = data;
    if (m_stoodIn) {
        if (m_displayMode == 3) {
            // A button is as wide as its text.
            m_stoodInText = data;
            m_stoodInMinimumSize = QSize();
            updateGeometry();
        } else {
            m_stoodInText = (m_displayMode == 6 ? dateText(data) : data).left(m_stoodInMaxLength);
        }
        update();
        return;
    }
    switch (m_displayMode) {
    case 1:
    case 2:
    case 4:
    case 7:
        m_lineEdit->setText(data);
        break;
    case 3:
        m_button->setText(data);
        break;
    case 5:
        m_dateEdit->setText(data);
        break;
    case 6:
        m_lineEdit->setText(dateText(data));
        break;
    case 8:
        rebuildMultiElement(data);
        break;
    default:
        break;
    }
}

QString VuFieldWidget::data() const
{
    switch (m_displayMode) {
    case 1:
    case 2:
    case 4:
        return m_stoodIn ? m_stoodInText : m_lineEdit->text();
    case 7:
        return m_lineEdit->text();
    case 5:
        return m_dateEdit->text();
    case 6:
    case 8:
        return m_data;
    default:
        return QString();
    }
}

void VuFieldWidget::setColor(const QString& color)
{
    m_color = color;
}

void VuFieldWidget::setReadOnly(bool readOnly)
{
    if (readOnly == m_readOnly)
        return;
    m_readOnly = readOnly;
    // A date field switches between the date entry and its plain text.
    if (m_columnType == VUGUI_DATE)
        setDisplayAttributes(m_attributes, m_columnType);
    // An entry makes its line edit when it first becomes editable.
    if (!readOnly)
        makeStoodInWidgets();
    updateReadOnlyDisplay();
    repolish();
}

void VuFieldWidget::setLabelName(const QString& labelName)
{
    m_labelName = labelName;
}

bool VuFieldWidget::isModified() const
{
    switch (m_displayMode) {
    case 1:
    case 2:
    case 4:
    case 5:
        return data() != m_data;
    default:
        return false;
    }
}

void VuFieldWidget::resetModified()
{
    switch (m_displayMode) {
    case 1:
    case 2:
    case 4:
    case 5:
        m_data = data();
        break;
    default:
        break;
    }
}

void VuFieldWidget::setFocus()
{
    makeStoodInWidgets();
    QWidget::setFocus(Qt::OtherFocusReason);
    if (m_lineEdit && (m_displayMode == 1 || m_displayMode == 2 || m_displayMode == 4))
        m_lineEdit->selectAll();
    else if (m_dateEdit && m_displayMode == 5)
        m_dateEdit->selectAll();
}

void VuFieldWidget::getState(VuFieldState& state) const
{
    state.field = const_cast<VuFieldWidget*>(this);
    state.attributes = m_attributes;
    state.columnType = m_columnType;
    state.color = m_color;
    // A button field reports no value, but its label is what it shows and must come back.
    state.data = m_displayMode == 3 ? m_data : data();
    state.readOnly = m_readOnly;
}

void VuFieldWidget::setState(const VuFieldState& state)
{
    setDisplayAttributes(state.attributes, state.columnType);
    m_color = state.color;
    setData(state.data);
    setReadOnly(state.readOnly);
}

void VuFieldWidget::installEventFilter(QObject* receiver)
{
    m_keyReceiver = receiver;
}

void VuFieldWidget::repolish()
{
    // Stood in, the field takes the stand-in of its new look, which may be sized otherwise.
    if (m_stoodIn) {
        m_stoodInMinimumSize = QSize();
        updateGeometry();
        update();
    }
    repolishWidget(m_lineEdit);
    repolishWidget(m_button);
    repolishWidget(m_dateEdit);
}

void VuFieldWidget::updateReadOnlyDisplay()
{
    if (m_stoodIn)
        return;
    switch (m_displayMode) {
    case 1:
    case 4:
    case 6:
        m_lineEdit->setReadOnly(m_readOnly);
        break;
    case 2:
        m_lineEdit->setReadOnly(m_readOnly);
        if (!m_readOnly && !m_button)
            makeDropDownButton();
        if (m_button)
            m_button->setVisible(!m_readOnly);
        break;
    case 3:
        m_button->setEnabled(!m_readOnly);
        break;
    case 5:
        m_dateEdit->setReadOnly(m_readOnly);
        break;
    default:
        break;
    }
}

void VuFieldWidget::calculateMinimumWidth()
{
    // Before its first mode a field shows nothing and has nothing to size. Sizing it would
    // polish it under the style sheet inside the loader's container (its length is set
    // there), and the move into the page would undo that polish and do it again.
    if (m_displayMode == 0)
        return;
    switch (m_displayMode) {
    case 1:
    case 2:
    case 4:
    case 6:
    case 7:
        if (m_stoodIn && m_standIns) {
            m_stoodInMinimumWidth = m_standIns->minimumWidth(this, int(qBound(0, propLength(), MaxLength)));
            m_stoodInMinimumSize = QSize();
            updateGeometry();
        } else if (m_lineEdit) {
            m_lineEdit->ensurePolished();
            // The length comes from the server: the field is never wider than the longest
            // text a line edit takes, and the width is taken in 64 bits.
            const qint64 advance = QFontMetrics(m_lineEdit->font()).horizontalAdvance(QLatin1Char('G'));
            const qint64 characters = qBound<qint64>(0, propLength(), MaxLength);
            const int contentWidth = int(qMin<qint64>(advance * characters, QWIDGETSIZE_MAX / 2));
            QStyleOptionFrame option;
            option.initFrom(m_lineEdit);
            const QSize size = m_lineEdit->style()->sizeFromContents(QStyle::CT_LineEdit, &option,
                                                                     QSize(contentWidth, 18), m_lineEdit);
            m_lineEdit->setMinimumWidth(size.width() + 5);
        }
        break;
    default:
        break;
    }
    adjustSize();
}

void VuFieldWidget::adjustFieldLength(int length)
{
    if (length != 0 && m_lineEdit)
        m_lineEdit->setMaxLength(length);
    if (length != 0 && m_stoodIn && m_displayMode != 3) {
        m_stoodInMaxLength = length;
        m_stoodInText = m_stoodInText.left(length);
        update();
    }
    calculateMinimumWidth();
}

void VuFieldWidget::textEdited(const QString& text)
{
    // With no length there is no "field full": a zero length would submit after every key.
    if (!m_autonext || propLength() <= 0 || text.size() < propLength())
        return;
    qDebug() << "autonext! ==>";
    QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, Qt::Key_Enter, Qt::NoModifier));
}

void VuFieldWidget::inputRefused()
{
    const QString refused = m_validator.takeRefused();
    auto* entry = qobject_cast<QLineEdit*>(sender());
    if (refused.isEmpty() || !entry)
        return;
    QToolTip::showText(entry->mapToGlobal(QPoint(0, entry->height())), latin1Refusal(refused), entry);
}

bool VuFieldWidget::isMultiElement(const QWidget* widget)
{
    return widget->property(MultiElementProperty).isValid();
}

QList<QWidget*> VuFieldWidget::elements() const
{
    QList<QWidget*> alive;
    for (const QPointer<QWidget>& element : m_elements) {
        if (element)
            alive.append(element);
    }
    return alive;
}

void VuFieldWidget::deleteElements()
{
    const QList<QPointer<QWidget>> elements = m_elements;
    m_elements.clear();
    for (const QPointer<QWidget>& element : elements)
        delete element.data();
}

void VuFieldWidget::rebuildMultiElement(const QString& data)
{
    deleteElements();
    if (data.isEmpty())
        return;

    // The elements go into the grid that holds the field, on the field's own row; a field
    // that is not an item of its parent's grid gets none.
    QWidget* parent = parentWidget();
    auto* grid = parent ? qobject_cast<QGridLayout*>(parent->layout()) : nullptr;
    const int index = grid ? grid->indexOf(this) : -1;
    if (index < 0) {
        qDebug() << "Field" << objectName() << "is not in a grid: no multi-element row";
        return;
    }
    int myRow = 0;
    int myColumn = 0;
    int rowSpan = 0;
    int columnSpan = 0;
    grid->getItemPosition(index, &myRow, &myColumn, &rowSpan, &columnSpan);

    bool ok = false;
    const int rowNumber = data.leftRef(3).toInt(&ok, 10);
    if (!ok) {
        qWarning() << "Field" << objectName() << "Could not parse multi-element data (a)";
        return;
    }
    if (data.size() < 4)
        return;

    int pos = 3;
    while (pos < data.size()) {
        if (m_elements.size() == MaxElements) {
            qWarning() << "Field" << objectName()
                       << "Too many multi-element items, the rest is ignored:" << MaxElements;
            return;
        }
        const bool alignRight = data.at(pos) == QLatin1Char('r');
        ++pos;
        const QStringRef columnText = data.midRef(pos, 3);
        const int column = columnText.size() == 3 ? columnText.toInt(&ok, 10) : 0;
        if (columnText.size() != 3 || !ok) {
            qWarning() << "Field" << objectName() << "Could not parse multi-element data (b)";
            return;
        }
        pos += 3;
        int end = data.indexOf(QLatin1Char('|'), pos);
        if (end < 0)
            end = data.size();
        const QString text = data.mid(pos, end - pos);
        pos = end + 1;

        qDebug() << "ZZZ"
                 << "row" << rowNumber << " My row,col:" << myRow << myColumn << "    col:" << column
                 << " alignRight:" << alignRight << " text:" << text;

        QWidget* element = nullptr;
        if (consistsOf(text, QLatin1Char('-'))) {
            auto* rule = new QFrame(parent);
            rule->setFrameShape(QFrame::HLine);
            element = rule;
        } else if (consistsOf(text, QLatin1Char('='))) {
            auto* rule = new QFrame(parent);
            rule->setFrameShape(QFrame::HLine);
            rule->setLineWidth(2);
            element = rule;
        } else {
            QLabel* label = ServerText::newPlainLabel(text, parent);
            label->setAlignment((alignRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            element = label;
        }
        element->setProperty(MultiElementProperty, true);

        // A right-aligned text longer than its column allows starts at column 0, and nothing
        // reaches past the last column the page clears.
        int span = qMax(1, text.size());
        int first = alignRight ? column - span + 1 : column;
        first = qBound(0, first, LastGridColumn);
        span = qMin(span, LastGridColumn - first + 1);
        grid->addWidget(element, myRow, first, 1, span);
        element->stackUnder(this);
        m_elements.append(element);
    }
}

void VuFieldWidget::setDesignerMode()
{
    m_designerMode = true;
    connect(this, &VuProperties::propIncludeChanged, this, &VuFieldWidget::updateDesignerMode, Qt::UniqueConnection);
    connect(this, &VuProperties::propButtonChanged, this, &VuFieldWidget::updateDesignerMode, Qt::UniqueConnection);
    connect(this, &VuProperties::propLookupChanged, this, &VuFieldWidget::updateDesignerMode, Qt::UniqueConnection);
    updateDesignerMode();
}

void VuFieldWidget::updateDesignerMode()
{
    if (!propLookup().isEmpty() || !propInclude().isEmpty())
        setDisplayMode(2);
    else if (!propButton().isEmpty())
        setDisplayMode(3);
    else
        setDisplayMode(1);
}

QWidget* VuFieldWidget::innerButton() const
{
    return m_button;
}

bool VuFieldWidget::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Paint:
        return false;
    case QEvent::KeyPress:
        if (m_displayMode == 7 && m_button && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
            m_button->click();
            return true;
        }
        break;
    default:
        break;
    }

    if (m_keyReceiver && m_keyReceiver->eventFilter(this, event))
        return true;

    QWidget* button = innerButton();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (m_displayMode == 8) {
            QWidget::setFocus(Qt::OtherFocusReason);
            return true;
        }
        break;
    case QEvent::FocusIn:
        if (!m_readOnly) {
            emit focusIn();
            if (button) {
                button->setProperty("editHasFocus", true);
                repolishWidget(button);
            }
        } else if (m_displayMode == 8) {
            emit focusIn();
        }
        break;
    case QEvent::FocusOut:
        emit lostFocus();
        if (button) {
            button->setProperty("editHasFocus", false);
            repolishWidget(button);
        }
        break;
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
        m_hovering = event->type() == QEvent::HoverEnter;
        if (button) {
            button->setProperty("editIsHovering", event->type() == QEvent::HoverEnter);
            repolishWidget(button);
        }
        break;
    default:
        break;
    }
    return VuProperties::eventFilter(watched, event);
}

void VuFieldWidget::setVisible(bool visible)
{
    if (m_displayMode == 8) {
        if (visible)
            rebuildMultiElement(m_data);
        else
            deleteElements();
    }
    VuProperties::setVisible(visible);
}

QSize VuFieldWidget::sizeHint() const
{
    return minimumSize();
}

QSize VuFieldWidget::minimumSizeHint() const
{
    // As the field's grid would ask of the line edit it has not made yet.
    if (!m_stoodIn || !m_standIns)
        return VuProperties::minimumSizeHint();
    if (!m_stoodInMinimumSize.isValid())
        m_stoodInMinimumSize = m_standIns->minimumSize(this, m_stoodInMinimumWidth, m_stoodInText);
    return m_stoodInMinimumSize;
}

void VuFieldWidget::takeStyleSpacing()
{
    // Left to itself, the grid asks the style for its spacing each time it measures the
    // field, and under the style sheet every asking is a search of its rules. It is asked
    // here once the field is polished (asked before, the answer would be thrown away by
    // the polish), and again when the style changes. A text blob's grid keeps its own.
    auto* grid = qobject_cast<QGridLayout*>(layout());
    if (!grid || m_displayMode == 7 || !testAttribute(Qt::WA_WState_Polished))
        return;
    grid->setHorizontalSpacing(style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, this));
    grid->setVerticalSpacing(style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing, nullptr, this));
}

bool VuFieldWidget::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        // Focus goes to the line edit: the field makes it now.
        if (m_stoodIn) {
            makeStoodInWidgets();
            if (QWidget* proxy = focusProxy())
                proxy->setFocus(static_cast<QFocusEvent*>(event)->reason());
            return true;
        }
        break;
    case QEvent::Enter:
        // Under the pointer the field is its real self: the pointer's shape, hovering and
        // tool tips are its line edit's.
        makeStoodInWidgets();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        makeStoodInWidgets();
        Q_FALLTHROUGH();
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::ContextMenu:
        // The press that made the line edit came to the field, and so do the moves and the
        // release that belong to it (and the menu a right press asks for).
        if (passToInnerWidget(event))
            return true;
        break;
    default:
        break;
    }
    const bool handled = VuProperties::event(event);
    if (event->type() == QEvent::Polish)
        takeStyleSpacing();
    return handled;
}

void VuFieldWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::StyleChange)
        takeStyleSpacing();
    // The line edit it stands in for would take the change and resize.
    if (m_stoodIn
        && (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange
            || event->type() == QEvent::EnabledChange || event->type() == QEvent::ActivationChange)) {
        m_stoodInMinimumSize = QSize();
        updateGeometry();
        update();
    }
    VuProperties::changeEvent(event);
}

void VuFieldWidget::resizeEvent(QResizeEvent* event)
{
    Q_UNUSED(event)
}

void VuFieldWidget::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    if (!m_stoodIn || !m_standIns)
        return;
    QPainter painter(this);
    const bool right = (m_attributes & AttrAlignRight) && m_displayMode != 4;
    m_standIns->paint(&painter, this, m_stoodInMinimumWidth, m_stoodInText, right ? Qt::AlignRight : Qt::AlignLeft,
                      &m_stoodInScroll);
}
