#include "files/ImageFileViewer.h"
#include "base/ChildTeardown.h"
#include "base/SettingsKeys.h"
#include "files/SaveFileHelper.h"

#include "ui_ImageFileViewer.h"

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

// Every way the viewer closes ends here: Escape, and closing its window, which rejects a
// dialog that is shown. The window is kept for the next viewer.
void ImageFileViewer::done(int result)
{
    QSettings().setValue(SettingsKeys::inGroup(SettingsKeys::FileViewerGroup, SettingsKeys::Geometry), saveGeometry());
    QDialog::done(result);
}

void ImageFileViewer::clickedSave()
{
    SaveFileHelper::saveAs(this, name, data);
}
