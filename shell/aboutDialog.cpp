#include "shell/aboutDialog.h"

#include "ui_aboutDialog.h"

#include "connection/ProtocolUtil.h"

aboutDialog::aboutDialog(QWidget* parent)
    : QDialog(parent, Qt::Popup)
    , ui(new Ui::aboutDialog)
{
    setAttribute(Qt::WA_DeleteOnClose);
    ui->setupUi(this);
    ui->version->setText(QStringLiteral("version %1").arg(QLatin1String(Protocol::ClientVersion)));
    ui->legalNotice->setText(tr("Copyright \u00a9 Quenmark. All rights reserved.\n"
                                "Copying or distributing this program without permission is prohibited."));
    show();
}

aboutDialog::~aboutDialog() = default;
