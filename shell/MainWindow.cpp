/*
 * Ties the server connection to what the user sees: the menu, the task bar with its pages, the
 * viewers and the dialogs. A hub channel or a debug socket becomes a transceiver, which gets its
 * session or page only when it reports its application type. Data to view are posted by
 * viewDataLater, then viewData picks the PDF, image or text viewer. Texts to print share one queue
 * behind one print dialog. After a print dialog or a quit prompt, the code checks that the window
 * still exists before it touches a member.
 */
#include "shell/MainWindow.h"

#include "ui_MainWindow.h"

#include "base/MessageBoxTexts.h"
#include "base/BoundedImageReader.h"
#include "base/ImageDecodeSize.h"
#include "base/ChildTeardown.h"
#include "base/DeferredModals.h"
#include "base/ModalDialog.h"
#include "base/SettingsKeys.h"
#include "base/TaskPageWidget.h"
#include "base/UiHelpers.h"
#include "classic/ApplicationConnection.h"
#include "classic/ClassicApplicationWidget.h"
#include "connection/ChannelTranceiver.h"
#include "connection/HostInfo.h"
#include "connection/LifetimeGuard.h"
#include "connection/MainConnection.h"
#include "connection/SocketTranceiver.h"
#include "files/BrowserWidget.h"
#include "files/FileBrowser.h"
#include "files/FileViewer.h"
#include "files/FilesFlyout.h"
#include "files/ImageFileViewer.h"
#include "files/PdfFileViewer.h"
#include "files/WebPages.h"
#include "files/web/WebContext.h"
#include "platform/Desktop.h"
#include "settings/SettingsDialog.h"
#include "settings/SettingsManager.h"
#include "shell/AppPageRegistry.h"
#include "shell/HomePageWidget.h"
#include "shell/MenuItemModel.h"
#include "shell/ScheduledProcessFlyout.h"
#include "shell/TaskManager.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QIcon>
#include <QImageReader>
#include <QKeySequence>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QMimeType>
#include <QPixmap>
#include <QPointer>
#include <QPrintDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QShortcut>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QTextDocument>
#include <QUrl>

const char* const MainWindow::defaultHelpUrl = "https://docs.quenmark.com/vu/manual/";

namespace {

// An image is decoded only when the image its decoder makes has no more pixels than this
// (4 bytes each: 256 MiB).
constexpr qint64 maxImagePixels = qint64(64) * 1024 * 1024;

// Whether a picture the reader found (read, or too large to read) is of the image type
// given, or of one of its aliases. A compressed SVG is an SVG picture all the same.
bool isPictureOfType(BoundedImageReader::Outcome outcome, const QByteArray& format, const QMimeType& type)
{
    // A picture that is too large still goes on to the comparison, so that viewImage can report
    // its size instead of its bytes being shown as text.
    if (outcome == BoundedImageReader::Outcome::Unreadable)
        return false;
    // Both sides of the comparison go through this, so a candidate "svgz" and a found format "svg"
    // match in either direction.
    const auto family = [](const QByteArray& name) { return name == "svgz" ? QByteArray("svg") : name; };
    // An image plugin may register its format under an alias only, so the main name alone could
    // miss a format that the reader handles.
    for (const QString& name : QStringList(type.name()) + type.aliases()) {
        for (const QByteArray& candidate : QImageReader::imageFormatsForMimeType(name.toLatin1())) {
            if (family(candidate) == family(format))
                return true;
        }
    }
    return false;
}

} // namespace

