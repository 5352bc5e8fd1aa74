#pragma once

#include "classic/FieldValidator.h"
#include "classic/VuProperties.h"

#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>

class EntryStandIns;
class QGridLayout;
class QLineEdit;
class QPushButton;
class VuDateEdit;
struct VuFieldState;

// One input or display field of a classic screen. The server drives it with a display
// attribute mask and a column type, which choose how it shows itself (its display mode);
// it keeps the data the server last sent so that the page can tell whether the user
// changed it. Key events of its inner widgets go first to a key receiver (the form page).
class VuFieldWidget : public VuProperties
{
    Q_OBJECT
    Q_PROPERTY(QString toolTip READ toolTip WRITE setToolTip DESIGNABLE false)
    Q_PROPERTY(bool propReadOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(QString labelName READ labelName WRITE setLabelName)

public:
    // The column type of the server's data; the key names are read at run time.
    // The type is fixed so that any value the server sends can be held as it came.
    enum VuFieldColumnType : int
    {
        VUGUI_CHAR = 512,
        VUGUI_NUMBER = 513,
        VUGUI_MONEY = 514,
        VUGUI_DATE = 515,
        VUGUI_LOGICAL = 516,
        VUGUI_TEXT = 517,
        VUGUI_BLOB = 518,
    };
    Q_ENUM(VuFieldColumnType)

    // 0 before the first mode is set; 1 entry, 2 drop-down entry, 3 button, 4 identifier
    // with security button, 5 date entry, 6 read-only date as text, 7 text blob,
    // 8 multi-element row.
    using DisplayMode = int;
    // The display attribute bit mask of the server's put-field message.
    using VuDisplayAttributes = int;

    static constexpr VuDisplayAttributes AttrAlignRight = 0x2;
    static constexpr VuDisplayAttributes AttrUpshift = 0x4;
    static constexpr VuDisplayAttributes AttrReverse = 0x8;
    static constexpr VuDisplayAttributes AttrDropDown = 0x10;
    static constexpr VuDisplayAttributes AttrButton = 0x20;
    static constexpr VuDisplayAttributes AttrIdentifier = 0x40;
    static constexpr VuDisplayAttributes AttrAutonext = 0x100;
    static constexpr VuDisplayAttributes AttrLabelField = 0x10000;
    static constexpr VuDisplayAttributes AttrMultiElement = 0x20000;
    static constexpr VuDisplayAttributes AttrHighlight = 0x40000;
    static constexpr VuDisplayAttributes AttrRequired = 0x80000;

    // The longest text a field takes (a line edit's own limit); a longer propLength makes
    // the field no wider.
    static constexpr int MaxLength = 32767;

    // Appended to the label of a required field.
    static const QString RequiredSuffix;

    explicit VuFieldWidget(QWidget* parent = nullptr);
    ~VuFieldWidget() override;

    void setDisplayAttributes(VuDisplayAttributes attributes, VuFieldColumnType type);
    VuDisplayAttributes displayAttributes() const { return m_attributes; }
    VuFieldColumnType columnType() const { return m_columnType; }

    void setDisplayMode(DisplayMode mode);
    DisplayMode displayMode() const { return m_displayMode; }

    // Stores the value as the one the server sent and shows it.
    void setData(const QString& data);
    // The value now shown (typed text included); see the display modes for which shows what.
    QString data() const;

    void setColor(const QString& color);
    QString color() const { return m_color; }

    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);

    QString labelName() const { return m_labelName; }
    void setLabelName(const QString& labelName);
    bool isAsteriskShown() const { return m_asteriskShown; }

    bool autonext() const { return m_autonext; }

    // True when the user changed the entry since the server last set it (entry modes only).
    bool isModified() const;
    void resetModified();

    // Keyboard focus with Qt::OtherFocusReason, then the entry's text selected.
    void setFocus();

    void getState(VuFieldState& state) const;
    void setState(const VuFieldState& state);

    // Makes the receiver see the inner widgets' events first, with the field as the
    // watched object; no event filter is installed on the field itself. Held guarded.
    void installEventFilter(QObject* receiver);
    QObject* keyReceiver() const { return m_keyReceiver; }

