// The release list and the menu tree as far as the user sees them, on the client's whole
// log-in road: the start-up controller logs in through its log-in dialog over TLS on
// loopback to the scripted hub and menu server, which offer the fuzzer's releases (none,
// one or many; keys and titles of any Latin-1 bytes) and then its menu tree. The release
// chooser is answered as the bytes choose, and the home page that shows the tree is used:
// searched, its entries opened, launched and unlocked with typed access codes, its launch
// lists pinned. Each input logs in anew on a new link; the main window is kept.
// The chooser offers exactly the releases, in order, by title; the release the user chose
// is the one the server is told; the home page lists the tree's entries.

#include "FuzzSupport.h"
#include "InputBudget.h"
#include "MenuTreeMaker.h"

#include "app/Runner.h"
#include "connection/LoginDialog.h"
#include "connection/ReleaseChooser.h"
#include "peer/PeerCertificates.h"
#include "peer/PeerHub.h"
#include "peer/PeerMenuServer.h"
#include "shell/HomePageWidget.h"
#include "shell/MainWindow.h"
#include "shell/PasswordFlyout.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTreeView>

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

namespace {

// How long the road is watched after a log-in for the menu, a quit or the log-in dialog's
// return; whatever it did by then is checked.
constexpr int LogInWatchMs = 5000;
constexpr int SetReleaseField = 2008;

// The start-up controller against the scripted hub and menu server, for the process.
struct Road
{
    PeerHub peer { PeerCertificates::CaSigned };
    PeerMenuServer server;
    Runner* runner = nullptr;
    int quits = 0;
    int menus = 0;
    int logIns = 0;

    Road()
    {
        if (!peer.start())
            vufuzz::fail("the scripted hub could not listen");
        PeerCertificates::trustAuthority();
        QObject::connect(&peer, &PeerHub::menuPayloadReceived, &server, &PeerMenuServer::receivePayload);
        QObject::connect(&server, &PeerMenuServer::payloadReady, &peer, &PeerHub::sendMenuPayload);
        QObject::connect(&peer, &PeerHub::menuControlReceived, &server, [this](bool open) {
            if (open)
                server.resetSession();
        });
        QSettings config(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quenmark"),
                         QStringLiteral("vu_config"));
        config.setValue(QStringLiteral("campus/host"), QStringLiteral("127.0.0.1"));
        config.setValue(QStringLiteral("campus/port"), peer.port());
        config.sync();
        runner = new Runner;
        runner->setQuitFunction([this] { ++quits; });
        runner->setArguments({ QStringLiteral("vuclient") });
        QObject::connect(runner->mainConnection(), &MainConnection::menuReceived, runner, [this] { ++menus; });
        if (!vufuzz::waitFor([this] { return atLogin(); }, vufuzz::StepBoundMs))
            vufuzz::fail("the log-in dialog did not come up");
    }

    bool atLogin() const
    {
        LoginDialog* dialog = runner->loginDialog();
        return dialog && dialog->isVisible()
            && dialog->findChild<QPushButton*>(QStringLiteral("connectButton"))->isEnabled();
    }

    // Back at the log-in dialog: the link of the last log-in is dropped by the hub.
    void backToLogin()
    {
        if (!atLogin() && peer.connection())
            peer.dropConnection();
        if (!vufuzz::waitFor([this] { return atLogin(); }, vufuzz::StepBoundMs))
            vufuzz::fail("the log-in dialog did not come back after the link dropped");
        vufuzz::settle();
    }

    // As a user new to this client each time: a user who comes back on the same host is
    // given the release chosen before, without a chooser.
    void logIn()
    {
        LoginDialog* dialog = runner->loginDialog();
        dialog->findChild<QLineEdit*>(QStringLiteral("usernameEdit"))->setText(QStringLiteral("user%1").arg(++logIns));
        dialog->findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->setText(QStringLiteral("secret"));
        dialog->findChild<QPushButton*>(QStringLiteral("connectButton"))->click();
    }
};

struct Release
{
    std::string key;
    std::string title;
};

std::string someText(FuzzedDataProvider& in)
{
    static const char* const pieces[] = { "r1", "Live", "Test", "", "<b>Bold</b>", "\xe9t\xe9", "&amp;", "a\nb" };
    if (in.ConsumeIntegralInRange(0, 12) == 0)
        return std::string(size_t(in.ConsumeIntegralInRange(100, 3000)), 'w');
    if (in.ConsumeBool())
        return pieces[in.ConsumeIntegralInRange<size_t>(0, std::size(pieces) - 1)];
    return in.ConsumeRandomLengthString(16);
}

QString latin1(const std::string& bytes)
{
    return QString::fromLatin1(bytes.data(), int(bytes.size()));
}

// Answers the chooser after checking what it offers; other questions as the bytes choose.
void answer(QDialog* dialog, FuzzedDataProvider& in, const std::vector<Release>& releases, std::string* chosen)
{
    if (auto* chooser = qobject_cast<ReleaseChooser*>(dialog)) {
        const QList<QRadioButton*> buttons = chooser->findChildren<QRadioButton*>();
        if (buttons.size() != int(releases.size()))
            vufuzz::fail("the chooser does not offer one button per release");
        for (size_t i = 0; i < releases.size(); ++i) {
            if (buttons.at(int(i))->text() != latin1(releases[i].title))
                vufuzz::fail("the chooser does not offer the releases in order, by title");
        }
        const int choice = in.ConsumeIntegralInRange(0, int(releases.size()) - 1);
        buttons.at(choice)->setChecked(true);
        if (in.ConsumeIntegralInRange(0, 4) == 0) {
            chooser->reject();
            return;
        }
        *chosen = releases[size_t(choice)].key;
        chooser->accept();
        return;
    }
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        const QList<QAbstractButton*> buttons = box->buttons();
        const int choice = in.ConsumeIntegralInRange(0, buttons.size());
        if (choice > 0) {
            buttons.at(choice - 1)->click();
            return;
        }
    }
    dialog->reject();
}

