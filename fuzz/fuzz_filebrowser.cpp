// File listings and file names from the server at the level of the widgets that show
// them: the file browser's table and navigation, its view, save, download and upload with
// the transfer questions, and the task bar's recent-files pop-up with the menus of its
// rows. The fuzzer's bytes build each listing (names that are no plain file name, Latin-1
// letters, markup, long names, the names of local files that exist or are symbolic links;
// sizes at the transfer limit and the edges of the type; dates and times), and choose the
// user's steps, the answers to every question and the server's answers to every request.
// A listing for the folder shown fills the table with one row per entry, named as the
// entry is; nothing is written outside the folder the user chose, nor through a symbolic
// link in it.
//
// The main window is made once and kept; the browser, the pop-up and every box go with
// the input, and the requests left waiting are answered with failures.

#include "DialogScript.h"
#include "FuzzShell.h"
#include "FuzzSupport.h"
#include "InputBudget.h"
#include "MenuReplies.h"

#include "connection/ProtocolUtil.h"
#include "files/FileBrowser.h"
#include "files/FilesFlyout.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <string>

namespace {

using vufuzz::MenuReplies;
using Request = MainConnection::PendingRequest;

const QString Untouched = QStringLiteral("untouched");

// The local folders of the process: the one the user chooses for downloads, one with files
// to upload, and one outside both, which a symbolic link in the first points into.
class Sandbox
{
public:
    Sandbox()
    {
        QDir(m_root.path()).mkpath(QStringLiteral("uploads"));
        QDir(m_root.path()).mkpath(QStringLiteral("outside"));
        write(uploads() + QStringLiteral("/report.txt"), "local report");
        write(uploads() + QStringLiteral("/empty.txt"), QByteArray());
        // Past the transfer limit, without holding it in memory: a file with a hole.
        QFile large(uploads() + QStringLiteral("/large.bin"));
        if (large.open(QIODevice::WriteOnly))
            large.resize(FileBrowser::MaxTransferSize + 1);
    }

    QString downloads() const { return m_root.path() + QStringLiteral("/downloads"); }
    QString uploads() const { return m_root.path() + QStringLiteral("/uploads"); }
    QString target() const { return m_root.path() + QStringLiteral("/outside/target.txt"); }
    QStringList filesToUpload() const
    {
        QStringList files;
        for (const char* name : { "report.txt", "empty.txt", "large.bin", "missing.txt" })
            files << uploads() + QLatin1Char('/') + QLatin1String(name);
        return files;
    }

    // The download folder as each input finds it: a file that a listed name clashes with,
    // and a symbolic link to the file outside.
    void reset()
    {
        QDir(downloads()).removeRecursively();
        QDir().mkpath(downloads());
        write(downloads() + QStringLiteral("/existing.txt"), "old");
        write(target(), Untouched.toLatin1());
        QFile::link(target(), downloads() + QStringLiteral("/link.txt"));
    }

    // Nothing was written outside the download folder or through the link, and the folder
    // holds files only, each under a plain name.
    void check() const
    {
        const QStringList top = QDir(m_root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        if (top != QStringList { QStringLiteral("downloads"), QStringLiteral("outside"), QStringLiteral("uploads") }) {
            fprintf(stderr, "beside the download folder: %s\n", qPrintable(top.join(QLatin1Char(' '))));
            vufuzz::fail("a file was written beside the download folder");
        }
        if (QDir(m_root.path() + QStringLiteral("/outside"))
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
            != QStringList { QStringLiteral("target.txt") })
            vufuzz::fail("a file was written outside the download folder");
        QFile file(target());
        if (!file.open(QIODevice::ReadOnly) || file.readAll() != Untouched.toLatin1())
            vufuzz::fail("a file was written through a symbolic link");
        const QFileInfoList entries
            = QDir(downloads()).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& entry : entries) {
            if (entry.isDir() && !entry.isSymLink())
                vufuzz::fail("a folder was made in the download folder");
        }
    }

private:
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            vufuzz::fail("the sandbox could not be made");
    }

    QTemporaryDir m_root;
};

std::string someName(FuzzedDataProvider& in)
{
    static const char* const names[] = {
        "report.txt",    "existing.txt", "link.txt",        "..",        ".",    "a/b", "/tmp/x", "", "dir",
        "\xe9t\xe9.txt", "<b>bold</b>",  ".vudesktop_0001", "notes.pdf", "x\ny",
    };
    if (in.ConsumeIntegralInRange(0, 15) == 0) {
        std::string name(size_t(in.ConsumeIntegralInRange(200, 5000)), 'n');
        return name;
    }
    if (in.ConsumeIntegralInRange(0, 3) == 0)
        return in.ConsumeRandomLengthString(24);
    return names[in.ConsumeIntegralInRange<size_t>(0, std::size(names) - 1)];
}

