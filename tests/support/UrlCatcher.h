#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

namespace vutest {

// Receives the addresses handed to the desktop in place of its handlers: set it for each
// scheme to catch with QDesktopServices::setUrlHandler(scheme, &catcher, "open").
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

} // namespace vutest
