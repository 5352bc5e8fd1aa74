// The reference for the start-up benchmark: a bare Qt program showing a dialog of the log-in
// dialog's kind (a heading, labelled user name, password and host fields, two check boxes
// and buttons), and nothing else.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Log in"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Log in to continue")));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Username"), new QLineEdit);
    auto* password = new QLineEdit;
    password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Password"), password);
    auto* host = new QComboBox;
    host->addItem(QStringLiteral("127.0.0.1"));
    form->addRow(QStringLiteral("Host"), host);
    layout->addLayout(form);
    layout->addWidget(new QCheckBox(QStringLiteral("Remember Username")));
    layout->addWidget(new QCheckBox(QStringLiteral("Connect to Default Release")));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.show();
    return app.exec();
}
