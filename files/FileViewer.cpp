#include "files/FileViewer.h"
#include "files/SaveFileHelper.h"
#include "settings/UiHelpers.h"

#include "ui_FileViewer.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QPointer>
#include <QSettings>

FileViewer::FileViewer(const QString& text, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::FileViewer)
{
    ui->setupUi(this);

    QSettings settings;
    settings.beginGroup(QStringLiteral("FileViewer"));
    restoreGeometry(settings.value(QStringLiteral("geometry")).toByteArray());
    ensureWidgetWithinDesktop(this);
    const qreal pointSize = settings.value(QStringLiteral("fontPointSize"), ui->textEdit->font().pointSizeF()).toReal();
    settings.endGroup();

    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::TypeWriter);
    if (pointSize > 0)
        font.setPointSizeF(pointSize);
    ui->textEdit->setFont(font);
    // The application style sheet gives every widget the body font; this control keeps
    // its fixed-pitch font and size.
    ui->textEdit->setStyleSheet(QStringLiteral("QTextEdit { font-family: \"%1\"; font-size: %2pt; }")
                                    .arg(font.family())
                                    .arg(font.pointSizeF()));

    ui->textEdit->setText(text);

    connect(ui->buttonSave, &QPushButton::clicked, this, &FileViewer::clickedSave);
    connect(ui->buttonPrint, &QPushButton::clicked, this, &FileViewer::clickedPrint);
    setSizeGripEnabled(true);
}

FileViewer::~FileViewer()
{
    delete ui;
}

void FileViewer::closeEvent(QCloseEvent* event)
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("FileViewer"));
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
    settings.setValue(QStringLiteral("fontPointSize"), ui->textEdit->font().pointSizeF());
    event->accept();
}

void FileViewer::clickedSave()
{
    SaveFileHelper::saveAs(this, windowTitle(), ui->textEdit->toPlainText().toLocal8Bit());
}

void FileViewer::clickedPrint()
{
    emit printFile(ui->textEdit->toPlainText());
}
