#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

class QSizeGrip;

// The base of every page the task bar manages. A page is either attached (inside the
// task bar's page stack) or detached (a window of its own); the task bar moves it between
// the two and tells it through setAttached(). Subclasses give the title, the button text
// and the solo flag, and tell the task bar about themselves through the signals.
class TaskPageWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool attached READ isAttached WRITE setAttached)
public:
    // A plain child of parent, not attached; the size grip sits in the bottom-right corner.
    explicit TaskPageWidget(QWidget* parent = nullptr);
    ~TaskPageWidget() override;

    virtual QString title() const;
    virtual bool isAttached() const;
    // The text of the page's task button.
    virtual QString acronym() const;
    // A solo application's page, while it is the newest, makes the task bar modal.
    virtual bool isSoloApp() const;

    QSizeGrip* sizeGrip() const { return m_sizeGrip; }

public slots:
    // Emits attachedChanged() and replaces the size grip only when the flag really changes.
    virtual void setAttached(bool attached);

signals:
    void attachedChanged(bool attached);
    // A subclass asks the task bar to detach or re-attach the page.
    void detachClicked();
    void titleChanged(QString title);
    void iconChanged(QIcon icon);
    void focusReceived();

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Every page kind's destructor calls this first: the page's children are deleted only
    // after its own part is gone, and must not reach it then (ChildTeardown::release).
    void releaseChildren();

private:
    void placeSizeGrip();

    bool m_attached = false;
    QSizeGrip* m_sizeGrip = nullptr;
};
