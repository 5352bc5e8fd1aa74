#pragma once

#include "PeerClassicApp.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>

// The standalone server's classic-application demo: a small student-records program that
// answers the client as a server application does. Its student screen has fields of
// several display modes; in the fields Tab and Return move on, Shift+Tab and Up go back,
// the lookup key lists the programs (so does the program field's drop-down), and the Done
// key or Esc goes to the ring menu. From the menu, Query goes back into the fields, Pages
// shows a screen of two pages whose fields the page keys move between, Popup (or the Save
// button) pushes the screen and frames a popup over it, an "Overlays" drop-down opens
// every kind of dialog and lookup, and Exit ends the program (its channel closes). The
// status line says what to do next.
class PeerClassicDemo : public QObject
{
    Q_OBJECT
public:
    enum Key : int
    {
        QueryKey = 'Q',
        PagesKey = 'P',
        PopupKey = 'U',
        OptionsKey = 'O',
        ExitKey = 'X',
        BackKey = 'B',
        EditKey = 'E',
        OkKey = 'K',
        CancelKey = 'C',
    };

    // Screen ids of the demo's screens.
    enum ScreenId : int
    {
        MainId = 1,
        PagesId = 2,
        PopupId = 3,
    };

    static QByteArray mainScreen();
    static QByteArray twoPageScreen();
    static QByteArray popupScreen();

    // Runs the demo on app, from its handshake on; the demo is app's child.
    static PeerClassicDemo* start(PeerClassicApp* app);

private:
    // The screens in the order of the tables of their ids and fields.
    enum class Screen
    {
        Main,
        Pages,
        Popup,
    };

    explicit PeerClassicDemo(PeerClassicApp* app);

    void respond(const Pb::UIEnvelope& response);
    // A key in the fields of the screen shown; false when the key means nothing there.
    bool fieldKey(int key);
    // A command of the ring menu (its key), wherever the user is.
    void command(int key);

    void showMain(bool withSession);
    void showPages();
    void showPopup();
    void closePopup(bool saved);
    // Opens the fields of the screen shown, the focus in one of them; the status line says
    // what the keys do unless withStatus is false.
    void enterFields(const QString& focus, bool withStatus = true);
    void enterMenu();
    void moveFocus(int step);
    void focusField(const QString& name);
    void showProgramLookup();

    QStringList fieldsOfScreen() const;
    int screenId() const;
    Pb::ScreenMenu menuOfScreen() const;
    QByteArray statusOfScreen() const;
    void send(const Pb::UIEnvelope& envelope);

    PeerClassicApp* m_app;
    Screen m_screen = Screen::Main;
    bool m_inFields = false;
    QString m_current;
    QHash<QString, QByteArray> m_values;
};
