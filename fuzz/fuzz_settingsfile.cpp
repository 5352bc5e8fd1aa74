// The settings file the server keeps for the user, as the client synchronises it: the
// listing of the user's folder (names that are versions or nearly so), the file's bytes
// (a JSON document, or something that is none, from the fuzzer), and the answers to the
// deletes and uploads that follow, with the user's own changes in between (a program
// launched, pinned, a theme or a Done key chosen). What the file sets goes down to the
// widgets: the theme to the style of every window, the launch lists to the home page's
// tables over the menu the window shows.
// Whenever the client sends the file back, it is a JSON object that carries the other
// releases' launch lists exactly as a file it downloaded had them.

#include "FuzzShell.h"
#include "FuzzSupport.h"
#include "InputBudget.h"
#include "MenuReplies.h"

#include "settings/SettingsManager.h"
#include "shell/HomePageWidget.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

namespace {

using vufuzz::MenuReplies;
using Request = MainConnection::PendingRequest;

const QString ReleaseKey = QStringLiteral("campus:4433:r1");
const char* const kLaunchKeys[] = { "Main|AR/LIST", "Main|Reports|GL/POST", "Main|Gone", "", "Main", "Main|AR/LIST|x" };

// The menu whose programs the launch lists name, shown once for the process.
void showMenu(MainConnection& menu)
{
    Menu::Envelope envelope;
    Menu::MenuData* root = envelope.mutable_menudata();
    root->set_shortdesc("Main Menu");
    Menu::MenuData* list = root->add_menudata();
    list->set_shortdesc("Customer list");
    list->set_menupath("AR/LIST");
    Menu::MenuData* reports = root->add_menudata();
    reports->set_shortdesc("Reports");
    Menu::MenuData* post = reports->add_menudata();
    post->set_shortdesc("Post");
    post->set_menupath("GL/POST");
    MenuReplies::deliver(menu, envelope);
}

std::string someVersionName(FuzzedDataProvider& in)
{
    static const char* const names[]
        = { ".vudesktop_0001",  ".vudesktop_000a", ".vudesktop_FFFF", ".vudesktop_fffe",
            ".vudesktop_0000",  ".vudesktop_7fff", ".vudesktop_8000", ".vudesktop_+fff",
            ".vudesktop_00001", ".vudesktop_",     ".VUDESKTOP_0002", ".vudesktop_\xe9\xe9" };
    if (in.ConsumeIntegralInRange(0, 4) == 0)
        return ".vudesktop_" + in.ConsumeRandomLengthString(6);
    return names[in.ConsumeIntegralInRange<size_t>(0, std::size(names) - 1)];
}

void answerListing(FuzzedDataProvider& in, MainConnection& menu)
{
    const std::optional<quint32> id = MenuReplies::newest(menu, Request::InfoData);
    if (!id)
        return;
    Menu::Envelope envelope;
    Menu::FileInfoData* data = envelope.mutable_fileinfodata();
    data->set_request_id(*id);
    data->set_pathname("/home/ada");
    const int count = in.ConsumeIntegralInRange(0, 8);
    for (int i = 0; i < count; ++i) {
        Menu::FileInfoData_FileInfo* info = data->add_fileinfo();
        info->set_name(someVersionName(in));
        info->set_type(in.ConsumeIntegralInRange(0, 5) == 0 ? Menu::FileInfoData_FileInfo_FileType_DIR
                                                            : Menu::FileInfoData_FileInfo_FileType_FILE);
        info->set_size(in.ConsumeIntegral<int32_t>());
    }
    MenuReplies::deliver(menu, envelope);
}

// Answers the waiting download with a file; returns the object the client reads from it.
std::optional<QJsonObject> answerDownload(FuzzedDataProvider& in, MainConnection& menu)
{
    const std::optional<quint32> id = MenuReplies::newest(menu, Request::Download);
    if (!id)
        return std::nullopt;
    Menu::Envelope envelope;
    if (in.ConsumeIntegralInRange(0, 5) == 0) {
        envelope.mutable_fileoperationresponse()->set_request_id(*id);
        envelope.mutable_fileoperationresponse()->set_fail_desc(in.ConsumeRandomLengthString(16));
        MenuReplies::deliver(menu, envelope);
        return std::nullopt;
    }
    const std::string file = in.ConsumeRandomLengthString(4096);
    envelope.mutable_file()->set_request_id(*id);
    envelope.mutable_file()->set_file(file);
    MenuReplies::deliver(menu, envelope);
    return QJsonDocument::fromJson(QByteArray::fromStdString(file)).object();
}

void userChange(FuzzedDataProvider& in, SettingsManager* settings)
{
    const QString key
        = QString::fromLatin1(kLaunchKeys[in.ConsumeIntegralInRange<size_t>(0, std::size(kLaunchKeys) - 1)]);
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
        settings->addRecentLaunch(key);
        break;
    case 1:
        settings->itemPinned(key, QDateTime::currentDateTime());
        break;
    case 2:
        settings->itemUnpinned(key, QDateTime::currentDateTime().addDays(-in.ConsumeIntegralInRange(0, 40)));
        break;
    default: {
        static const char* const themes[] = { "Default (Dark)", "Default (Light)", "High Contrast", "No such theme" };
        static const char* const keys[] = { "F9", "Ctrl+D", "", "Shift+F12" };
        SettingsManager::Settings chosen = SettingsManager::currentSettings();
        chosen.themeName = QString::fromLatin1(themes[in.ConsumeIntegralInRange<size_t>(0, std::size(themes) - 1)]);
        chosen.done
            = QKeySequence(QString::fromLatin1(keys[in.ConsumeIntegralInRange<size_t>(0, std::size(keys) - 1)]));
        settings->updateCurrentSettings(chosen);
        break;
    }
    }
}