// The model, the home page and the modal queue are made before the connection's signals are
// connected, because the slots use them without a null check.
MainWindow::MainWindow(MainConnection* mainConnection, QTcpServer* debugServer, QWidget* parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
    , m_mainConnection(mainConnection)
    , m_account(mainConnection->account())
    , m_userName(mainConnection->username())
    , m_debugServer(debugServer)
{
    ui->setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":/images/quenmark_icon.png")));
    connect(ui->taskManager, &TaskManager::isModalRequiredChanged, this, &MainWindow::taskmanagerModal);
    // tranceiverAppTypeChanged asks this registry for a page maker and refuses the channel when it
    // gets none, so the registry is filled before any channel can report its type.
    AppPageRegistry::registerBuiltIns();

    m_modals = new DeferredModals(this);
    m_menuModel.reset(new MenuItemModel);
    m_homePage = new HomePageWidget(m_menuModel.data(), this);
    m_homePage->setUserName(m_userName);

    QString releaseLabel;
    // Without host information the label is the release title alone, and the settings manager gets
    // no release key here.
    if (const HostInfo* host = m_mainConnection->hostInfo()) {
        if (!host->releaseTitle.isEmpty())
            releaseLabel = host->releaseTitle + QStringLiteral(": ");
        // Host "alpha", port 4000 and key "R2" give "alpha:4000:R2", so the same release key on
        // another host or port makes a different settings key.
        SettingsManager::instance()->setReleaseKey(
            QStringLiteral("%1:%2:%3").arg(host->host).arg(host->port).arg(host->releaseKey));
    }
    // A host title "Plant" and a release "Spring" give "Plant: Spring"; with an empty host title
    // the label is just "Spring".
    releaseLabel += m_mainConnection->currentRelease().title;
    m_homePage->setReaseName(releaseLabel);
    if (!releaseLabel.isEmpty())
        setWindowTitle(windowTitle() + QStringLiteral(" - ") + QGuiApplication::applicationDisplayName());

    ui->taskManager->setHomepage(m_homePage);
    connect(m_homePage, &HomePageWidget::itemActivated, this, &MainWindow::menuItemSelected);
    connect(m_homePage, &HomePageWidget::launchWeb, this, &MainWindow::launchInternalBrowser);
    connect(m_homePage, &HomePageWidget::menuHistoryActivated, this, &MainWindow::menuHistoryRequested);
    connect(m_homePage, &HomePageWidget::userSettingsActivated, this, &MainWindow::launchUserSettings);
    connect(ui->actionVU_Manual, &QAction::triggered, this, QOverload<>::of(&MainWindow::displayHelpTopic));

    QSettings settings;
    settings.beginGroup(SettingsKeys::MainWindowGroup);
    restoreGeometry(settings.value(SettingsKeys::Geometry).toByteArray());
    // The saved position may belong to a screen that is no longer there, so it is checked right
    // after it is restored.
    ensureWidgetWithinDesktop(this);
    restoreState(settings.value(SettingsKeys::WindowState).toByteArray());
    settings.endGroup();

    // The debug server is optional. Its sockets go through adoptTranceiver just as hub channels
    // do, so both kinds are handled alike once they report a type.
    if (m_debugServer) {
        connect(m_debugServer, &QTcpServer::newConnection, this, &MainWindow::socketNewConnection);
        connect(m_debugServer, &QTcpServer::acceptError, this, &MainWindow::socketAcceptError);
    }

    connect(ui->taskManager, &TaskManager::schedProcActivated, m_mainConnection, &MainConnection::requestSchedProcData);
    connect(m_mainConnection, &MainConnection::menuReceived, this, &MainWindow::setRootMenuItem);
    connect(m_mainConnection, &MainConnection::scheduledProcessCountChanged, ui->taskManager,
            &TaskManager::setScheduledTaskCount);
    connect(m_mainConnection, &MainConnection::schedProcListReceived, this, &MainWindow::schedProcListReceived);
    connect(m_mainConnection, &MainConnection::launchWeb, this, &MainWindow::showWebPage);
    connect(ui->taskManager, &TaskManager::filesActivated, this, &MainWindow::filesActivated);
    // The signal connected above reports only later changes, so the present count has to be read
    // once by hand.
    ui->taskManager->setScheduledTaskCount(m_mainConnection->schedProcCount());

    m_homePage->setFocus();

    auto* focusShortcut = new QShortcut(QKeySequence(Qt::Key_F12), this);
    focusShortcut->setContext(Qt::WindowShortcut);
    connect(focusShortcut, &QShortcut::activated, this, &MainWindow::logFocusChain);
}

// The order matters: first what could call back into the window, then the sessions while the task
// bar still works, and last the connections of whatever outlives the members.
MainWindow::~MainWindow()
{
    // A print dialog still waiting would set up the printer after it is gone.
    delete m_printDialog.data();
    // The browser was made without a parent, so the window's own teardown would not delete it.
    if (m_fileBrowser) {
        m_fileBrowser->close();
        m_fileBrowser->deleteLater();
    }
    // Sessions hand their pages back to the task bar as they go, so they go first, while
    // the form and the task bar are whole.
    const QList<QPointer<ApplicationConnection>> sessions = m_sessions;
    // The list is emptied before the first delete, so a slot that runs while a session goes finds
    // no half-destroyed entry. The loop walks a copy that no slot can change.
    m_sessions.clear();
    for (const QPointer<ApplicationConnection>& session : sessions)
        delete session.data();
    m_hubChannels.clear();
    // What is left goes with the window's children and the task bar's detached pages, after
    // this window's members: nothing of it may call back into the window on its way out.
    ChildTeardown::release(this);
    // A detached page is not among the window's children, so the release above does not reach it
    // and each page's connections to this window are cut here.
    for (const QPointer<TaskPageWidget>& page : qAsConst(m_appPages)) {
        if (page)
            ChildTeardown::disconnectTree(page, this);
    }
    // The settings dialog has no parent: it goes with the window it speaks to.
    delete m_settingsDialog.data();
}

// Null until a web page has been opened, because asking must not start the web engine by itself.
QWebEngineProfile* MainWindow::webProfile() const
{
    return m_webContext ? m_webContext->madeProfile() : nullptr;
}

TaskManager* MainWindow::taskManager() const
{
    return ui->taskManager;
}

void MainWindow::setRootMenuItem(MenuItem* rootItem)
{
    m_menuModel->setRootItem(rootItem);
}

// Nothing is launched here: the node is reduced to its path and passed on as a signal, so
// receivers do not depend on the menu model.
void MainWindow::menuItemSelected(QModelIndex index)
{
    emit menuOptionSelected(index.data(MenuItemModel::PathRole).toString());
}

void MainWindow::schedProcListReceived(MainConnection::SchedProcList procList)
{
    ScheduledProcessFlyout::showList(procList, ui->taskManager->schedProcGlobalGeometry(), m_mainConnection);
}