    void repolish();
    void updateReadOnlyDisplay();
    void rebuildMultiElement(const QString& data);
    // The label and rule widgets of a multi-element row (children of the field's parent).
    QList<QWidget*> elements() const;
    // True for such an element: it belongs to its field, which makes and deletes it, and
    // not to the grid it stands in.
    static bool isMultiElement(const QWidget* widget);

    // A read-only field of display modes 1 to 4 and 6 then shows its value without inner
    // widgets of its own, measured and painted through these stand-ins, and makes them when
    // it becomes editable, or is first focused, clicked or pointed at. Set before the first
    // display mode.
    void setStandIns(EntryStandIns* standIns);
    // True while the field shows its value without its inner widgets.
    bool isStoodIn() const { return m_stoodIn; }

    // For a form designer: the mode follows the lookup, include and button properties.
    void setDesignerMode();
    void updateDesignerMode();
    bool isDesignerMode() const { return m_designerMode; }

    bool eventFilter(QObject* watched, QEvent* event) override;
    void setVisible(bool visible) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    FieldValidator* validator() { return &m_validator; }

signals:
    void focusIn();
    void lostFocus();
    void dropdownClicked();
    void idSecClicked();
    void buttonClicked();

public slots:
    void calculateMinimumWidth();

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private slots:
    void adjustFieldLength(int length);
    void textEdited(const QString& text);
    // Tells the user which typed or pasted characters the server cannot take.
    void inputRefused();

private:
    QLineEdit* makeLineEdit(const QString& objectName);
    // Builds the inner widgets of the display mode into the field's empty grid.
    void makeInnerWidgets(QGridLayout* grid);
    // Makes the inner widgets of a field that has shown its value without them.
    void makeStoodInWidgets();
    // A mouse or context menu event that came to the field, for the inner widget lying under
    // the point: it reaches that widget. False when there is none.
    bool passToInnerWidget(QEvent* event);
    void makeDropDownButton();
    void takeStyleSpacing();
    QString dateText(const QString& data) const;
    QWidget* innerButton() const;
    void deleteElements();

    FieldValidator m_validator;
    DisplayMode m_displayMode = 0;
    QLineEdit* m_lineEdit = nullptr;
    QPushButton* m_button = nullptr;
    VuDateEdit* m_dateEdit = nullptr;
    QList<QPointer<QWidget>> m_elements;
    VuDisplayAttributes m_attributes = 0;
    VuFieldColumnType m_columnType = VUGUI_CHAR;
    QString m_color;
    QString m_data;
    bool m_autonext = false;
    bool m_readOnly = false;
    QPointer<QObject> m_keyReceiver;
    bool m_designerMode = false;
    QString m_labelName;
    bool m_asteriskShown = false;
    // The pointer hovers over the inner widgets (the last hover event they had).
    bool m_hovering = false;

    QPointer<EntryStandIns> m_standIns;
    // Showing its value without its inner widgets: the text its line edit would hold (the
    // value within its maximum length) or its button would show, the line edit's minimum
    // width and its horizontal scroll.
    bool m_stoodIn = false;
    QString m_stoodInText;
    int m_stoodInMaxLength = MaxLength;
    int m_stoodInMinimumWidth = 0;
    int m_stoodInScroll = 0;
    // The minimum size measured with the stand-in; invalid until measured again.
    mutable QSize m_stoodInMinimumSize;
    // The inner widget a press that came to the field went on to; so do its moves and release.
    QPointer<QWidget> m_mouseTarget;
};

using VuFieldColumnType = VuFieldWidget::VuFieldColumnType;
using VuDisplayAttributes = VuFieldWidget::VuDisplayAttributes;

// What the screen stack keeps of one field to restore it later.
struct VuFieldState
{
    VuFieldWidget* field = nullptr;
    VuDisplayAttributes attributes = 0;
    VuFieldColumnType columnType = VuFieldWidget::VUGUI_CHAR;
    QString color;
    QString data;
    bool readOnly = false;
};
