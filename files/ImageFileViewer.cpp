#include "files/ImageFileViewer.h"
#include "base/ChildTeardown.h"
#include "base/SettingsKeys.h"
#include "files/SaveFileHelper.h"

#include "ui_ImageFileViewer.h"

#include <QCloseEvent>
#include <QPixmap>
#include <QSettings>

ImageFileViewer::ImageFileViewer(const QString& name, const QByteArray& data, const QPixmap& pixmap, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::ImageFileViewer)
    , name(name)
    , data(data)
{
    ui->setupUi(this);
    ui->labelImage->setPixmap(pixmap);
    setWindowTitle(name);
    QSettings settings;
    restoreGeometry(
        settings.value(SettingsKeys::inGroup(SettingsKeys::FileViewerGroup, SettingsKeys::Geometry)).toByteArray());
    connect(ui->buttonSave, &QPushButton::clicked, this, &ImageFileViewer::clickedSave);
    setSizeGripEnabled(true);
}

ImageFileViewer::~ImageFileViewer()
{
    ChildTeardown::release(this);
    delete ui;
}

void ImageFileViewer::closeEvent(QCloseEvent* event)
{
    storeGeometry();
    event->accept();
}

// Escape closes a dialog without a close event: the window is kept as when it is closed.
void ImageFileViewer::done(int result)
{
    storeGeometry();
    QDialog::done(result);
}

void ImageFileViewer::storeGeometry()
{
    QSettings().setValue(SettingsKeys::inGroup(SettingsKeys::FileViewerGroup, SettingsKeys::Geometry), saveGeometry());
}

void ImageFileViewer::clickedSave()
{
    SaveFileHelper::saveAs(this, name, data);
}
