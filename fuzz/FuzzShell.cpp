#include "FuzzShell.h"

#include "FuzzSupport.h"

#include "settings/SettingsManager.h"

namespace vufuzz {

// Kept for the life of the process, as the application is.
FuzzShell* FuzzShell::s_shell = nullptr;

void FuzzShell::make()
{
    if (s_shell)
        return;
    s_shell = new FuzzShell;
    // What the window posted while it was made runs now, not in the first input.
    settle();
}

FuzzShell& FuzzShell::instance()
{
    if (!s_shell)
        fail("the main window was not made in set-up (FuzzShell::make in LLVMFuzzerInitialize)");
    return *s_shell;
}

FuzzShell::FuzzShell()
{
    startApplication();
    m_menu = std::make_unique<MainConnection>();
    // The settings file's own requests stay out of the way unless a harness wants them.
    SettingsManager::instance()->setMainConnection(nullptr);
    // Logged in, with a release chosen: the state in which the window is made.
    m_menu->setNewState(MainConnection::Connected);
    m_window = std::make_unique<MainWindow>(m_menu.get(), nullptr);
    m_window->resize(1000, 700);
    QObject::connect(m_window.get(), &MainWindow::hubChannelMessageSend, m_window.get(),
                     [this](ushort id, const QByteArray& data) { m_channelSent[id].append(data); });
    QObject::connect(m_menu.get(), &MainConnection::messageReady, m_menu.get(),
                     [this](const QByteArray& data) { m_menuSent.append(data); });
}

QList<QByteArray> FuzzShell::takeMenuSent()
{
    QList<QByteArray> sent;
    sent.swap(m_menuSent);
    return sent;
}

} // namespace vufuzz
