/*
 * Builds a pop-up once from a folder listing: entries that are not files are dropped, the rest are
 * sorted by modification time, and the newest become rows between a header and a footer. Each
 * row's menu button carries the full file name as a property, and a triggered action finds it
 * again by walking up its parents from sender(). Rename, Copy, Delete, Download and Print reach
 * the browser later, from the event loop, while View calls it at once. A static holder tracks the
 * current pop-up, which showFiles() replaces.
 */
#include "files/FilesFlyout.h"

#include "connection/ProtocolUtil.h"
#include "files/FileBrowser.h"
#include "files/FileListingModel.h"

#include "menu.pb.h"
#include "base/ServerText.h"

#include <QAction>
#include <QDateTime>
#include <QDebug>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

SingleFlyout<FilesFlyout> FilesFlyout::s_current;

namespace {

constexpr int MaxRows = 8;
// A file name shows at most this many average characters wide, shortened in the middle
// past that so that its extension stays in view: the pop-up's width comes from the
// names, and the server's names have no bound of their own.
constexpr int MaxNameChars = 48;

// A button carrying an icon only; its icon comes from the style sheet.
QPushButton* iconButton(const QString& objectName, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    // The name is what a style sheet can select the button by, so it is set before the button is
    // first styled.
    button->setObjectName(objectName);
    button->setIconSize(QSize(24, 24));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

} // namespace

// Reads data only while it runs and keeps no reference to it, so a newer listing needs a new
// pop-up.
FilesFlyout::FilesFlyout(const Menu::FileInfoData& data, FileBrowser* browser)
    : Flyout(nullptr, false)
    , m_browser(browser)
{
    struct Entry
    {
        qint64 modified;
        int index;
    };
    std::vector<Entry> entries;
    for (int i = 0; i < data.fileinfo_size(); ++i) {
        const Menu::FileInfoData_FileInfo& info = data.fileinfo(i);
        if (info.type() != Menu::FileInfoData_FileInfo_FileType_FILE)
            continue;
        // The index is the place in data, not among the kept entries: with a folder at 0 and a
        // file at 1, the first entry holds 1.
        entries.push_back(Entry { FileListingModel::modifiedKey(info), i });
    }
    // Newest first; equal times keep the listing's order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.modified > b.modified; });

    // addDivider() appends through layout(), so this has to be installed before the first divider
    // is added.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(8, 4, 8, 4);
    auto* headerText = new QLabel(tr("Recent Files"), header);
    headerText->setObjectName(QStringLiteral("headerText"));
    headerLayout->addWidget(headerText);
    layout->addWidget(header);

    if (entries.empty())
        headerText->setText(tr("No recent files"));
    else
        addDivider();

    // With 11 files, 8 rows are shown with 7 dividers between them, plus one below the header and
    // one above the footer. With none, the loop is skipped and only the footer's divider remains.
    const int shown = std::min<int>(MaxRows, static_cast<int>(entries.size()));
    for (int i = 0; i < shown; ++i) {
        if (i > 0)
            addDivider();
        const Menu::FileInfoData_FileInfo& info = data.fileinfo(entries[i].index);
        // A file of exactly the limit still counts as within it.
        layout->addWidget(makeRow(Protocol::fromLatin1(info.name()),
                                  FileBrowser::modifiedTime(info).toString(QStringLiteral("MMM dd hh:mm")),
                                  info.size() <= FileBrowser::MaxTransferSize));
    }
    addDivider();

    auto* footer = new QWidget(this);
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(8, 4, 8, 4);
    footerLayout->setSpacing(8);
    auto* footerText = new QLabel(tr("Browse Files"), footer);
    footerText->setObjectName(QStringLiteral("footerText"));
    footerLayout->addWidget(footerText, 0, Qt::AlignHCenter);
    QPushButton* browse = iconButton(QStringLiteral("browseButton"), footer);
    browse->setCursor(Qt::PointingHandCursor);
    footerLayout->addWidget(browse);
    layout->addWidget(footer);
    connect(browse, &QPushButton::clicked, this, &FilesFlyout::openBrowser);
}

FilesFlyout::~FilesFlyout()
{
    // The holder is static and outlives the pop-up, so it is told here, whichever way the deletion
    // came about.
    s_current.release(this);
}

void FilesFlyout::showFiles(const Menu::FileInfoData& data, QRect anchor, FileBrowser* browser)
{
    // The old pop-up goes before the new one is built, and the new one is registered before it is
    // shown.
    s_current.clear();
    auto* flyout = new FilesFlyout(data, browser);
    flyout->setObjectName(QStringLiteral("filesFlyout"));
    s_current.replace(flyout);
    flyout->flyout(anchor);
}

void FilesFlyout::hideFiles()
{
    s_current.clear();
}

void FilesFlyout::addDivider()
{
    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("dividerLineH"));
    line->setFrameShape(QFrame::HLine);
    layout()->addWidget(line);
}

