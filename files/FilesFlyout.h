#pragma once

#include "base/Flyout.h"
#include "base/SingleFlyout.h"

#include <QPointer>
#include <QRect>

class FileBrowser;
class QString;
class QWidget;

namespace Menu {
class FileInfoData;
}

// The "Recent Files" pop-up of the task bar's files button: the newest files of a folder
// listing, at most eight, each with a menu of file operations, and a footer that opens the
// file browser. It does no file work itself; every entry forwards to the browser, and
// does nothing once the browser is gone. At most one is shown at a time.
class FilesFlyout : public Flyout
{
    Q_OBJECT
public:
    FilesFlyout(const Menu::FileInfoData& data, FileBrowser* browser);
    ~FilesFlyout() override;

    // Replaces the current pop-up by one for this listing beside the anchor (global
    // coordinates).
    static void showFiles(const Menu::FileInfoData& data, QRect anchor, FileBrowser* browser);
    // Hides and deletes the current pop-up, if any.
    static void hideFiles();
    static FilesFlyout* current() { return s_current.current(); }

private slots:
    void openBrowser();
    void clickView();
    void clickRename();
    void clickCopy();
    void clickDelete();
    void clickDownload();
    void clickPrint();

private:
    QWidget* makeRow(const QString& name, const QString& time, bool withinLimit);
    void addDivider();
    // Calls the browser's prompt for the triggered entry, "/" and its name.
    void forward(void (FileBrowser::*prompt)(QString, QString));
    // The file name of the row whose menu holds the triggered action.
    QString triggeredFileName() const;

    QPointer<FileBrowser> m_browser;
    static SingleFlyout<FilesFlyout> s_current;
};