int32_t someSize(FuzzedDataProvider& in)
{
    static const int32_t sizes[] = { 0, 1, 12, -1, 8388607, 8388608, 8388609, 2147483647, -2147483647 - 1 };
    if (in.ConsumeBool())
        return sizes[in.ConsumeIntegralInRange<size_t>(0, std::size(sizes) - 1)];
    return in.ConsumeIntegral<int32_t>();
}

std::string someDate(FuzzedDataProvider& in)
{
    static const char* const dates[] = { "12/31/2023", "01/01/1970", "02/30/2020", "", "99/99/9999", "1/2/3" };
    return in.ConsumeBool() ? dates[in.ConsumeIntegralInRange<size_t>(0, std::size(dates) - 1)]
                            : in.ConsumeRandomLengthString(12);
}

std::string someTime(FuzzedDataProvider& in)
{
    static const char* const times[] = { "23:59:59", "00:00", "24:00:00", "", "12:61", "1:2:3" };
    return in.ConsumeBool() ? times[in.ConsumeIntegralInRange<size_t>(0, std::size(times) - 1)]
                            : in.ConsumeRandomLengthString(10);
}

void fillListing(FuzzedDataProvider& in, Menu::FileInfoData& data)
{
    static const char* const paths[] = { "/", "/home/ada", "", "/a//b/", "relative", "/\xe9t\xe9" };
    if (in.ConsumeBool())
        data.set_pathname(in.ConsumeBool() ? paths[in.ConsumeIntegralInRange<size_t>(0, std::size(paths) - 1)]
                                           : in.ConsumeRandomLengthString(32));
    const int count = in.ConsumeIntegralInRange(0, in.ConsumeIntegralInRange(0, 7) == 0 ? 300 : 12);
    for (int i = 0; i < count && in.remaining_bytes() > 0; ++i) {
        Menu::FileInfoData_FileInfo* info = data.add_fileinfo();
        if (in.ConsumeIntegralInRange(0, 7) != 0)
            info->set_type(in.ConsumeBool() ? Menu::FileInfoData_FileInfo_FileType_FILE
                                            : Menu::FileInfoData_FileInfo_FileType(in.ConsumeIntegralInRange(0, 6)));
        if (in.ConsumeIntegralInRange(0, 7) != 0)
            info->set_name(someName(in));
        if (in.ConsumeBool())
            info->set_size(someSize(in));
        if (in.ConsumeBool())
            info->set_date(someDate(in));
        if (in.ConsumeBool())
            info->set_time(someTime(in));
    }
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// The names in the browser's table.
QStringList tableNames(const FileBrowser* browser)
{
    QStringList names;
    const QAbstractItemModel* model = browser->findChild<QTableView*>(QStringLiteral("fileTable"))->model();
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->index(row, 0).data().toString();
    return names;
}

void answerListing(FuzzedDataProvider& in, MainConnection& menu, const QPointer<FileBrowser>& browser)
{
    const std::optional<quint32> id = MenuReplies::newest(menu, Request::InfoData);
    if (!id)
        return;
    const Request request = menu.pendingRequests().value(*id);
    const QString shown = browser ? browser->findChild<QLineEdit*>(QStringLiteral("editPath"))->text() : QString();
    const bool forTable = browser && request.worker == browser && request.name == shown;

    Menu::Envelope envelope;
    Menu::FileInfoData* data = envelope.mutable_fileinfodata();
    data->set_request_id(*id);
    fillListing(in, *data);
    MenuReplies::deliver(menu, envelope);

    if (forTable && browser) {
        QStringList expected;
        for (const Menu::FileInfoData_FileInfo& info : data->fileinfo())
            expected << Protocol::fromLatin1(info.name());
        if (sorted(tableNames(browser)) != sorted(expected))
            vufuzz::fail("the table does not show one row per listed entry, named as the entry is");
    }
}

void answerDownload(FuzzedDataProvider& in, MainConnection& menu)
{
    const std::optional<quint32> id = MenuReplies::newest(menu, Request::Download);
    if (!id)
        return;
    Menu::Envelope envelope;
    if (in.ConsumeIntegralInRange(0, 3) == 0) {
        envelope.mutable_fileoperationresponse()->set_request_id(*id);
        envelope.mutable_fileoperationresponse()->set_fail_desc(in.ConsumeRandomLengthString(20));
    } else {
        envelope.mutable_file()->set_request_id(*id);
        envelope.mutable_file()->set_file(in.ConsumeRandomLengthString(300));
    }
    MenuReplies::deliver(menu, envelope);
}

void sendPrinters(FuzzedDataProvider& in, MainConnection& menu)
{
    Menu::Envelope envelope;
    Menu::PrinterData* printers = envelope.mutable_printerdata();
    const int count = in.ConsumeIntegralInRange(0, 3);
    for (int i = 0; i < count; ++i) {
        Menu::PrinterData_Printer* printer = printers->add_printer();
        printer->set_name(in.ConsumeBool() ? "laser" : in.ConsumeRandomLengthString(12));
        printer->set_description(in.ConsumeRandomLengthString(12));
    }
    if (in.ConsumeBool())
        printers->set_def_printer("laser");
    MenuReplies::deliver(menu, envelope);
}

void select(FuzzedDataProvider& in, FileBrowser* browser)
{
    auto* table = browser->findChild<QTableView*>(QStringLiteral("fileTable"));
    table->clearSelection();
    const int rows = std::min(table->model()->rowCount(), 16);
    for (int row = 0; row < rows; ++row) {
        if (!in.ConsumeBool())
            continue;
        const QModelIndex index = table->model()->index(row, 0);
        table->selectionModel()->setCurrentIndex(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

void click(FuzzedDataProvider& in, FileBrowser* browser)
{
    static const char* const buttons[]
        = { "buttonView",   "buttonDownload", "buttonRename", "buttonCopy",    "buttonDelete", "buttonPrint",
            "buttonUpload", "buttonUp",       "buttonBack",   "buttonForward", "buttonRefresh" };
    auto* button = browser->findChild<QAbstractButton*>(
        QLatin1String(buttons[in.ConsumeIntegralInRange<size_t>(0, std::size(buttons) - 1)]));
    if (button && button->isEnabled())
        button->click();
}

void openRow(FuzzedDataProvider& in, FileBrowser* browser)
{
    auto* table = browser->findChild<QTableView*>(QStringLiteral("fileTable"));
    const int rows = table->model()->rowCount();
    if (rows > 0)
        emit table->activated(table->model()->index(in.ConsumeIntegralInRange(0, rows - 1), 0));
}

void triggerFlyoutEntry(FuzzedDataProvider& in)
{
    FilesFlyout* flyout = FilesFlyout::current();
    if (!flyout)
        return;
    const QList<QAction*> actions = flyout->findChildren<QAction*>();
    const QList<QAbstractButton*> buttons = flyout->findChildren<QAbstractButton*>(QStringLiteral("browseButton"));
    if (in.ConsumeBool() && !buttons.isEmpty())
        buttons.first()->click();
    else if (!actions.isEmpty())
        actions.at(in.ConsumeIntegralInRange(0, actions.size() - 1))->trigger();
}

Sandbox* sandbox = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vufuzz::FuzzShell::make();
    sandbox = new Sandbox;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    vufuzz::FuzzShell& shell = vufuzz::FuzzShell::instance();
    MainWindow& window = shell.window();
    MainConnection& menu = shell.menu();
    sandbox->reset();
    QSettings().clear();
    QSettings().setValue(QStringLiteral("downloadLocation"), sandbox->downloads());
    FuzzedDataProvider in(bytes, size);
    {
        // What the client receives is what MenuReplies delivers.
        vufuzz::InputBudget budget;
        vufuzz::WindowSweep sweep;
        vufuzz::DialogScript dialogs(in);
        dialogs.setFolder(sandbox->downloads());
        dialogs.setFilesToOpen(sandbox->filesToUpload());
        QPointer<FileBrowser> browser = window.fileBrowser();
        if (in.ConsumeBool())
            browser->show();
        for (int step = 0; step < 24 && in.remaining_bytes() > 0; ++step) {
            switch (in.ConsumeIntegralInRange(0, 13)) {
            case 0:
            case 1:
                answerListing(in, menu, browser);
                break;
            case 2:
                answerDownload(in, menu);
                break;
            case 3:
                MenuReplies::answerOperation(menu, in);
                break;
            case 4:
                if (browser)
                    select(in, browser);
                break;
            case 5:
            case 6:
                if (browser)
                    click(in, browser);
                break;
            case 7:
                if (browser)
                    openRow(in, browser);
                break;
            case 8:
                // The task bar's files button asks for the listing the pop-up shows.
                QMetaObject::invokeMethod(&window, "filesActivated");
                answerListing(in, menu, browser);
                break;
            case 9:
                triggerFlyoutEntry(in);
                break;
            case 10:
                sendPrinters(in, menu);
                break;
            case 11:
                // What a user sees: the widgets paint their texts.
                if (browser && browser->isVisible())
                    browser->grab();
                if (FilesFlyout::current())
                    FilesFlyout::current()->grab();
                break;
            default:
                vufuzz::settle();
                break;
            }
            budget.endStep("a step");
        }
        vufuzz::settle();
    }
    MenuReplies::drain(menu);
    FilesFlyout::hideFiles();
    sandbox->check();
    return 0;
}