// The other releases' lists of an object, by list.
QJsonObject otherReleases(const QJsonObject& file)
{
    QJsonObject out;
    for (const char* list : { "pinnedLaunches", "recentLaunches" }) {
        QJsonObject releases = file.value(QLatin1String(list)).toObject();
        releases.remove(ReleaseKey);
        out.insert(QLatin1String(list), releases);
    }
    return out;
}

// Every settings file the client sent since the last look.
void checkUploads(const QList<QJsonObject>& downloaded)
{
    for (const QByteArray& bytes : vufuzz::FuzzShell::instance().takeMenuSent()) {
        Menu::Envelope envelope;
        if (!envelope.ParseFromArray(bytes.constData(), bytes.size()) || !envelope.has_file()
            || envelope.file().filename().rfind("/.vudesktop_", 0) != 0)
            continue;
        QJsonParseError error;
        const QJsonDocument document
            = QJsonDocument::fromJson(QByteArray::fromStdString(envelope.file().file()), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            vufuzz::fail("the client sent a settings file that is no JSON object");
        const QJsonObject sent = otherReleases(document.object());
        bool kept = false;
        for (const QJsonObject& file : downloaded)
            kept = kept || sent == otherReleases(file);
        if (!kept)
            vufuzz::fail("the client sent other releases' launch lists other than it downloaded them");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vufuzz::FuzzShell::make();
    showMenu(vufuzz::FuzzShell::instance().menu());
    vufuzz::settle();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    vufuzz::FuzzShell& shell = vufuzz::FuzzShell::instance();
    MainConnection& menu = shell.menu();
    SettingsManager* settings = SettingsManager::instance();
    FuzzedDataProvider in(bytes, size);
    {
        // What the client receives is what MenuReplies delivers.
        vufuzz::InputBudget budget;
        vufuzz::WindowSweep sweep;
        // Each input starts a synchronisation of its own, from local settings of its own.
        settings->setMainConnection(nullptr);
        QSettings().clear();
        settings->setReleaseKey(ReleaseKey);
        shell.takeMenuSent();
        settings->setMainConnection(&menu);
        // A file that was never downloaded (a fresh account) reads as an empty object.
        QList<QJsonObject> downloaded { QJsonObject() };
        for (int step = 0; step < 16 && in.remaining_bytes() > 0; ++step) {
            switch (in.ConsumeIntegralInRange(0, 7)) {
            case 0:
                answerListing(in, menu);
                break;
            case 1:
            case 2:
                if (const std::optional<QJsonObject> file = answerDownload(in, menu))
                    downloaded.append(*file);
                break;
            case 3:
                MenuReplies::answerOperation(menu, in);
                break;
            case 4:
                userChange(in, settings);
                break;
            case 5:
                // The poll timer's next cycle.
                QMetaObject::invokeMethod(settings, "startFetchSequence");
                break;
            case 6:
                shell.window().homePage()->grab();
                break;
            default:
                vufuzz::settle();
                break;
            }
            checkUploads(downloaded);
            budget.endStep("a step");
        }
        vufuzz::settle();
        checkUploads(downloaded);
        settings->setMainConnection(nullptr);
    }
    MenuReplies::drain(menu);
    return 0;
}
