#pragma once

#include <QButtonGroup>
#include <QList>
#include <QMultiHash>
#include <QPointer>
#include <QRect>
#include <QString>

class FormBar;
class FormPageState;
class QAbstractButton;
class QGridLayout;
class QWidget;
class VuFieldWidget;

// The form page's character grid: the pages of its page stack (each a grid layout of
// character cells covering the rows from its page break on, and columns 0 to 998), their
// page buttons, the placing and clearing of widgets at absolute cells, the look-up of
// fields, and the flip to the page of the highlighted fields.
class PageGrid
{
public:
    static constexpr int LastColumn = 998;
    // Rows a last page covers beyond its break.
    static constexpr int LastPageRows = 999;
    // The columns the page's width is fitted to (a screen's 80 character columns).
    static constexpr int FittedColumns = 80;

    // True for the ruler that every page keeps across its fitted columns: it belongs to the
    // page, not to a screen, so grid clearing and the screen stack pass it by.
    static bool isColumnRuler(const QWidget* widget);

    // New pages take their column width from the form bar's last fitting.
    PageGrid(FormPageState& state, FormBar* formBar);

    QList<int> breaks() const { return m_breaks; }
    void setPageBreaks(QList<int> breaks);

    // The index of the last page whose break is not greater than row.
    int pageOfRow(int row) const;
    QWidget* page(int index) const;
    QGridLayout* pageGrid(int index) const;
    QAbstractButton* pageButton(int index) const { return m_buttons.button(index); }

    void addWidget(QWidget* widget, int row, int column, int rowSpan, int columnSpan, Qt::Alignment alignment);
    void clearRect(const QRect& rect);

    VuFieldWidget* findField(int screenId, const QString& name, bool quiet) const;

    void flipToHighlight();

private:
    // The absolute rows of page index under the present breaks.
    QRect pageRect(int index) const;
    // Hands the focus to the ring menu when it is inside widget, and forgets the current
    // field when it is widget or lies inside it.
    void releaseWidget(QWidget* widget);
    // Records the fields of a placed cell (the cell itself or those inside it) by name.
    void indexFields(QWidget* cell);
    void indexField(VuFieldWidget* field);
    // The one indexed field that now answers the look-up, or null when none or several do.
    VuFieldWidget* indexedField(int screenId, const QString& name) const;

    FormPageState& m_state;
    FormBar* m_formBar;
    QList<int> m_breaks;
    QButtonGroup m_buttons;
    // A hint, never the truth: the look-up re-checks every entry against the page (alive,
    // same name, same screen id, still inside the page stack), and searches the page itself
    // when the index has no single answer, so a field deleted, moved out or added by other
    // means is found exactly as a search of the page finds it.
    QMultiHash<QString, QPointer<VuFieldWidget>> m_fieldsByName;
    int m_sweepAt = 64;
};
