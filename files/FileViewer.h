#pragma once

#include <QByteArray>
#include <QDialog>
#include <QFont>
#include <QString>

namespace Ui {
class FileViewer;
}

// A read-only window on the text of a server file. Text that looks like markup is shown
// formatted, loading nothing from outside itself; Print uses the plain-text form of what is
// shown. Save writes the file's own bytes when the creator handed them over, else the
// plain-text form. The creator sets the window title (the file's display name, also the
// name proposed by Save).
class FileViewer : public QDialog
{
    Q_OBJECT
public:
    explicit FileViewer(const QString& text, QWidget* parent = nullptr);
    ~FileViewer() override;

    // The bytes of the file as they were downloaded: what Save writes.
    void setFileBytes(const QByteArray& bytes);

public slots:
    void done(int result) override;

signals:
    void printFile(QString text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void clickedSave();
    void clickedPrint();

private:
    void storeViewerSettings();

    Ui::FileViewer* ui;
    QByteArray m_fileBytes;
    bool m_hasFileBytes = false;
    // The text's fixed-pitch font at the size the user chose.
    QFont m_font;
    bool m_fontRestorePending = false;
};
