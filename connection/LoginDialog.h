#pragma once

#include "connection/HostInfo.h"

#include <QDialog>
#include <QList>
#include <QScopedPointer>

namespace Ui {
class LoginDialog;
}

// The window the user logs in with. It holds no log-in logic: the start-up controller
// fills it, reacts to connectClicked(), reads its fields and writes progress and errors
// into its status area.
class LoginDialog : public QDialog
{
    Q_OBJECT
public:
    explicit LoginDialog(QWidget* parent = nullptr);
    ~LoginDialog() override;

    // Fills the host choice with the hosts' names and selects currentName (the first host
    // when no name matches). The choice is only shown when there are two or more hosts.
    void setHostData(const QList<HostInfo>& hosts, const QString& currentName);
    // The first host whose name is the current choice; an empty record with port 0 when none.
    HostInfo selectedHost() const;

    QString username() const;
    // A non-empty name moves the focus to the password, the next thing to type.
    void setUsername(const QString& username);
    QString password() const;
    void setPassword(const QString& password);
    bool rememberUsername() const;
    void setRememberUsername(bool remember);
    bool connectToDefaultChecked() const;

    // Enabling puts the cursor where typing goes on: the password (selected) when a user
    // name is there, else the user name with the password emptied.
    void setFieldsEnabled(bool enabled);
    // The status area shows one thing at a time: the last progress text or error text set;
    // texts are trimmed and an empty one blanks the area.
    void setStatusText(const QString& text);
    void setErrorText(const QString& text);
    void clearStatus();

signals:
    void connectClicked();

public slots:
    void hostSelectionChanged(const QString& text);
    void updateCapsLock();

protected:
    bool event(QEvent* event) override;

private:
    void updateGeometryLimits();

    QScopedPointer<Ui::LoginDialog> ui;
    QList<HostInfo> m_hosts;
    bool m_constructed = false;
};
