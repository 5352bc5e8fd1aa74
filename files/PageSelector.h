#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPdfPageNavigation;
class QPushButton;

// Previous and next page, the page number (from 1 on screen) and the page count of a
// PDF view's page navigation.
class PageSelector : public QWidget
{
    Q_OBJECT
public:
    explicit PageSelector(QWidget* parent = nullptr);

    void setPageNavigation(QPdfPageNavigation* pageNavigation);
    // Makes the page (counted from 0) the current one and brings it into view. With again,
    // also when it is the current one already: after a change of zoom the view may show
    // another part of the document while its navigation still names that page.
    void goToPage(int page, bool again = false);

private slots:
    void onCurrentPageChanged(int page);
    void pageNumberEdited();

private:
    QPointer<QPdfPageNavigation> pageNavigation;
    QPushButton* prevButton;
    QLineEdit* pageNumberEdit;
    QLabel* pageCountLabel;
    QPushButton* nextButton;
};
