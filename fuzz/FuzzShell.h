#pragma once

#include "connection/MainConnection.h"
#include "shell/MainWindow.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <memory>

namespace vufuzz {

// The client's main window on its menu connection, made once for the fuzzer process and
// kept from input to input: building a window costs more than most inputs do. Each input
// leaves it as it found it (its channels ended, its windows swept). What the window sends
// on hub channels, and what the menu connection sends, is recorded until taken.
class FuzzShell
{
public:
    // Makes the application and the window; called from LLVMFuzzerInitialize, so that no
    // input is timed with the window's making.
    static void make();
    // The window made in set-up; an input that finds none stops the run.
    static FuzzShell& instance();

    MainConnection& menu() { return *m_menu; }
    MainWindow& window() { return *m_window; }

    QList<QByteArray> takeChannelSent(ushort channelId) { return m_channelSent.take(channelId); }
    QList<QByteArray> takeMenuSent();

private:
    FuzzShell();

    static FuzzShell* s_shell;
    std::unique_ptr<MainConnection> m_menu;
    std::unique_ptr<MainWindow> m_window;
    QHash<ushort, QList<QByteArray>> m_channelSent;
    QList<QByteArray> m_menuSent;
};

} // namespace vufuzz
