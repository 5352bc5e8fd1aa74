#pragma once

#include "base/Flyout.h"
#include "base/SingleFlyout.h"
#include "connection/MainConnection.h"

// The user's scheduled processes as the server listed them, each with a remove button.
// The list is shown as it arrived and never updated; a new list replaces the flyout.
class ScheduledProcessFlyout : public Flyout
{
    Q_OBJECT
public:
    ~ScheduledProcessFlyout() override;

    // Replaces the current flyout, if any, by one for procList beside the anchor (global
    // coordinates); its remove requests go to the connection.
    static ScheduledProcessFlyout* showList(const MainConnection::SchedProcList& procList, const QRect& anchor,
                                            MainConnection* connection);
    static void hideList();
    static ScheduledProcessFlyout* current() { return s_instance.current(); }

signals:
    void removeProcessRequested(int procId);

private slots:
    void removeButtonClicked();

private:
    explicit ScheduledProcessFlyout(const MainConnection::SchedProcList& procList);

    static SingleFlyout<ScheduledProcessFlyout> s_instance;
};
