/*
 * Runs a line-based shell over the terminal's data packets. Each received byte passes through a
 * small state machine: a shown drawing takes it first, then an unfinished escape sequence, and
 * only then does it edit or end the line. State lives in members, so a line or key sequence may be
 * split over several packets.
 */
#include "PeerTerminalShell.h"

#include "PeerTerminalApp.h"

const char* const PeerTerminalShell::Prompt = "\x1b[1;32mdemo\x1b[0m:\x1b[1;34m~\x1b[0m$ ";

PeerTerminalShell::PeerTerminalShell(PeerTerminalApp* app, QObject* parent)
    : QObject(parent)
    , m_app(app)
{
    connect(app, &PeerTerminalApp::dataReceived, this, &PeerTerminalShell::input);
}

void PeerTerminalShell::start()
{
    if (!m_app)
        return;
    // The shell sends typed characters back itself, so with the client's echo on they would appear
    // twice.
    m_app->sendConfig(true, false);
    send("\x1b[1;33mTerminal demo\x1b[0m: type \x1b[1mhelp\x1b[0m for the commands.\r\n");
    send(Prompt);
}

void PeerTerminalShell::send(const QByteArray& bytes)
{
    if (m_app)
        m_app->sendData(bytes);
}

QByteArray PeerTerminalShell::drawing()
{
    QByteArray screen("\x1b[2J\x1b[H");
    // A blue frame of 80 x 24 cells, a coloured bar in every row placed by cursor
    // positioning, and a caption in the middle. Rows are written whole, so that no cell is
    // left to the padding a jump to the right would give.
    const QByteArray frame = "\x1b[44m \x1b[0m";
    screen += "\x1b[44m" + QByteArray(80, ' ') + "\x1b[0m";
    for (int row = 2; row <= 23; ++row) {
        // Row 2 starts its bar at column 9 and row 20 at column 3. The largest start is 60, in row
        // 19, so 16 cells end at 75, inside the frame.
        const int column = 3 + (row * 3) % 60;
        screen += "\x1b[" + QByteArray::number(row) + ";1H" + frame + QByteArray(78, ' ') + frame;
        screen += "\x1b[" + QByteArray::number(row) + ";" + QByteArray::number(column) + "H";
        screen += "\x1b[3" + QByteArray::number(1 + row % 6) + "m" + QByteArray(16, '#') + "\x1b[0m";
    }
    // The last cell leaves its wrap pending: nothing scrolls.
    screen += "\x1b[24;1H\x1b[44m" + QByteArray(80, ' ') + "\x1b[0m";
    // Written after the rows because it overlaps the bars: the one in row 12 starts at column 39.
    screen += "\x1b[12;28H\x1b[1;7m  Full-screen drawing  \x1b[0m";
    screen += "\x1b[13;28H\x1b[4mPress any key to return\x1b[0m";
    screen += "\x1b[14;28H";
    return screen;
}

void PeerTerminalShell::input(const QByteArray& data)
{
    for (char byte : data) {
        if (m_drawing) {
            m_drawing = false;
            // The key that ends the drawing is not taken as input. If it is a cursor key, its
            // remaining bytes must be skipped too, or they would appear at the new prompt.
            m_escape = byte == '\x1b' ? 1 : 0;
            send("\x1b[2J\x1b[H");
            send(Prompt);
            continue;
        }
        if (m_escape) {
            // ESC, then "[" or "O", then the key's letter.
            m_escape = m_escape == 1 ? 2 : 0;
            continue;
        }
        if (byte == '\x1b') {
            m_escape = 1;
        } else if (byte == '\x7f' || byte == '\b') {
            // On an empty line nothing is sent, so Backspace cannot erase the prompt.
            if (!m_line.isEmpty()) {
                m_line.chop(1);
                send("\b \b");
            }
        } else if (byte == '\n' || byte == '\r') {
            send("\r\n");
            const QByteArray line = m_line.trimmed();
            m_line.clear();
            runLine(line);
            // After "exit" the rest of the packet is dropped.
            if (!m_app || m_app->isClosed())
                return;
        } else if (uchar(byte) >= 0x20) {
            m_line.append(byte);
            send(QByteArray(1, byte));
        }
    }
}

void PeerTerminalShell::runLine(const QByteArray& line)
{
    if (line == "exit") {
        send("logout\r\n");
        if (m_app)
            m_app->close();
        return;
    }
    if (line == "draw") {
        // No prompt follows here: input() sends it once a key has ended the drawing.
        m_drawing = true;
        send(drawing());
        return;
    }
    if (line == "help")
        send("Commands: \x1b[1mdraw\x1b[0m (a full screen until a key), \x1b[1mexit\x1b[0m; "
             "anything else is answered.\r\n");
    else if (!line.isEmpty())
        send("You typed \x1b[36m" + line + "\x1b[0m (" + QByteArray::number(line.size()) + " characters)\r\n");
    send(Prompt);
}