// Opens or ends one hub channel. The transceiver made here has no application yet; its session or
// page follows when appTypeChanged arrives.
void MainWindow::hubChannelState(ushort channelId, bool isConnected)
{
    qInfo() << "Channel" << channelId << " isConnected:" << isConnected;
    if (!isConnected) {
        endHubChannel(channelId);
        return;
    }
    // A repeated "connected" for a live channel is ignored; a second transceiver would replace the
    // first in the table and cut it off from its data.
    if (m_hubChannels.value(channelId))
        return;
    // The limit applies to new ids only. An id whose transceiver has died but whose entry remains
    // may be filled again, as this does not make the table grow.
    if (!m_hubChannels.contains(channelId) && m_hubChannels.size() >= MaxHubChannels) {
        qWarning().noquote() << QStringLiteral("MainWindow::hubChannelState() - channel %1 refused: %2 channels are "
                                               "open on the hub link")
                                    .arg(channelId)
                                    .arg(m_hubChannels.size());
        return;
    }
    auto* tranceiver = new ChannelTranceiver(channelId, this);
    adoptTranceiver(tranceiver);
    connect(tranceiver, &ChannelTranceiver::channelDataSend, this, &MainWindow::hubChannelMessageSend);
    // A transceiver deleted by its owner leaves the table at once.
    connect(tranceiver, &QObject::destroyed, this, [this, channelId] {
        // The entry is removed only when its guarded pointer is already null. If the same id has
        // been given a new transceiver meanwhile, the late signal of the old one leaves the new
        // entry alone.
        if (m_hubChannels.contains(channelId) && !m_hubChannels.value(channelId))
            m_hubChannels.remove(channelId);
    });
    m_hubChannels.insert(channelId, tranceiver);
}

void MainWindow::adoptTranceiver(AppTranceiver* tranceiver)
{
    connect(tranceiver, &AppTranceiver::appTypeChanged, this, &MainWindow::tranceiverAppTypeChanged);
    // A channel that ends before its handshake has no session or page to take it along.
    connect(tranceiver, &AppTranceiver::disconnected, this, [tranceiver] {
        // Once the type is known, the session or page answers for the transceiver. The deletion is
        // deferred because the transceiver is still emitting its signal.
        if (tranceiver->m_appType == AppTranceiver::UnknownApp)
            tranceiver->deleteLater();
    });
}

void MainWindow::endHubChannel(ushort channelId)
{
    // The entry is taken out before the transceiver is told, so code that runs during the call
    // finds the channel gone and may open the same id again.
    QPointer<ChannelTranceiver> tranceiver = m_hubChannels.take(channelId);
    if (tranceiver)
        tranceiver->channelDisconnected();
}

void MainWindow::hubChannelMessageRcvd(ushort channelId, const char* data, int dataLength)
{
    // Data for an id that is not in the table, such as a refused or ended channel, are dropped
    // without a message.
    if (ChannelTranceiver* tranceiver = m_hubChannels.value(channelId))
        tranceiver->channelDataRcvd(data, dataLength);
}

void MainWindow::destroyHubConnections()
{
    // With no channel open there is nothing to report, and applicationsClosed is not emitted.
    if (m_hubChannels.isEmpty())
        return;
    // Each call takes its key out of the table, which ends the loop. The first key is read afresh
    // each time, so channels that vanish while another one ends do no harm.
    while (!m_hubChannels.isEmpty())
        hubChannelState(m_hubChannels.constBegin().key(), false);
    // Said with the log-in dialog, which the lost link brings back.
    emit applicationsClosed();
}

// Modal boxes are put on hold before the windows are hidden, so that none opens over the log-in
// dialog. The browser and the settings dialog are named as roots because they are not children of
// this window.
void MainWindow::suspendSession()
{
    m_modals->setHeld(true);
    QList<QWidget*> roots { this };
    if (m_fileBrowser)
        roots.append(m_fileBrowser);
    if (m_settingsDialog)
        roots.append(m_settingsDialog);
    m_windows.hide(roots);
}

// The reverse of suspendSession: the windows return first, then the held boxes, so a box finds its
// parent on the screen.
void MainWindow::resumeSession()
{
    show();
    m_windows.showAgain();
    m_modals->setHeld(false);
}

void MainWindow::socketNewConnection()
{
    qDebug() << "INCOMING!";
    // One signal may find several clients waiting, so the loop takes them all. Each gets a
    // transceiver owned by the window.
    while (m_debugServer && m_debugServer->hasPendingConnections()) {
        QTcpSocket* socket = m_debugServer->nextPendingConnection();
        adoptTranceiver(new SocketTranceiver(socket, this));
    }
}

void MainWindow::socketAcceptError(QAbstractSocket::SocketError socketError)
{
    qWarning() << "Socket Accept Error:" << socketError;
}

