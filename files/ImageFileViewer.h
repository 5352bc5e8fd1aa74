#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

class QPixmap;
namespace Ui {
class ImageFileViewer;
}

// A window showing a server file's image at its natural size (scrolled, never shrunk);
// Save writes the file's bytes unchanged.
class ImageFileViewer : public QDialog
{
    Q_OBJECT
public:
    ImageFileViewer(const QString& name, const QByteArray& data, const QPixmap& pixmap, QWidget* parent = nullptr);
    ~ImageFileViewer() override;

public slots:
    void done(int result) override;

private slots:
    void clickedSave();

private:
    Ui::ImageFileViewer* ui;
    QString name;
    QByteArray data;
};
