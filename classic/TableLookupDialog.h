#pragma once

#include <QDialog>
#include <QModelIndex>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

class QStandardItemModel;
class QTreeView;

// The drop-down list of a field's allowed values: one row per value, one column per
// tab-separated part, the field's value preselected, placed under its anchor within the
// screen. It is as wide as its columns up to the screen's width and as tall as its rows up
// to the screen's height; columns wider than the list scroll sideways. It answers exactly
// once through itemSelected: with the chosen value, or with the value it was opened with
// when the user cancels; later picks are ignored.
class TableLookupDialog : public QDialog
{
    Q_OBJECT

public:
    TableLookupDialog(QWidget* anchor, const QStringList& items, const QString& openingValue, QWidget* parent);

    QString currentSelection() const;
    void moveToFitScreen();
    QSize sizeHint() const override;
    bool hasAnswered() const { return m_answered; }

signals:
    void itemSelected(QString data);

public slots:
    void reject() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void p_itemSelected(const QModelIndex& index);

private:
    void answer(const QString& value);
    QRect availableScreenArea() const;
    int columnsWidth() const;

    QTreeView* m_view;
    QStandardItemModel* m_model;
    QString m_openingValue;
    // The field may be deleted under the open list (cleared rows, a new screen).
    QPointer<QWidget> m_anchor;
    bool m_answered = false;
};