QModelIndex someEntry(FuzzedDataProvider& in, QAbstractItemModel* model)
{
    QModelIndex index;
    for (int depth = in.ConsumeIntegralInRange(0, 3); depth >= 0; --depth) {
        const int rows = model->rowCount(index);
        if (rows == 0)
            break;
        index = model->index(in.ConsumeIntegralInRange(0, rows - 1), 0, index);
    }
    if (index.isValid() && in.ConsumeIntegralInRange(0, 3) == 0)
        index = index.siblingAtColumn(1);
    return index;
}

void useHomePage(FuzzedDataProvider& in, HomePageWidget* home)
{
    auto* tree = home->findChild<QTreeView*>(QStringLiteral("navTree"));
    auto* search = home->findChild<QLineEdit*>(QStringLiteral("navSearch"));
    for (int step = 0; step < 12 && in.remaining_bytes() > 0; ++step) {
        switch (in.ConsumeIntegralInRange(0, 5)) {
        case 0:
            search->setText(in.ConsumeBool() ? QStringLiteral("menu") : latin1(in.ConsumeRandomLengthString(8)));
            break;
        case 1:
        case 2: {
            const QModelIndex index = someEntry(in, tree->model());
            if (index.isValid())
                emit tree->clicked(index);
            break;
        }
        case 3:
            if (PasswordFlyout* flyout = PasswordFlyout::current()) {
                auto* code = flyout->findChild<QLineEdit*>();
                code->setText(latin1(in.ConsumeRandomLengthString(16)));
                emit code->returnPressed();
            }
            break;
        case 4: {
            const QList<QPushButton*> buttons = home->findChildren<QPushButton*>();
            if (!buttons.isEmpty()) {
                QPushButton* button = buttons.at(in.ConsumeIntegralInRange(0, buttons.size() - 1));
                if (button->isVisible() && button->isEnabled() && !button->menu())
                    button->click();
            }
            break;
        }
        default:
            home->grab();
            break;
        }
        vufuzz::settle();
    }
}

Road* road = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vufuzz::startApplication();
    road = new Road;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    road->backToLogin();
    QGuiApplication::setQuitOnLastWindowClosed(false);

    FuzzedDataProvider in(bytes, size);
    std::vector<Release> releases;
    const int count = in.ConsumeIntegralInRange(0, in.ConsumeIntegralInRange(0, 15) == 0 ? 300 : 5);
    QList<QPair<QString, QString>> offered;
    for (int i = 0; i < count; ++i) {
        releases.push_back({ someText(in), someText(in) });
        offered.append({ latin1(releases.back().key), latin1(releases.back().title) });
    }
    road->server.setReleases(offered);
    Menu::MenuData tree;
    int budget = 300;
    vufuzz::MenuTreeMaker::build(tree, in, 0, budget);
    road->server.setMenu(tree);
    road->server.clearReceived();

    std::string chosen = releases.size() == 1 ? releases.front().key : std::string();
    {
        // What the server sends: the releases offered and the menu tree.
        size_t sent = tree.ByteSizeLong();
        for (const Release& release : releases)
            sent += release.key.size() + release.title.size();
        vufuzz::InputBudget budget(sent);
        vufuzz::WindowSweep sweep;
        vufuzz::setDialogAnswer([&](QDialog* dialog) { answer(dialog, in, releases, &chosen); });
        const int quitsBefore = road->quits;
        const int menusBefore = road->menus;
        road->logIn();
        vufuzz::waitFor([&] { return road->menus > menusBefore || road->quits > quitsBefore || road->atLogin(); },
                        LogInWatchMs);
        vufuzz::settle();
        budget.endStep("the log-in");
        MainWindow* window = road->runner->mainWindow();
        if (window)
            sweep.keep(window);
        if (road->menus > menusBefore) {
            const QList<Menu::Envelope> set = road->server.receivedWith(SetReleaseField);
            if (set.isEmpty() || set.last().setrelease().release() != chosen)
                vufuzz::fail("the server was not told the release the user chose");
            if (window->menuModel()->rowCount() != tree.menudata_size())
                vufuzz::fail("the home page does not list the tree's entries");
            useHomePage(in, window->homePage());
        }
        vufuzz::setDialogAnswer(vufuzz::DialogAnswer());
        PasswordFlyout::hideFlyout();
        QGuiApplication::setQuitOnLastWindowClosed(false);
    }
    return 0;
}