// Turns a transceiver into a session, for ClassicApp, or into a page of the task bar, for
// TerminalApp and DictEditApp. Any other type is refused and the transceiver released.
void MainWindow::tranceiverAppTypeChanged(AppTranceiver::AppType type)
{
    // The transceiver is known only through sender(), so a direct call of this slot, outside a
    // signal, does nothing.
    auto* tranceiver = qobject_cast<AppTranceiver*>(sender());
    if (!tranceiver)
        return;
    // The transceiver's own code is on the stack: a refused one is deleted after it.
    const LifetimeGuard::Frame frame(tranceiver);
    if (type == AppTranceiver::ClassicApp) {
        auto* session = new ApplicationConnection(tranceiver, this, this);
        // The list holds guarded pointers, so a session that is deleted elsewhere leaves a null
        // entry, which sessions() skips.
        m_sessions.append(session);
        connect(session, &ApplicationConnection::disconnected, this, &MainWindow::connectionDisconnected);
        // A print dialog never opens inside the session's message handling.
        connect(session, &ApplicationConnection::printDocument, this, &MainWindow::printDocument, Qt::QueuedConnection);
        connect(session, &ApplicationConnection::viewData, this, &MainWindow::viewDataLater);
        return;
    }
    // The registry is asked for these two types only; a maker registered under another type would
    // not be used for a channel.
    const AppPageRegistry::Maker maker = type == AppTranceiver::TerminalApp || type == AppTranceiver::DictEditApp
        ? AppPageRegistry::maker(type)
        : AppPageRegistry::Maker();
    if (!maker) {
        qCritical() << "Unknown application type:" << int(type);
        const ushort channelId = tranceiver->channelId();
        // The entry goes only when it holds this very transceiver, since one from a debug socket
        // could carry the number of somebody else's hub channel.
        if (m_hubChannels.value(channelId) == tranceiver)
            m_hubChannels.remove(channelId);
        LifetimeGuard::release(tranceiver);
        return;
    }
    TaskPageWidget* page = maker(tranceiver, this);
    m_appPages.append(page);
    // The signal is looked up by name at run time. A page class without disconnected() still
    // compiles, but gives a warning when connected and would then stay in the task bar after its
    // application ends.
    connect(page, SIGNAL(disconnected()), this, SLOT(appPageDisconnected()));
    page->setAttached(true);
    formAdd(page);
}

// The page leaves the list and the task bar at once, but is deleted from the event loop because
// its own signal is still being handled.
void MainWindow::appPageDisconnected()
{
    auto* page = qobject_cast<TaskPageWidget*>(sender());
    if (!page)
        return;
    m_appPages.removeAll(page);
    formRemove(page, false);
    page->deleteLater();
}

void MainWindow::connectionDisconnected()
{
    auto* session = qobject_cast<ApplicationConnection*>(sender());
    if (!session)
        return;
    // Taken off the list first, so closeEvent no longer counts this session among the open
    // applications.
    m_sessions.removeAll(session);
    qInfo() << "Application disconnected: pid" << session->processId() << "app" << session->appName() << "menu"
            << session->menuTitle();
    // The session's own code may still be on the stack below this slot, so its deletion is left to
    // the guard; the log line above must come before it.
    LifetimeGuard::release(session);
}

// The result is a fresh list of the sessions alive now. Its plain pointers do not notice a later
// deletion, so it should not be kept across an event loop.
QList<ApplicationConnection*> MainWindow::sessions() const
{
    QList<ApplicationConnection*> alive;
    for (const QPointer<ApplicationConnection>& session : m_sessions) {
        if (session)
            alive.append(session);
    }
    return alive;
}

// The page belongs to the window but is not in the task bar yet; formAdd puts it there.
ClassicApplicationWidget* MainWindow::newAppWidget(unsigned int windowId, const QString& appName, bool soloApp)
{
    auto* page = new ClassicApplicationWidget(windowId, appName, soloApp, this);
    page->setAttached(true);
    connect(page, &ClassicApplicationWidget::helpRequested, this,
            QOverload<QString>::of(&MainWindow::displayHelpTopic));
    return page;
}

void MainWindow::formAdd(TaskPageWidget* page)
{
    if (page)
        ui->taskManager->addApplication(page);
}

void MainWindow::formRemove(TaskPageWidget* page, bool delayed)
{
    if (page)
        ui->taskManager->removeApplication(page, delayed);
}

void MainWindow::reattachForm(TaskPageWidget* page)
{
    ui->taskManager->reattachForm(page);
}

QString MainWindow::menuTitle(const QString& menuPath) const
{
    const QModelIndexList found = m_menuModel->match(QModelIndex(), MenuItemModel::PathRole, menuPath, 1,
                                                     Qt::MatchExactly | Qt::MatchRecursive | Qt::MatchCaseSensitive);
    // No match gives a null string, and launchInternalBrowser then uses the menu path itself as
    // the title.
    return found.isEmpty() ? QString() : found.first().data(Qt::DisplayRole).toString();
}

ChannelTranceiver* MainWindow::hubChannel(ushort channelId) const
{
    return m_hubChannels.value(channelId);
}
void MainWindow::passwordChangeRequested(QString currentPassword, QString newPassword)
{
    // The new password is kept until the answer comes, because changePasswordResult is told only
    // success and message, not which password was meant.
    m_pendingNewPassword = newPassword;
    emit requestChangePassword(m_mainConnection->username(), currentPassword, newPassword);
}

