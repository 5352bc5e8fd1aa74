/*
 * Copies the connection's printers into a two-column model, name then description, which the combo
 * box and its drop-down tree share. The constructor does all the reading, so later changes to the
 * connection's list don't reach an open dialog. Both getters read the widgets directly.
 */
#include "files/FileDialogPrint.h"
#include "ui_FileDialogPrint.h"

#include "base/WindowTextFit.h"
#include "connection/MainConnection.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTreeView>

FileDialogPrint::FileDialogPrint(MainConnection* connection, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::FileDialogPrint)
{
    ui->setupUi(this);
    connect(ui->okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    const QList<QStringList> printers = connection ? connection->printers() : QList<QStringList>();
    const QString defaultPrinter = connection ? connection->defaultPrinter() : QString();
    m_printers = new QStandardItemModel(printers.size(), 2, this);
    // Stays 0 when no name equals the default, so the first printer is preselected.
    int defaultRow = 0;
    for (int row = 0; row < printers.size(); ++row) {
        // value() gives an empty string where an entry is too short; at() would assert.
        const QString name = printers.at(row).value(0);
        const QString description = printers.at(row).value(1);
        m_printers->setData(m_printers->index(row, 0), name);
        // A description that only repeats the name leaves its cell empty.
        if (!description.isEmpty() && description != name)
            m_printers->setData(m_printers->index(row, 1), description);
        // Several printers of the default's name: the last one is chosen.
        if (m_printers->index(row, 0).data().toString() == defaultPrinter)
            defaultRow = row;
    }

    auto* view = new QTreeView(this);
    view->setModel(m_printers);
    view->resizeColumnToContents(0);
    view->resizeColumnToContents(1);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setAllColumnsShowFocus(true);
    view->setRootIsDecorated(false);
    view->header()->hide();
    // Wide enough for both columns: the description is what tells printers apart.
    view->setMinimumWidth(qMax(view->width(), view->header()->length() + 2 * view->frameWidth()));

    ui->printBox->setModel(m_printers);
    // Column 0 makes the closed box, and so currentText(), give the name without the description.
    ui->printBox->setModelColumn(0);
    ui->printBox->setView(view);
    // Must follow setModel(), which resets the current index. With no printers, row 0 doesn't
    // exist and nothing is selected.
    ui->printBox->setCurrentIndex(defaultRow);
    WindowTextFit::install(this);
}

FileDialogPrint::~FileDialogPrint() = default;

QString FileDialogPrint::printer() const
{
    return ui->printBox->currentText();
}

QString FileDialogPrint::formType() const
{
    return ui->formEdit->text();
}
