/*
 * A timer looks at the visible top-level windows and handles each by its object name, while a
 * socket notifier turns lines of standard input into requests that a later look carries out. Both
 * run from the event loop, so the members they share need no lock. Whatever is not ready yet is
 * left alone and tried again at the next look. The sets of answered dialogs and of lines already
 * said keep the repeated looks from acting or speaking twice.
 */
#include "ClientDriver.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSocketNotifier>
#include <QTest>
#include <QTreeView>

#include <cstdio>
#include <unistd.h>

namespace {

// How often the driver looks at the windows: a user's pace, not a test's.
constexpr int LookIntervalMs = 100;

QAbstractButton* buttonNamed(QWidget* parent, const char* name)
{
    return parent->findChild<QAbstractButton*>(QString::fromLatin1(name));
}

// Compares the whole text, including the "&" that marks a shortcut letter.
QAbstractButton* buttonWithText(QWidget* parent, const QString& text)
{
    for (QAbstractButton* button : parent->findChildren<QAbstractButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Works from the class name in the meta-object, so the class's header is not needed, and derived
// classes count too. The root is tested by itself because findChildren() leaves it out.
QList<QWidget*> instancesOf(QWidget* root, const char* className)
{
    QList<QWidget*> found;
    if (root->inherits(className))
        found << root;
    for (QWidget* child : root->findChildren<QWidget*>()) {
        if (child->inherits(className))
            found << child;
    }
    return found;
}

} // namespace

ClientDriver::ClientDriver()
{
    connect(&m_look, &QTimer::timeout, this, &ClientDriver::look);
    m_look.start(LookIntervalMs);
    m_input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_input, &QSocketNotifier::activated, this, &ClientDriver::readCommands);
}

void ClientDriver::say(const QString& line)
{
    std::fprintf(stdout, "driver: %s\n", line.toUtf8().constData());
    // Standard output into a pipe is buffered in blocks; without the flush a reader would wait for
    // the line.
    std::fflush(stdout);
}

void ClientDriver::readCommands()
{
    char chunk[256];
    const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
    // Zero is the end of the input and a negative count an error. A closed input stays readable,
    // so the notifier would fire without end if it were left on. The looks go on.
    if (got <= 0) {
        m_input->setEnabled(false);
        return;
    }
    m_inputBuffer.append(chunk, int(got));
    int end;
    // A read may end in the middle of a command, so only whole lines are taken and the rest waits:
    // "open Gra" and then "des\nclose\n" give "open Grades" and "close". This also keeps a UTF-8
    // character split between two reads whole.
    while ((end = m_inputBuffer.indexOf('\n')) >= 0) {
        const QString command = QString::fromUtf8(m_inputBuffer.left(end)).trimmed();
        m_inputBuffer.remove(0, end + 1);
        // Holds one entry at a time: a second "open" before the first is carried out replaces it.
        if (command.startsWith(QStringLiteral("open ")))
            m_pendingOpen = command.mid(5);
        else if (command == QStringLiteral("close"))
            m_closeAsked = true;
        else
            say(QStringLiteral("unknown command: %1").arg(command));
    }
}

void ClientDriver::look()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        const QString name = window->objectName();
        if (name == QStringLiteral("LoginDialog"))
            logIn(window);
        else if (name == QStringLiteral("SslErrors"))
            acceptCertificate(window);
        else if (name == QStringLiteral("ReleaseChooser"))
            chooseRelease(window);
        else if (name == QStringLiteral("MainWindow"))
            watchMainWindow(window);
        // Done for every visible window, whatever its name, so a page inside another window and
        // one that is a window itself are both found.
        for (QWidget* page : instancesOf(window, "BrowserWidget"))
            watchWebPage(page);
    }
}