void MainWindow::changePasswordResult(bool success, QString message)
{
    // An empty value means that no request is waiting, so a second or unasked answer neither
    // changes the stored password nor shows a box.
    if (m_pendingNewPassword.isEmpty())
        return;
    const QString newPassword = m_pendingNewPassword;
    m_pendingNewPassword.clear();
    // The change is made: a reconnection from now on needs the new password.
    if (success)
        m_mainConnection->setPassword(newPassword);
    // The result opens from the event loop, not inside the hub message that brings it.
    QWidget* parent = m_settingsDialog ? static_cast<QWidget*>(m_settingsDialog.data()) : this;
    // The box belongs to the settings dialog while that exists, so it appears over the dialog
    // where the change was asked for. A failure shows the server's text as it came, even when
    // empty.
    m_modals->postMessage(
        QMessageBox::Information, success ? tr("Password Change Successful") : tr("Password Change Failed"),
        success && message.isEmpty() ? tr("Password changed as requested") : message, QString(), parent);
}

void MainWindow::viewDataLater(QString title, QByteArray data)
{
    // What a viewer may have to say (nothing to show, no viewer) is said in a modal box;
    // the data are viewed from the event loop, not inside the message that brought them.
    m_modals->post(title, [this, title, data] { viewData(title, data); });
}

// Made once and shared by the web pages opened here. A failed attempt leaves it null, so the next
// page tries again.
QSharedPointer<WebContext> MainWindow::webContext()
{
    if (!m_webContext) {
        if (WebPages* pages = m_webPages.pages())
            m_webContext = pages->newContext(m_userName);
    }
    return m_webContext;
}

// Always returns a page: without a usable web library it is a plain one that says why. An empty
// path keeps the general title, and an unknown path is shown as it stands.
BrowserWidget* MainWindow::launchInternalBrowser(QString menuPath)
{
    QString title = QStringLiteral("Web View");
    if (!menuPath.isEmpty()) {
        const QString entry = menuTitle(menuPath);
        title = entry.isNull() ? menuPath : entry;
    }
    // The web engine, in the web pages' library, starts when the first web page opens.
    BrowserWidget* page = nullptr;
    if (const QSharedPointer<WebContext> context = webContext()) {
        page = m_webPages.pages()->newPage(title, context, this);
    } else {
        page = new BrowserWidget(title, this);
        page->showUnavailable(m_webPages.unavailable());
    }
    page->setAttached(true);
    QPointer<BrowserWidget> guard(page);
    // The guarded pointer keeps a page that is already gone from being handed to the task bar.
    connect(page, &BrowserWidget::removeFromTaskbar, this, [this, guard] {
        if (guard)
            ui->taskManager->removeApplication(guard, false);
    });
    // A page that asks for another one gets it from this same method, so such pages are built and
    // connected alike.
    connect(page, &BrowserWidget::needNew, this, &MainWindow::launchInternalBrowser);
    ui->taskManager->addApplication(page);
    return page;
}

// Opens a page at the server's request. Only these count towards the limit; pages opened through
// launchInternalBrowser alone do not add an entry.
void MainWindow::showWebPage(const QString& menuPath, const QString& pageTitle, const QUrl& url)
{
    // A page that closes (as one does after its download) counts on while pages it opened
    // are open: they share its budget, and each budget is one of these.
    m_serverWebPages.removeAll(QPointer<QObject>());
    // Dead entries have just been removed, so the size is the number of page families still open.
    // With MaxServerWebPages of them alive, one more request is turned down.
    if (m_serverWebPages.size() >= MaxServerWebPages) {
        qWarning() << "MainWindow::showWebPage() - refused a web page from the server:" << MaxServerWebPages
                   << "such pages, or pages they opened, are open";
        tellWebPageLimit();
        return;
    }
    BrowserWidget* page = launchInternalBrowser(menuPath);
    // The anchor is stored, not the page, so the entry stays alive for as long as any page of that
    // family needs it.
    m_serverWebPages.append(page->familyAnchor());
    page->setTitle(pageTitle);
    page->setUrl(url);
}

void MainWindow::tellWebPageLimit()
{
    // Asked for inside the menu message: the box opens from the event loop, and one at a
    // time however many addresses follow.
    if (m_webPageLimitTold)
        return;
    // Set when the box is posted, not when it opens, so further refusals in between do not queue
    // more boxes. It is cleared only after the user has closed the box.
    m_webPageLimitTold = true;
    const QString text = tr("The server asked to open another web page, but %1 of its web pages, or pages they "
                            "opened, are open already. Close some of them, then try again.")
                             .arg(MaxServerWebPages);
    m_modals->post(text, [window = QPointer<MainWindow>(this), text] {
        // On the heap: the window may go while the box is open, and takes the box along.
        const QPointer<QMessageBox> box
            = new QMessageBox(QMessageBox::Warning, tr("Too many web pages"), text, QMessageBox::Ok, window.data());
        box->exec();
        delete box.data();
        if (window)
            window->m_webPageLimitTold = false;
    });
}

void MainWindow::menuHistoryRequested()
{
    const QString historyFile = m_mainConnection->historyFile();
    if (historyFile.isEmpty()) {
        qWarning() << "Menu History filename not available.";
        return;
    }
    fileBrowser()->downloadAndView(QStringLiteral("Menu History"), historyFile);
}

void MainWindow::filesActivated()
{
    // The answer comes later through fileRespInfoData, and the cookie sent here is how that method
    // recognises it.
    m_mainConnection->fileReqInfoData(this, QVariant(QStringLiteral("fileFlyout")), QString(), false, QString());
}

