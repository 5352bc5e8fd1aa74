#include "dictedit/DictEditTestDialog.h"
#include "base/ServerText.h"

#include "ui_DictEditTestDialog.h"

#include "connection/Latin1Refusal.h"
#include "connection/ProtocolUtil.h"

#include <QGridLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

DictEditTestDialog::DictEditTestDialog(const QStringList& names, const QHash<QString, QString>& defaults,
                                       QWidget* parent)
    : QDialog(parent)
    , m_ui(new Ui::DictEditTestDialog)
{
    m_ui->setupUi(this);
    auto* grid = new QGridLayout;
    int row = 0;
    for (const QString& name : names) {
        if (m_edits.contains(name))
            continue;
        auto* edit = new QLineEdit(defaults.value(name), this);
        grid->addWidget(ServerText::newPlainLabel(name, this), row, 0);
        grid->addWidget(edit, row, 1);
        m_edits.insert(name, edit);
        ++row;
    }
    m_ui->varsContainer->setLayout(grid);
    scrollRowsTallerThanTheScreen();
    // The values are what the user came to type: the first takes the focus (without rows OK
    // keeps it), and Return in any of them presses OK. The rows follow the buttons in the
    // focus chain, so Tab goes from the last row to OK. Set once the rows have their place:
    // moving a widget clears the focus inside it.
    if (QLayoutItem* first = grid->itemAtPosition(0, 1))
        first->widget()->setFocus(Qt::OtherFocusReason);
}

void DictEditTestDialog::scrollRowsTallerThanTheScreen()
{
    const QScreen* screen = this->screen();
    if (!screen)
        return;
    const int rowsHeight = m_ui->varsContainer->sizeHint().height();
    const int room = screen->availableGeometry().height() - (sizeHint().height() - rowsHeight) - ScreenReserve;
    if (rowsHeight <= room)
        return;
    auto* area = new QScrollArea(this);
    area->setObjectName(QStringLiteral("varsScroll"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    delete m_ui->verticalLayout->replaceWidget(m_ui->varsContainer, area);
    area->setWidget(m_ui->varsContainer);
    area->setMinimumSize(m_ui->varsContainer->sizeHint().width() + area->verticalScrollBar()->sizeHint().width(),
                         std::max(0, room));
}

DictEditTestDialog::~DictEditTestDialog() = default;

QString DictEditTestDialog::value(const QString& name) const
{
    const QLineEdit* edit = m_edits.value(name);
    return edit ? edit->text() : QString();
}

void DictEditTestDialog::accept()
{
    for (auto it = m_edits.constBegin(); it != m_edits.constEnd(); ++it) {
        const QString text = it.value()->text();
        if (!Protocol::isLatin1(text)) {
            it.value()->setFocus();
            showLatin1Refusal(this, tr("The value of '%1' cannot be sent to the server.").arg(it.key()), text);
            return;
        }
    }
    QDialog::accept();
}
