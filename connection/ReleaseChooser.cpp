#include "connection/ReleaseChooser.h"
#include "ui_ReleaseChooser.h"

#include <QLayout>
#include <QRadioButton>
#include <QVBoxLayout>

ReleaseChooser::ReleaseChooser(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::ReleaseChooser)
{
    ui->setupUi(this);
    connect(ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->selectButton, &QPushButton::clicked, this, &QDialog::accept);
    // The width the dialog was designed for, unless its footer's texts in the style sheet's
    // fonts need more (at a large font scale): measured once those fonts are set.
    ensurePolished();
    const int needed = layout()->totalMinimumSize().width();
    if (needed > width())
        setFixedWidth(needed);
}

ReleaseChooser::~ReleaseChooser() = default;

void ReleaseChooser::setReleaseList(const MainConnection::ReleaseList& releases)
{
    // A frame takes only one layout: the buttons of an earlier list go with theirs.
    if (QLayout* old = ui->releaseFrame->layout()) {
        for (const Choice& choice : qAsConst(m_choices))
            delete choice.button;
        delete old;
    }
    m_choices.clear();

    auto* layout = new QVBoxLayout;
    for (const MainConnection::ReleaseDescriptor& release : releases) {
        auto* button = new QRadioButton(release.title);
        layout->addWidget(button);
        if (m_choices.isEmpty())
            button->setChecked(true);
        m_choices.append({ button, release });
    }
    // The buttons become children of the one frame and so exclude each other.
    ui->releaseFrame->setLayout(layout);
}

void ReleaseChooser::setDefaultRelease(const QString& key)
{
    for (const Choice& choice : qAsConst(m_choices)) {
        if (choice.release.key == key) {
            choice.button->setChecked(true);
            return;
        }
    }
}

MainConnection::ReleaseDescriptor ReleaseChooser::getSelectedRelease() const
{
    for (const Choice& choice : m_choices) {
        if (choice.button->isChecked())
            return choice.release;
    }
    return MainConnection::ReleaseDescriptor();
}

void ReleaseChooser::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    for (const Choice& choice : qAsConst(m_choices)) {
        if (choice.button->isChecked()) {
            choice.button->setFocus(Qt::TabFocusReason);
            break;
        }
    }
}

bool ReleaseChooser::isMakeDefaultChecked() const
{
    return ui->makeDefaultCB->isChecked();
}
