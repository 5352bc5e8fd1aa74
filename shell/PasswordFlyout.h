#pragma once

#include "base/Flyout.h"
#include "base/SingleFlyout.h"

#include <QPersistentModelIndex>
#include <QString>

class QLineEdit;

// The prompt for the access code of a protected menu entry, beside its lock icon. The
// typed code is checked locally against the entry's salted hash; only a match is
// reported, a wrong code leaves the prompt open with its text selected. At most one is
// shown at a time.
class PasswordFlyout : public Flyout
{
    Q_OBJECT
public:
    ~PasswordFlyout() override;

    // Replaces the current prompt, if any, by a new one beside the anchor (global
    // coordinates). The index comes back unchanged with passwordGood.
    static PasswordFlyout* showFlyout(const QModelIndex& index, const QString& hash, const QRect& anchor);
    static void hideFlyout();
    static PasswordFlyout* current() { return s_instance.current(); }

    // The index given at creation; invalid once its model has dropped the row.
    QModelIndex index() const { return m_index; }

signals:
    void passwordGood(QModelIndex index);

private slots:
    void okayClicked();

private:
    PasswordFlyout(const QModelIndex& index, const QString& hash);

    QLineEdit* m_codeField;
    // Persistent, so a prompt outliving its menu never hands out an index into a
    // destroyed tree.
    QPersistentModelIndex m_index;
    QString m_hash;
    bool m_warned = false;

    static SingleFlyout<PasswordFlyout> s_instance;
};