void MainWindow::fileRespInfoData(const QVariant& cookie, const Menu::FileInfoData* data, const QString& error)
{
    // An answer with another cookie belongs to a different request and must not open the flyout.
    if (cookie.toString() != QLatin1String("fileFlyout")) {
        qWarning() << "MainWindow::fileRespInfoData() - invalid context";
        return;
    }
    if (!error.isEmpty() || !data) {
        qWarning() << "MainWindow::fileRespInfoData() - failed" << error;
        return;
    }
    FilesFlyout::showFiles(*data, ui->taskManager->filesFlyoutGlobalGeometry(), fileBrowser());
}

// Made on first use and again if the earlier one has gone with its connection. Having no parent
// makes it a separate window, which suspendSession, taskmanagerModal and the destructor must each
// handle by name.
FileBrowser* MainWindow::fileBrowser()
{
    if (!m_fileBrowser) {
        m_fileBrowser = new FileBrowser(m_mainConnection, nullptr);
        connect(m_fileBrowser, &FileBrowser::viewData, this, &MainWindow::viewDataLater);
        connect(m_fileBrowser, &FileBrowser::batchPrintInProgress, this, &MainWindow::filebrowserBatchPrint);
        // Off the screen with the session's other windows while the log-in dialog asks, and
        // gone with the session when another account logs in.
        connect(m_fileBrowser, &FileBrowser::lostTransfersReported, this,
                [this](QWidget* report) { m_windows.addViewer(report); });
        // A browser that goes with its connection never reports the end of its batch; texts
        // printed afterwards must not ride on that batch's accepted print dialog.
        connect(m_fileBrowser, &QObject::destroyed, this, [this] { filebrowserBatchPrint(false); });
    }
    return m_fileBrowser;
}

// Both the start and the end of a batch forget the earlier consent, so each batch asks once with
// its first text, and a single text printed later asks again.
void MainWindow::filebrowserBatchPrint(bool batchInProgress)
{
    m_batchPrintRunning = batchInProgress;
    m_batchPrintDialogAccepted = false;
}

// Picks the viewer by type: PDF first, then images, and text for everything else. Data of unknown
// type therefore still open, as text.
void MainWindow::viewData(QString title, QByteArray data)
{
    if (data.isEmpty()) {
        showUnableToView(QStringLiteral("This file is empty."));
        return;
    }
    QString fileName = title.trimmed();
    // Replaces spaces, percent signs and characters that file names cannot hold, since viewText
    // uses the result in a temporary file's path. "Sales 10%/May" becomes "Sales_10__May".
    fileName.replace(QRegularExpression(QStringLiteral("[ %\\\\/:*?\"<>|]")), QStringLiteral("_"));
    qDebug() << "filename" << title << " -> " << fileName;

    const QMimeDatabase mimeDatabase;
    const QMimeType type = mimeDatabase.mimeTypeForFileNameAndData(fileName, data);
    qInfo() << "MIME type:" << type.name();
    // The name wins over weak content rules; a PDF's content is decisive all the same.
    const QMimeType content = mimeDatabase.mimeTypeForData(data);

    // Either answer is enough, so a PDF that arrives under a name such as "report.txt" still opens
    // in the PDF viewer.
    if (type.inherits(QStringLiteral("application/pdf")) || content.inherits(QStringLiteral("application/pdf"))) {
        auto* viewer = new PdfFileViewer(fileName, data);
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        m_windows.addViewer(viewer);
        viewer->show();
        return;
    }
    // Data whose content alone says image go to the image viewer. So do data whose type from
    // name and content is an image that the reader finds in them, although their content
    // alone says otherwise (a compressed SVG, an SVG after a long comment); data merely
    // named like an image are shown as text.
    if (type.name().startsWith(QLatin1String("image/"))) {
        // The picture is read once, here. The result serves both to decide whether this is an
        // image and to show it, so viewImage does not decode the data again.
        const BoundedImageReader::Result read = BoundedImageReader::read(data, maxImagePixels);
        if (content.name().startsWith(QLatin1String("image/")) || isPictureOfType(read.outcome, read.format, type)) {
            viewImage(fileName, data, read);
            return;
        }
    }
    viewText(fileName, data);
}

// Expects the finished result of the reader and shows either the picture or the reason why there
// is none.
void MainWindow::viewImage(const QString& fileName, const QByteArray& data, const BoundedImageReader::Result& read)
{
    switch (read.outcome) {
    case BoundedImageReader::Outcome::Unreadable:
        showUnableToView(QStringLiteral("The image cannot be read: %1").arg(read.error));
        return;
    case BoundedImageReader::Outcome::TooLarge:
        // The bytes per pixel are named only when they exceed what a shown picture needs;
        // otherwise the width and height alone explain the refusal.
        showUnableToView(read.bytesPerPixel > ImageDecodeSize::ShownBytesPerPixel
                             ? QStringLiteral("The image is too large to show (%1 x %2 pixels of %3 bytes).")
                                   .arg(read.declaredSize.width())
                                   .arg(read.declaredSize.height())
                                   .arg(read.bytesPerPixel)
                             : QStringLiteral("The image is too large to show (%1 x %2 pixels).")
                                   .arg(read.declaredSize.width())
                                   .arg(read.declaredSize.height()));
        return;
    case BoundedImageReader::Outcome::Read:
        break;
    }
    auto* viewer = new ImageFileViewer(fileName, data, QPixmap::fromImage(read.image));
    // The viewer has no parent, so it must delete itself on closing. Registering it with m_windows
    // lets suspendSession hide it with the rest.
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    m_windows.addViewer(viewer);
    viewer->show();
}

