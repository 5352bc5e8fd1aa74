#pragma once

#include "classic/AbstractDraggableOverlay.h"

#include <QList>
#include <QModelIndex>
#include <QScopedPointer>

class QPushButton;
class QAbstractItemModel;

namespace Ui {
class OverlayGridLookup;
}

// The pick of one record from a sortable, read-only table. Every row's key is the integer
// under Qt::UserRole of its column-0 cell, so sorting never changes which key a row answers
// with. Return, Space and O accept the current row, C cancels; typing never searches.
class OverlayGridLookup : public AbstractDraggableOverlay
{
    Q_OBJECT

public:
    // The model is reparented to the table view, which owns it from then on.
    OverlayGridLookup(const QString& title, QAbstractItemModel* model, const QList<int>& hiddenColumns,
                      QWidget* parent);
    ~OverlayGridLookup() override;

    // What the table's printing needs: the title (whole, also when shown elided), the rows
    // and the columns not shown.
    QString title() const;
    QAbstractItemModel* model() const { return m_model; }
    QList<int> hiddenColumns() const { return m_hiddenColumns; }
    // Opens the table-printing dialog on this lookup's rows.
    QPushButton* printButton() const;

signals:
    void accepted(int key);
    void rejected();

public slots:
    void recalculateSize();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void sizeBox() override;
    bool sizesWithPage() const override { return true; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void itemActivated(const QModelIndex& index);
    void okayClicked();
    // Runs the printing dialog in a nested event loop, which may delete this overlay (the
    // channel closing deletes the page and everything on it).
    void printClicked();

private:
    int keyOfRow(const QModelIndex& index) const;

    QScopedPointer<Ui::OverlayGridLookup> m_form;
    QString m_title;
    QAbstractItemModel* m_model;
    QList<int> m_hiddenColumns;
};
