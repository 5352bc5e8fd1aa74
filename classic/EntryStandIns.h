#pragma once

#include <QFont>
#include <QHash>
#include <QObject>
#include <QScopedPointer>
#include <QSize>
#include <QString>

class QLineEdit;
class QPainter;
class QPushButton;
class QStyleOptionButton;
class QStyleOptionFrame;
class QWidget;
class VuFieldWidget;

// What lets a read-only field show its value before it has made its inner widgets: for each
// look (the field's display mode, the properties of the field that the application style
// sheet selects on, and its font) a hidden field of that look holding the inner widgets a
// read-only field of that mode holds (a one-line entry, an identifier with its security
// button, or a button), whose rules the style applies. With them a field is measured and
// painted as its own inner widgets would be, until it makes them (when it becomes editable
// or is first focused, clicked or pointed at).
class EntryStandIns : public QObject
{
    Q_OBJECT
public:
    explicit EntryStandIns(QObject* parent = nullptr);
    ~EntryStandIns() override;

    // Whether the field can do without its inner widgets now: its display mode has
    // stand-ins, they draw as the field's own would (the field's style is the application's,
    // its direction left to right), and no accessibility client reads widgets.
    bool canStandIn(const VuFieldWidget* field) const;

    // The minimum width the field's line edit would be given for a length of characters.
    int minimumWidth(const VuFieldWidget* field, int characters) const;
    // The field's minimum size with a line edit of that minimum width, or with a button
    // showing the text.
    QSize minimumSize(const VuFieldWidget* field, int lineEditMinimumWidth, const QString& text) const;
    // Paints the text as the field's read-only inner widgets would show it after their text
    // was set (without focus, not pointed at): the line edit of that minimum width, or the
    // button. scroll is the line edit's horizontal scroll, kept from one painting to the
    // next as the line edit keeps it.
    void paint(QPainter* painter, const VuFieldWidget* field, int lineEditMinimumWidth, const QString& text,
               Qt::Alignment alignment, int* scroll) const;

    bool eventFilter(QObject* watched, QEvent* event) override;

    // What selects a stand-in.
    struct Look
    {
        int flags;
        QFont font;
        bool operator==(const Look& other) const { return flags == other.flags && font == other.font; }
    };

private:
    struct StandIn
    {
        QLineEdit* lineEdit = nullptr;
        QPushButton* button = nullptr;
        // The height the field's grid would give the line edit; -1 until measured again.
        int height = -1;
    };
    StandIn& standIn(const VuFieldWidget* field) const;
    int lineEditHeight(StandIn& standIn) const;
    void paintLineEdit(QPainter* painter, const VuFieldWidget* field, StandIn& standIn, int minimumWidth,
                       const QString& text, Qt::Alignment alignment, int* scroll) const;
    void paintButton(QPainter* painter, const VuFieldWidget* field, QPushButton* button, const QRect& place,
                     const QRect& clip, bool enabled) const;
    // The frame option the line edit would take from itself (QLineEdit::initStyleOption),
    // for a line edit of the field's state.
    QStyleOptionFrame frameOption(const VuFieldWidget* field, const QLineEdit* standIn, const QRect& rect) const;

    // Holds the stand-ins; hidden, never shown.
    QScopedPointer<QWidget> m_holder;
    mutable QHash<Look, StandIn> m_standIns;
};

uint qHash(const EntryStandIns::Look& look, uint seed = 0);