void MainWindow::viewText(const QString& fileName, const QByteArray& data)
{
    QSettings settings;
    settings.beginGroup(SettingsKeys::SettingsGroup);
    if (!settings.value(SettingsKeys::UseExternalTextViewer, false).toBool()) {
        // The text ends at the first zero byte: "abc", a zero and "def" show as "abc". The viewer
        // still receives all the bytes through setFileBytes.
        const QString text = QString::fromLatin1(data.constData(), int(qstrnlen(data.constData(), data.size())));
        auto* viewer = new FileViewer(text);
        viewer->setFileBytes(data);
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        viewer->setWindowTitle(fileName);
        connect(viewer, &FileViewer::printFile, this, &MainWindow::printDocument);
        m_windows.addViewer(viewer);
        viewer->show();
        return;
    }

    // The random part comes before the file name, so the name keeps its ending, by which an
    // external program can tell the type.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/vu-XXXXXX-") + fileName);
    // The external viewer reads the file after this method has returned; with automatic removal
    // the file would vanish as the object goes out of scope.
    file.setAutoRemove(false);
    if (!file.open()) {
        qWarning() << "Unable to create temporary file";
        return;
    }
    // A viewer must not be given half a file, so a short write removes it again. The flush matters
    // because a full disk may show up only when buffered data are written out.
    if (file.write(data) != data.size() || !file.flush()) {
        qWarning() << "Unable to write temporary file" << file.fileName() << file.errorString();
        file.remove();
        return;
    }
    // Closed before the start, because some platforms do not let a second program open a file that
    // is still held open.
    file.close();
    qDebug() << "data written to temp file:" << file.fileName();

    const QString program = settings.value(SettingsKeys::ExternalTextViewerPath).toString().trimmed();
    // Split at spaces without regard to quotes, so "-r -n 5" gives three arguments and one
    // argument cannot contain a space.
    const QStringList arguments
        = settings.value(SettingsKeys::ExternalTextViewerArgs).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    qInfo() << "Starting external document viewer:" << program << arguments << file.fileName();
    if (!Desktop::startDetached(file.fileName(), program, arguments)) {
        QMessageBox box(QMessageBox::Warning, QString(), QStringLiteral("Unable to open external text viewer."),
                        QMessageBox::Ok);
        box.setInformativeText(QStringLiteral("Please check user settings."));
        box.exec();
    }
}

void MainWindow::showUnableToView(const QString& text)
{
    // On the heap: a dropped connection may take the window, and with it the box, while
    // the box waits.
    ModalDialog<QMessageBox> box(this, QMessageBox::Information, QStringLiteral("Unable to view"), QString(),
                                 QMessageBox::Ok, this);
    MessageBoxTexts::set(box.get(), text);
    box.exec();
}

// Adds a text to the queue and, if no other call is already at work on it, asks for the printer
// and prints the lot.
void MainWindow::printDocument(QString text)
{
    m_printQueue.append(text);
    // The dialog below runs its own event loop, in which more texts may arrive. They only join the
    // queue: if two come while it is open, one answer decides about all three.
    if (m_printQueue.size() > 1)
        return;

    // Only a running batch whose dialog has been accepted may skip the question.
    if (!(m_batchPrintRunning && m_batchPrintDialogAccepted)) {
        ModalDialog<QPrintDialog> dialog(this, &m_printer);
        m_printDialog = dialog.get();
        const bool accepted = dialog.exec() == QDialog::Accepted;
        // The window may have been deleted while the dialog was open; from here on no member may
        // be touched if so.
        if (!dialog.ownerAlive())
            return;
        if (!accepted) {
            // Cancelling refuses the whole batch, not just this text, so the browser is told to
            // stop sending. The texts that queued up meanwhile are dropped too.
            if (m_fileBrowser)
                m_fileBrowser->cancelBatch();
            m_printQueue.clear();
            return;
        }
        if (m_batchPrintRunning)
            m_batchPrintDialogAccepted = true;
    }
    printQueue();
}

// Prints until the queue is empty, with the printer set up by the last accepted dialog.
void MainWindow::printQueue()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::TypeWriter);
    const QFontMetricsF metrics(font);
    while (!m_printQueue.isEmpty()) {
        QTextDocument document;
        document.setDocumentMargin(0);
        document.setDefaultFont(font);
        document.setPlainText(m_printQueue.first());
        // A page holds at least 80 characters by 66 lines of the fixed font. A text with
        // 100-character lines widens the page to its ideal width instead of wrapping.
        const QSizeF pageSize(qMax(80 * metrics.maxWidth(), document.idealWidth()),
                              qMax(66 * metrics.lineSpacing(), document.pageSize().height()));
        document.setPageSize(pageSize);
        qDebug() << "pagesize:" << pageSize << " pagecount:" << document.pageCount()
                 << "idealwidth:" << document.idealWidth();
        document.print(&m_printer);
        // Removed only after printing, so the queue is never empty while a text is in work and a
        // nested printDocument call just appends.
        m_printQueue.removeFirst();
    }
}

