#pragma once

#include "base/TaskPageWidget.h"

#include <QString>
#include <QUrl>

class QLabel;
class QWidget;
namespace Ui {
class BrowserWidget;
}

// A task page showing a web page of the menu server inside the client: its title bar with
// the detach and close buttons, and below it the page. The web page itself lives on the web
// engine, in the library of the web pages (WebPages), whose pages derive from this one; a
// page of this class alone says why web pages cannot be shown here (no library, no engine,
// or what the engine needs is missing).
class BrowserWidget : public TaskPageWidget
{
    Q_OBJECT
public:
    BrowserWidget(const QString& menuTitle, QWidget* parent);
    ~BrowserWidget() override;

    QString title() const override;
    QString acronym() const override;

    // Documents + "/vu_reports".
    static QString reportsFolder();

    // Shows, in place of the web page, why web pages cannot be shown here.
    void showUnavailable(const QString& why);

    // What lives as long as this page and every page it opened, directly or through its
    // children, are open: the page itself where it opens none.
    virtual QObject* familyAnchor();

public slots:
    void setAttached(bool attached) override;
    void setTitle(QString title);
    // Loads the address in the web page; without one, names it below the message. Only a
    // web address (Desktop::isWebAddress) is taken; any other is refused with a log line.
    void setUrl(QUrl url);

signals:
    // Emitted just before the page deletes itself later.
    void removeFromTaskbar();
    BrowserWidget* needNew(QString menuPath);

protected:
    // Loads the address in the web page; false when there is none (this class alone).
    virtual bool loadPage(const QUrl& url);
    QString menuTitle() const { return m_menuTitle; }
    // Puts the page's content below the title bar.
    void setContent(QWidget* content);
    QWidget* contentArea() const;
    void closePage();
    static void tellWhereSaved(const QString& file);

private:
    Ui::BrowserWidget* ui;
    QString m_menuTitle;
    // The address asked for, below the message, where no web page can be shown.
    QLabel* unavailableAddress = nullptr;
};