void ClientDriver::logIn(QWidget* dialog)
{
    QAbstractButton* connectButton = buttonNamed(dialog, "connectButton");
    auto* user = dialog->findChild<QLineEdit*>(QStringLiteral("usernameEdit"));
    auto* password = dialog->findChild<QLineEdit*>(QStringLiteral("passwordEdit"));
    if (m_answered.contains(dialog) || !connectButton || !connectButton->isEnabled() || !user || !password)
        return;
    // One attempt for each dialog: it is not filled in again if it stays open. The set uses the
    // pointer as a key and does not follow it.
    m_answered.insert(dialog);
    say(QStringLiteral("logging in"));
    user->clear();
    // Typed as key events, so the field reports an edit by the user, which setText() would not do.
    QTest::keyClicks(user, QStringLiteral("newcomer"));
    password->clear();
    QTest::keyClicks(password, QStringLiteral("secret"));
    connectButton->click();
}

void ClientDriver::acceptCertificate(QWidget* dialog)
{
    if (m_answered.contains(dialog))
        return;
    QAbstractButton* ignore = buttonWithText(dialog, QStringLiteral("&Ignore"));
    if (!ignore)
        return;
    m_answered.insert(dialog);
    say(QStringLiteral("accepting the certificate"));
    ignore->click();
}

void ClientDriver::chooseRelease(QWidget* dialog)
{
    const QList<QRadioButton*> releases = dialog->findChildren<QRadioButton*>();
    QAbstractButton* select = buttonNamed(dialog, "selectButton");
    // Returns without marking the dialog while it has no releases to offer, so the next look tries
    // again.
    if (m_answered.contains(dialog) || releases.isEmpty() || !select)
        return;
    m_answered.insert(dialog);
    say(QStringLiteral("choosing the release %1").arg(releases.first()->text()));
    releases.first()->click();
    select->click();
}

void ClientDriver::watchMainWindow(QWidget* window)
{
    const QList<QWidget*> homes = instancesOf(window, "HomePageWidget");
    if (!m_homeShown && !homes.isEmpty() && homes.first()->isVisible() && window->isEnabled()) {
        m_homeShown = true;
        say(QStringLiteral("home page shown"));
    }
    // The request stays until the entry has been clicked, so it may arrive before the menu does.
    if (!m_pendingOpen.isEmpty() && openMenuEntry(window, m_pendingOpen)) {
        say(QStringLiteral("opened %1").arg(m_pendingOpen));
        m_pendingOpen.clear();
    }
    if (m_closeAsked) {
        // Cleared first, so one command asks for one close. An "open" that is still waiting does
        // not hold it back.
        m_closeAsked = false;
        say(QStringLiteral("closing the main window"));
        window->close();
    }
}

bool ClientDriver::openMenuEntry(QWidget* window, const QString& text)
{
    auto* tree = window->findChild<QTreeView*>(QStringLiteral("navTree"));
    if (!tree || !tree->model() || !tree->isVisible())
        return false;
    QAbstractItemModel* model = tree->model();
    // Searches all levels for the exact text and stops at the first hit; of several entries with
    // the same text, the first in tree order is opened.
    const QModelIndexList found
        = model->match(model->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly | Qt::MatchRecursive);
    if (found.isEmpty())
        return false;
    const QModelIndex entry = found.first();
    // A row under a collapsed parent has an empty rectangle and could not be clicked.
    for (QModelIndex parent = entry.parent(); parent.isValid(); parent = parent.parent())
        tree->expand(parent);
    tree->scrollTo(entry);
    const QRect rect = tree->visualRect(entry);
    if (rect.isEmpty())
        return false;
    // visualRect() is in viewport coordinates, so the click goes to the viewport and not to the
    // tree.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    return true;
}

// Says each different line once, so a title that comes back, or that a second page shares, is not
// repeated. A visible message comes before the title.
void ClientDriver::watchWebPage(QWidget* page)
{
    const auto* message = page->findChild<QLabel*>(QStringLiteral("engineMissingText"));
    if (message && message->isVisible()) {
        QString text = message->text();
        text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        const QString line = QStringLiteral("web page message: %1").arg(text);
        if (!m_seen.contains(line)) {
            m_seen.insert(line);
            say(line);
        }
        return;
    }
    const auto* title = page->findChild<QLabel*>(QStringLiteral("formTitle"));
    if (!title)
        return;
    const QString line = QStringLiteral("web page title: %1").arg(title->text());
    if (!m_seen.contains(line)) {
        m_seen.insert(line);
        say(line);
    }
}
