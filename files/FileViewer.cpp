#include "files/FileViewer.h"
#include "base/ChildTeardown.h"
#include "base/ContainedTextEdit.h"
#include "base/SettingsKeys.h"
#include "base/UiHelpers.h"
#include "files/SaveFileHelper.h"

#include "ui_FileViewer.h"

#include <QFontDatabase>
#include <QPointer>
#include <QSettings>
#include <QTimer>

FileViewer::FileViewer(const QString& text, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::FileViewer)
{
    // The text box makes its document (one that loads nothing from outside) before the
    // font is set: a document takes the control's font when the font changes.
    ui->setupUi(this);

    QSettings settings;
    settings.beginGroup(SettingsKeys::FileViewerGroup);
    restoreGeometry(settings.value(SettingsKeys::Geometry).toByteArray());
    ensureWidgetWithinDesktop(this);
    const qreal pointSize = settings.value(SettingsKeys::FontPointSize, ui->textEdit->font().pointSizeF()).toReal();
    settings.endGroup();

    m_font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_font.setStyleHint(QFont::TypeWriter);
    if (pointSize > 0)
        m_font.setPointSizeF(pointSize);
    // Styled first, with the plain font: what a later change of style gives back.
    ui->textEdit->ensurePolished();
    ui->textEdit->installEventFilter(this);
    ui->textEdit->setFont(m_font);

    // As the control's own automatic detection would, but contained, in the document that
    // loads nothing from outside.
    if (Qt::mightBeRichText(text))
        ui->textEdit->setMarkup(text);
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

// The control zooms by setting its own font, a point a wheel step, which is the size it then
// keeps. The application style sheet gives every widget the body font and size each time it
// is applied (at a change of theme or scale), and its removal gives back the font the control
// had when it was first styled: the control takes its fixed-pitch font at its last size back
// once the style is in place. A style sheet of the control's own would keep the font, but
// would undo every zoom.
bool FileViewer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->textEdit && event->type() == QEvent::FontChange) {
        const QFont font = ui->textEdit->font();
        // The zoom keeps the font's family and kind; the style sheet's font, and the plain one
        // the control had when it was first styled, are of another kind.
        if (font.family() == m_font.family() && font.styleHint() == m_font.styleHint()) {
            m_font.setPointSizeF(font.pointSizeF());
        } else if (!m_fontRestorePending) {
            m_fontRestorePending = true;
            QTimer::singleShot(0, this, [this] {
                m_fontRestorePending = false;
                ui->textEdit->setFont(m_font);
            });
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Every way the viewer closes ends here: Escape, and closing its window, which rejects a
// dialog that is shown. The window and the text's size are kept for the next viewer.
void FileViewer::done(int result)
{
    storeViewerSettings();
    QDialog::done(result);
}

void FileViewer::storeViewerSettings()
{
    QSettings settings;
    settings.beginGroup(SettingsKeys::FileViewerGroup);
    settings.setValue(SettingsKeys::Geometry, saveGeometry());
    settings.setValue(SettingsKeys::FontPointSize, ui->textEdit->font().pointSizeF());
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
