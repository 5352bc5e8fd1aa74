#include "files/PageSelector.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPdfPageNavigation>
#include <QPushButton>

namespace {

QPushButton* makePageButton(const QString& objectName, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setFlat(true);
    button->setIconSize(QSize(24, 24));
    button->setCursor(Qt::PointingHandCursor);
    button->setEnabled(false);
    // In a dialog, an auto-default button becomes the default one, which Return in the
    // page box presses too: the previous-page button took the typed page back by one.
    button->setAutoDefault(false);
    return button;
}

} // namespace

PageSelector::PageSelector(QWidget* parent)
    : QWidget(parent)
    , prevButton(makePageButton(QStringLiteral("prevButton"), this))
    , pageNumberEdit(new QLineEdit(this))
    , pageCountLabel(new QLabel(QStringLiteral("0"), this))
    , nextButton(makePageButton(QStringLiteral("nextButton"), this))
{
    pageNumberEdit->setObjectName(QStringLiteral("pageNumberEdit"));
    pageNumberEdit->setAlignment(Qt::AlignRight);
    pageCountLabel->setObjectName(QStringLiteral("pageCountLabel"));
    // Close together: the viewer gives the selector little room beside its zoom.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(prevButton);
    layout->addWidget(pageNumberEdit);
    layout->addWidget(pageCountLabel);
    layout->addWidget(nextButton);
}

void PageSelector::setPageNavigation(QPdfPageNavigation* navigation)
{
    pageNavigation = navigation;
    const auto showCount = [this](int count) {
        pageCountLabel->setText(QStringLiteral("of %1").arg(count));
        // The width given from outside was designed for counts of two digits: a longer count
        // gets the room it needs (measured in the style sheet's fonts), so that none is cut.
        if (count < 100)
            return;
        ensurePolished();
        const int needed = minimumSizeHint().width();
        if (needed > maximumWidth())
            setMaximumWidth(needed);
    };
    connect(prevButton, &QPushButton::clicked, navigation, &QPdfPageNavigation::goToPreviousPage);
    connect(navigation, &QPdfPageNavigation::canGoToPreviousPageChanged, prevButton, &QPushButton::setEnabled);
    connect(navigation, &QPdfPageNavigation::currentPageChanged, this, &PageSelector::onCurrentPageChanged);
    connect(navigation, &QPdfPageNavigation::pageCountChanged, this, showCount);
    connect(pageNumberEdit, &QLineEdit::editingFinished, this, &PageSelector::pageNumberEdited);
    connect(nextButton, &QPushButton::clicked, navigation, &QPdfPageNavigation::goToNextPage);
    connect(navigation, &QPdfPageNavigation::canGoToNextPageChanged, nextButton, &QPushButton::setEnabled);

    prevButton->setEnabled(navigation->canGoToPreviousPage());
    nextButton->setEnabled(navigation->canGoToNextPage());
    showCount(navigation->pageCount());
    onCurrentPageChanged(navigation->currentPage());
}

void PageSelector::onCurrentPageChanged(int page)
{
    if (pageNavigation && pageNavigation->pageCount() > 0)
        pageNumberEdit->setText(QString::number(page + 1));
    else
        pageNumberEdit->setText(QStringLiteral("0"));
}

void PageSelector::pageNumberEdited()
{
    if (!pageNavigation)
        return;
    bool ok = false;
    const int typed = pageNumberEdit->text().toInt(&ok, 10);
    if (!ok) {
        onCurrentPageChanged(pageNavigation->currentPage());
        return;
    }
    goToPage(typed > 0 ? typed - 1 : 0);
}

void PageSelector::goToPage(int page, bool again)
{
    if (!pageNavigation || pageNavigation->pageCount() <= 0)
        return;
    page = qBound(0, page, pageNavigation->pageCount() - 1);
    // The view scrolls to a page only when the navigation's page changes: to bring the
    // current one back, it leaves it for a neighbour first.
    if (again && pageNavigation->currentPage() == page && pageNavigation->pageCount() > 1)
        pageNavigation->setCurrentPage(page > 0 ? page - 1 : page + 1);
    pageNavigation->setCurrentPage(page);
    // Near the end of a document the view cannot bring the page to its top, and takes the
    // page in its upper part for the current one. The page asked for is in view, in full:
    // it is the current one.
    if (pageNavigation->currentPage() != page)
        pageNavigation->setCurrentPage(page);
}
