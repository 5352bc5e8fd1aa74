#include "files/FileViewer.h"
#include "base/ChildTeardown.h"
#include "base/SafeTextDocument.h"
#include "base/SettingsKeys.h"
#include "base/UiHelpers.h"
#include "files/SaveFileHelper.h"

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
    // Before the font is set: a document takes the control's font when the font changes.
    auto* document = SafeTextDocument::installIn(ui->textEdit);

    QSettings settings;
    settings.beginGroup(SettingsKeys::FileViewerGroup);
    restoreGeometry(settings.value(SettingsKeys::Geometry).toByteArray());
    ensureWidgetWithinDesktop(this);
    const qreal pointSize = settings.value(SettingsKeys::FontPointSize, ui->textEdit->font().pointSizeF()).toReal();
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

    // As the control's own automatic detection would, but through the document that loads
    // nothing from outside.
    if (Qt::mightBeRichText(text))
        document->setMarkup(text);
    else
        ui->textEdit->setPlainText(text);

    connect(ui->buttonSave, &QPushButton::clicked, this, &FileViewer::clickedSave);
    connect(ui->buttonPrint, &QPushButton::clicked, this, &FileViewer::clickedPrint);
    setSizeGripEnabled(true);
}

FileViewer::~FileViewer()
{
    ChildTeardown::release(this);
    delete ui;
}

void FileViewer::closeEvent(QCloseEvent* event)
{
    QSettings settings;
    settings.beginGroup(SettingsKeys::FileViewerGroup);
    settings.setValue(SettingsKeys::Geometry, saveGeometry());
    settings.setValue(SettingsKeys::FontPointSize, ui->textEdit->font().pointSizeF());
    event->accept();
}

void FileViewer::setFileBytes(const QByteArray& bytes)
{
    m_fileBytes = bytes;
    m_hasFileBytes = true;
}

void FileViewer::clickedSave()
{
    SaveFileHelper::saveAs(this, windowTitle(),
                           m_hasFileBytes ? m_fileBytes : ui->textEdit->toPlainText().toLocal8Bit());
}

void FileViewer::clickedPrint()
{
    emit printFile(ui->textEdit->toPlainText());
}
