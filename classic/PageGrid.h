#pragma once

#include <QButtonGroup>
#include <QList>
#include <QRect>
#include <QString>

class ClassicApplicationWidget;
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

    explicit PageGrid(ClassicApplicationWidget* page);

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
    // Hands the focus to the ring menu when it is inside widget, and forgets widget as the
    // current field.
    void releaseWidget(QWidget* widget);

    ClassicApplicationWidget* m_page;
    QList<int> m_breaks;
    QButtonGroup m_buttons;
};