void MainWindow::displayHelpTopic(QString url)
{
    // An empty topic, which is also what the overload without an argument passes, opens the
    // general manual.
    if (url.isEmpty())
        url = QString::fromLatin1(defaultHelpUrl);
    qInfo() << "Launching external help documentation URL:" << url;
    // A classic application names its own help address.
    Desktop::openNetworkUrl(QUrl::fromUserInput(url));
}

void MainWindow::displayHelpTopic()
{
    displayHelpTopic(QString());
}

// The dialog is made once and then reused. showNormal also brings it back when it was minimised.
void MainWindow::launchUserSettings()
{
    if (!m_settingsDialog) {
        m_settingsDialog = new SettingsDialog;
        connect(m_settingsDialog, &SettingsDialog::passwordChangeRequested, this, &MainWindow::passwordChangeRequested);
    }
    m_settingsDialog->raise();
    m_settingsDialog->showNormal();
}

// Clears other windows out of the way while the task manager needs the user's attention, and
// brings the file browser back afterwards.
void MainWindow::taskmanagerModal(bool modal)
{
    if (modal) {
        if (m_settingsDialog)
            m_settingsDialog->close();
        if (m_fileBrowser && !m_fileBrowser->isHidden()) {
            // The mark records that the browser was hidden here. One the user had already hidden
            // gets no mark, so it is not brought up when the modal state ends.
            m_fileBrowser->setProperty("modalHidden", true);
            m_fileBrowser->hide();
        }
        return;
    }
    if (m_fileBrowser && m_fileBrowser->property("modalHidden").toBool()) {
        m_fileBrowser->setProperty("modalHidden", false);
        m_fileBrowser->show();
        // Showing the browser may place it in front, so the main window is raised again after it.
        raise();
    }
}

bool MainWindow::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        ui->taskManager->resetButtonToContents();
    // The base class must still see the event, since activation is only observed here.
    return QMainWindow::event(e);
}

void MainWindow::logFocusChain()
{
    QStringList names;
    // The names run from the focused widget up to its window; without a focused widget the list is
    // empty.
    for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget())
        names << widget->objectName();
    qInfo() << "Focus widget:" << names;
}

// Asks first when sessions are open, then saves the layout and quits. Cancelling leaves before
// anything is saved or closed.
void MainWindow::closeEvent(QCloseEvent* e)
{
    qInfo() << "Received request to close MainWindow";
    if (!sessions().isEmpty()) {
        qInfo() << "There are application connections still open.";
        for (ApplicationConnection* session : sessions()) {
            qInfo() << "    connection PID:" << session->processId() << " app name:" << session->appName()
                    << " menu title:" << session->menuTitle();
        }
        qInfo() << "Querying user for action.";
        // The prompts run an event loop in which a lost connection may delete this window, so the
        // guard is tested before the event or any member is used.
        QPointer<MainWindow> self(this);
        const bool forced = confirmForceQuit();
        if (!self)
            return;
        if (!forced) {
            qInfo() << "Shutdown cancelled by user.";
            // Close events start out accepted, so without this the window would close although the
            // user cancelled.
            e->ignore();
            return;
        }
        qInfo() << "User chose to ingore and exit anyway.";
    }

    QSettings settings;
    settings.beginGroup(SettingsKeys::MainWindowGroup);
    // The same group and keys are read by the constructor, so the two places must be changed
    // together.
    settings.setValue(SettingsKeys::Geometry, saveGeometry());
    settings.setValue(SettingsKeys::WindowState, saveState());
    settings.endGroup();
    if (m_fileBrowser)
        m_fileBrowser->close();
    // A quit function, when one is set, takes the place of the application's own quit; the two are
    // never both called.
    if (m_quit)
        m_quit();
    else
        QCoreApplication::quit();
}

// Asks twice, with a different warning each time. Only Force Quit in both rounds returns true; any
// other way out of either box returns false.
bool MainWindow::confirmForceQuit()
{
    const QString rounds[] = {
        tr("NOTICE: All forced-quits are logged by the system for IT review!"),
        tr("Are you sure you want to force ZE Durezar to exit?\n(Administrator will be notified)"),
    };
    for (const QString& informative : rounds) {
        ModalDialog<QMessageBox> box(
            this, QMessageBox::Warning, windowTitle(),
            tr("There are VU applications running.\nPlease close all applications before exiting."));
        box->setInformativeText(informative);
        box->addButton(tr("Force Quit"), QMessageBox::DestructiveRole);
        QPushButton* cancel = box->addButton(tr("Cancel"), QMessageBox::RejectRole);
        // Cancel is the default, so pressing Enter without reading does not end the running
        // applications.
        box->setDefaultButton(cancel);
        box.exec();
        // The owner is tested first because the box goes with the window and may not be read after
        // that. A box closed without a button has no clicked button, which counts as cancelling.
        if (!box.ownerAlive() || box->clickedButton() == cancel || !box->clickedButton())
            return false;
    }
    return true;
}
