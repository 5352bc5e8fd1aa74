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
