#pragma once

#include <QFont>
#include <QHash>
#include <QObject>
#include <QScopedPointer>
#include <QSize>
#include <QString>

class QLineEdit;
class QPainter;
class QStyleOptionFrame;
class QWidget;
class VuFieldWidget;

// What lets a read-only entry field show its value before it has a line edit of its own:
// for each look (the field's properties that the application style sheet selects on, its
// font and its direction) a hidden field of that look with a read-only line edit, whose
// rules the style applies. With it a field is measured and painted as its line edit would
// be, until the field makes one (when it becomes editable or is first used).
class EntryStandIns : public QObject
{
    Q_OBJECT
public:
    explicit EntryStandIns(QObject* parent = nullptr);
    ~EntryStandIns() override;

    // Whether the field can do without its line edit now: its stand-in draws as a line edit
    // of the field would (the field's style is the application's, its direction left to
    // right) and no accessibility client reads line edits.
    bool canStandIn(const VuFieldWidget* field) const;

    // The minimum width the field's line edit would be given for a length of characters.
    int minimumWidth(const VuFieldWidget* field, int characters) const;
    // The field's minimum size with a line edit of that minimum width.
    QSize minimumSize(const VuFieldWidget* field, int lineEditMinimumWidth) const;
    // Paints the text as the field's read-only line edit of that minimum width, not focused,
    // would show it after its text was set; scroll is the line edit's horizontal scroll, kept
    // from one painting to the next as the line edit keeps it.
    void paint(QPainter* painter, const VuFieldWidget* field, int lineEditMinimumWidth, const QString& text,
               Qt::Alignment alignment, int* scroll) const;

    bool eventFilter(QObject* watched, QEvent* event) override;

    // What selects a stand-in: the field's properties the style sheet selects on, and its
    // font.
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
        // The height the field's grid would give the line edit; -1 until measured again.
        int height = -1;
    };
    StandIn& standIn(const VuFieldWidget* field) const;
    int lineEditHeight(StandIn& standIn) const;
    // The frame option the line edit would take from itself (QLineEdit::initStyleOption),
    // for a line edit of the field's state.
    QStyleOptionFrame frameOption(const VuFieldWidget* field, const QLineEdit* standIn, const QRect& rect) const;

    // Holds the stand-ins; hidden, never shown.
    QScopedPointer<QWidget> m_holder;
    mutable QHash<Look, StandIn> m_standIns;
};

uint qHash(const EntryStandIns::Look& look, uint seed = 0);
