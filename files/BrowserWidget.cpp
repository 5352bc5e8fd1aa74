/*
 * Frames a page's content with a title bar and can put a message where a web page would be. An
 * address passes through setUrl, which refuses what is not a web address and then offers it to the
 * virtual loadPage; when that returns false, the address is shown below the message, provided
 * showUnavailable has run. The page ends through closePage, which announces the removal and then
 * deletes the page from the event loop.
 */
#include "files/BrowserWidget.h"
#include "base/UiHelpers.h"
#include "platform/Desktop.h"

#include "ui_BrowserWidget.h"

#include <QDebug>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QStandardPaths>
#include <QStyle>
#include <QVBoxLayout>

BrowserWidget::BrowserWidget(const QString& menuTitle, QWidget* parent)
    : TaskPageWidget(parent)
    , ui(new Ui::BrowserWidget)
    , m_menuTitle(menuTitle)
{
    ui->setupUi(this);

    connect(ui->detachButton, &QPushButton::clicked, this, &TaskPageWidget::detachClicked);
    connect(ui->closeButton, &QPushButton::clicked, this, &BrowserWidget::closePage);
}

BrowserWidget::~BrowserWidget()
{
    // Comes before ui is deleted, so that anything the release calls back in this class still
    // finds ui.
    releaseChildren();
    delete ui;
}

void BrowserWidget::setContent(QWidget* content)
{
    ui->contentLayout->addWidget(content);
}

QWidget* BrowserWidget::contentArea() const
{
    return ui->contentWidget;
}

QObject* BrowserWidget::familyAnchor()
{
    return this;
}

void BrowserWidget::showUnavailable(const QString& why)
{
    auto* panel = new QWidget(ui->contentWidget);
    panel->setObjectName(QStringLiteral("engineMissing"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(24, 8, 24, 24);
    layout->setSpacing(16);
    auto* heading = new QLabel(QStringLiteral("Web pages cannot be shown"), panel);
    heading->setObjectName(QStringLiteral("engineMissingHeading"));
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    auto* text = new QLabel(why, panel);
    text->setObjectName(QStringLiteral("engineMissingText"));
    // Stays hidden until setUrl has an address to name. The pointer also tells setUrl whether the
    // message is there at all.
    unavailableAddress = new QLabel(panel);
    unavailableAddress->setObjectName(QStringLiteral("engineMissingAddress"));
    unavailableAddress->hide();
    for (QLabel* label : { heading, text, unavailableAddress }) {
        // Plain text keeps markup in the reason or the address from being interpreted; both can be
        // selected for copying.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(label);
    }
    layout->addStretch(1);
    setContent(panel);
}

QString BrowserWidget::title() const
{
    return ui->formTitle->text();
}

QString BrowserWidget::acronym() const
{
    // Taken from the menu title, so a later setTitle leaves it as it is.
    return makeButtonAcro(m_menuTitle);
}

QString BrowserWidget::reportsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/vu_reports");
}

void BrowserWidget::setAttached(bool attached)
{
    TaskPageWidget::setAttached(attached);
    // Qt does not apply style sheet rules anew when a widget's state changes by a property;
    // polishing the button again lets it take a look that depends on being attached.
    style()->unpolish(ui->detachButton);
    style()->polish(ui->detachButton);
}

void BrowserWidget::setTitle(QString title)
{
    ui->formTitle->setText(title);
    emit titleChanged(title);
}

void BrowserWidget::setUrl(QUrl url)
{
    qInfo() << "Setting URL:" << url;
    // Tested before loadPage, so an override is not handed a refused address from here.
    if (!Desktop::isWebAddress(url)) {
        qWarning() << "BrowserWidget::setUrl() - refused an address that is not a web page's:" << url.toString();
        return;
    }
    if (loadPage(url) || !unavailableAddress)
        return;
    unavailableAddress->setText(QStringLiteral("The page asked for: %1").arg(url.toDisplayString()));
    unavailableAddress->show();
}

bool BrowserWidget::loadPage(const QUrl& url)
{
    Q_UNUSED(url)
    return false;
}

void BrowserWidget::closePage()
{
    // Emitted while the page is still whole. The deletion waits for the event loop because the
    // close button, a child of the page, may be the one calling.
    emit removeFromTaskbar();
    deleteLater();
}

void BrowserWidget::tellWhereSaved(const QString& file)
{
    // The page goes at once: the box stands on its own.
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Download saved"),
                                QStringLiteral("No application on this computer opened the downloaded file. It "
                                               "was saved as:\n\n%1")
                                    .arg(QDir::toNativeSeparators(file)),
                                QMessageBox::Ok);
    // A file name may hold characters that look like markup; it must read exactly as it is on
    // disk.
    box->setTextFormat(Qt::PlainText);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
