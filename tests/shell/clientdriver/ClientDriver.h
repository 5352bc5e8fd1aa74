#pragma once

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

class QSocketNotifier;
class QWidget;

// Plays a new user's hands inside the client: logs in with the host the command line gave,
// accepts the hub's self-signed certificate, chooses the first release, and says on its
// standard output what the windows show, one line each, beginning with "driver: ". It
// reads commands from its standard input, one a line:
//   open TEXT   clicks the home page's menu entry TEXT (when the menu has it)
//   close       closes the main window, which ends the client
// A web page says "driver: web page title: TITLE" for every title it shows, or
// "driver: web page message: TEXT" (line breaks as "\n") when it shows why it cannot
// show web pages.
class ClientDriver : public QObject
{
    Q_OBJECT
public:
    ClientDriver();

private:
    void look();
    void readCommands();
    void logIn(QWidget* dialog);
    void acceptCertificate(QWidget* dialog);
    void chooseRelease(QWidget* dialog);
    void watchMainWindow(QWidget* window);
    void watchWebPage(QWidget* page);
    bool openMenuEntry(QWidget* window, const QString& text);
    static void say(const QString& line);

    QTimer m_look;
    QSocketNotifier* m_input = nullptr;
    QByteArray m_inputBuffer;
    QString m_pendingOpen;
    bool m_closeAsked = false;
    QSet<QWidget*> m_answered;
    bool m_homeShown = false;
    QSet<QString> m_seen;
};
