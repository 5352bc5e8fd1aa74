#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>

class PeerTerminalApp;

// A small scripted shell behind a PeerTerminalApp, the standalone server's terminal demo:
// a coloured prompt, characters echoed as they are typed (Backspace erases), an answer
// to each line, "draw" painting one full screen with cursor positioning and colours until
// a key is pressed, and "exit" ending the session.
class PeerTerminalShell : public QObject
{
    Q_OBJECT
public:
    static const char* const Prompt;

    // The application is not owned; start() sends its first output.
    explicit PeerTerminalShell(PeerTerminalApp* app, QObject* parent = nullptr);

    // Turns the client's echo off, greets and shows the prompt.
    void start();

    // The screen that "draw" paints, as it is sent.
    static QByteArray drawing();

private:
    void input(const QByteArray& data);
    void runLine(const QByteArray& line);
    void send(const QByteArray& bytes);

    QPointer<PeerTerminalApp> m_app;
    QByteArray m_line;
    bool m_drawing = false;
    // Inside an escape sequence of a key (cursor keys): its bytes are not text.
    int m_escape = 0;
};
