#pragma once

#include "connection/MainConnection.h"

#include <QDialog>
#include <QList>
#include <QScopedPointer>

class QRadioButton;

namespace Ui {
class ReleaseChooser;
}

// The modal choice of one of the releases the menu server offers, with the option to make
// it this host's default. Accepted through "Select", rejected through "Cancel".
class ReleaseChooser : public QDialog
{
    Q_OBJECT
public:
    explicit ReleaseChooser(QWidget* parent = nullptr);
    ~ReleaseChooser() override;

    // One radio button per release, in list order, the first checked. A second call
    // replaces the buttons of the first.
    void setReleaseList(const MainConnection::ReleaseList& releases);
    // Checks the first release with this key; an unknown key changes nothing.
    void setDefaultRelease(const QString& key);
    // The release of the checked button, or an empty descriptor when none is checked.
    // Each button answers for its own entry, so two releases that share a key are still
    // told apart.
    MainConnection::ReleaseDescriptor getSelectedRelease() const;
    bool isMakeDefaultChecked() const;

protected:
    // The keyboard starts on the checked release, so the arrow keys move the choice at once.
    void showEvent(QShowEvent* event) override;

private:
    struct Choice
    {
        QRadioButton* button;
        MainConnection::ReleaseDescriptor release;
    };

    QScopedPointer<Ui::ReleaseChooser> ui;
    QList<Choice> m_choices;
};
