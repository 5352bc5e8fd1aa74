#pragma once

#include <QDialog>
#include <QString>

class QCloseEvent;
namespace Ui {
class FileViewer;
}

// A read-only window on the text of a server file. Text that looks like markup is shown
// formatted; Save and Print use the plain-text form of what is shown. The creator sets
// the window title (the file's display name, also the name proposed by Save).
class FileViewer : public QDialog
{
    Q_OBJECT
public:
    explicit FileViewer(const QString& text, QWidget* parent = nullptr);
    ~FileViewer() override;

signals:
    void printFile(QString text);

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void clickedSave();
    void clickedPrint();

private:
    Ui::FileViewer* ui;
};