// Builds one row: a picture, the name above the time, and the menu button. Without withinLimit the
// menu lacks View and Download, but keeps the other four entries.
QWidget* FilesFlyout::makeRow(const QString& name, const QString& time, bool withinLimit)
{
    auto* row = new QWidget(this);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(8, 8, 8, 8);
    rowLayout->setSpacing(8);

    // Disabled because it serves only as a picture and has no click handler.
    QPushButton* icon = iconButton(QStringLiteral("fileIcon"), row);
    icon->setEnabled(false);
    icon->setFlat(true);
    rowLayout->addWidget(icon, 0, Qt::AlignTop);

    auto* texts = new QWidget(row);
    auto* textLayout = new QVBoxLayout(texts);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->setSpacing(0);
    QLabel* title = ServerText::newPlainLabel(name, texts);
    title->setObjectName(QStringLiteral("fileTitle"));
    // Shortened in the font the style gives the title.
    title->ensurePolished();
    const QFontMetrics metrics = title->fontMetrics();
    // With an average character width of 7 pixels the bound is 336 pixels; a name that fits comes
    // back unchanged.
    title->setText(metrics.elidedText(name, Qt::ElideMiddle, MaxNameChars * metrics.averageCharWidth()));
    // A shortened name can still be read whole.
    if (title->text() != name)
        title->setToolTip(ServerText::forAutoText(name));
    QLabel* timeLabel = ServerText::newPlainLabel(time, texts);
    timeLabel->setObjectName(QStringLiteral("fileTime"));
    textLayout->addWidget(title);
    textLayout->addWidget(timeLabel);
    rowLayout->addWidget(texts);

    QPushButton* menuButton = iconButton(QStringLiteral("fileMenuButton"), row);
    // The whole name is stored, not the title's shortened text, because the browser has to address
    // the real file.
    menuButton->setProperty("filename", name);
    menuButton->setCursor(Qt::PointingHandCursor);
    auto* menu = new QMenu(menuButton);
    // The slots take no argument and learn their row from sender(), so each action must be a child
    // of this menu, and the menu a child of the row's button.
    const auto add = [menu, this](const QString& text, const char* icon, void (FilesFlyout::*slot)()) {
        QAction* action = menu->addAction(QIcon(QLatin1String(icon)), text);
        action->setShortcut(QKeySequence());
        connect(action, &QAction::triggered, this, slot);
    };
    if (withinLimit)
        add(tr("View"), "theme:file_page.svg", &FilesFlyout::clickView);
    add(tr("Rename"), "theme:pencil_page.svg", &FilesFlyout::clickRename);
    add(tr("Copy"), "theme:content-copy_page.svg", &FilesFlyout::clickCopy);
    add(tr("Delete"), "theme:delete_page.svg", &FilesFlyout::clickDelete);
    if (withinLimit)
        add(tr("Download"), "theme:download_page.svg", &FilesFlyout::clickDownload);
    add(tr("Print"), "theme:printer_page.svg", &FilesFlyout::clickPrint);
    menuButton->setMenu(menu);
    rowLayout->addWidget(menuButton, 0, Qt::AlignTop);
    return row;
}

// Goes from action to menu to button. Outside a slot called by an action, sender() gives no action
// and the result is an empty name.
QString FilesFlyout::triggeredFileName() const
{
    const auto* action = qobject_cast<const QAction*>(sender());
    const QObject* menu = action ? action->parent() : nullptr;
    const QObject* button = menu ? menu->parent() : nullptr;
    return button ? button->property("filename").toString() : QString();
}

void FilesFlyout::openBrowser()
{
    if (!m_browser)
        return;
    m_browser->refreshData();
    m_browser->raise();
    m_browser->showNormal();
}

void FilesFlyout::forward(void (FileBrowser::*prompt)(QString, QString))
{
    if (!m_browser)
        return;
    // Read now and captured by value: once the timer fires, sender() no longer gives the action
    // and the pop-up may be gone.
    const QString name = triggeredFileName();
    // The prompt opens a dialog, which closes this pop-up and deletes it with the action
    // still being triggered: the browser is called from the event loop instead, if it
    // still exists then.
    QTimer::singleShot(0, m_browser.data(),
                       [browser = m_browser.data(), prompt, name] { (browser->*prompt)(QStringLiteral("/"), name); });
}

void FilesFlyout::clickView()
{
    if (!m_browser)
        return;
    // Taken before the browser is called, while the action is still the sender; "a.txt" is then
    // requested as "/a.txt".
    const QString name = triggeredFileName();
    qDebug() << "VIEW clicked" << name;
    m_browser->downloadAndView(name, QLatin1Char('/') + name);
}

void FilesFlyout::clickRename()
{
    forward(&FileBrowser::renamePrompt);
}

void FilesFlyout::clickCopy()
{
    forward(&FileBrowser::copyPrompt);
}

void FilesFlyout::clickDelete()
{
    forward(&FileBrowser::deletePrompt);
}

void FilesFlyout::clickDownload()
{
    forward(&FileBrowser::downloadPrompt);
}

void FilesFlyout::clickPrint()
{
    forward(&FileBrowser::printPrompt);
}
