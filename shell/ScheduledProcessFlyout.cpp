/*
 * Builds a flyout from a list of scheduled processes, or a single line of text when the list is
 * empty. showList() clears the current flyout, builds the next one, connects its signal and then
 * places it beside the anchor. A click on a remove button emits the process number kept on that
 * button and closes the flyout. The row itself is not taken out, so the effect of a removal shows
 * only in a later list.
 */
#include "shell/ScheduledProcessFlyout.h"
#include "base/ServerText.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

SingleFlyout<ScheduledProcessFlyout> ScheduledProcessFlyout::s_instance;

namespace {

// The object name lets a style sheet tell the line under the header from those between the rows.
QFrame* horizontalLine(const QString& name, QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setObjectName(name);
    line->setFrameShape(QFrame::HLine);
    return line;
}

} // namespace

ScheduledProcessFlyout::ScheduledProcessFlyout(const MainConnection::SchedProcList& procList)
    : Flyout(nullptr, false)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    if (procList.isEmpty()) {
        auto* label = new QLabel(tr("No Scheduled Processes"), this);
        label->setObjectName(QStringLiteral("singleLabel"));
        outer->addWidget(label);
        // The outer margins are 0 so that the lines can run from edge to edge; the lone label has
        // no row around it to give it space.
        outer->setContentsMargins(8, 8, 8, 8);
        return;
    }

    auto* header = new QWidget(this);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(8, 4, 8, 4);
    auto* headerText = new QLabel(QStringLiteral("Scheduled Tasks"), header);
    headerText->setObjectName(QStringLiteral("headerText"));
    headerLayout->addWidget(headerText);
    outer->addWidget(header);
    outer->addWidget(horizontalLine(QStringLiteral("headerLine"), this));

    bool first = true;
    for (const MainConnection::SchedProcData& proc : procList) {
        // The divider goes before each row but the first, so three processes get two dividers and
        // none follows the last.
        if (!first)
            outer->addWidget(horizontalLine(QStringLiteral("dividerLineH"), this));
        first = false;

        auto* row = new QWidget(this);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(8, 8, 8, 8);
        rowLayout->setSpacing(8);

        auto* icon = new QPushButton(row);
        icon->setObjectName(QStringLiteral("scheduledTaskIcon"));
        icon->setFlat(true);
        icon->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        icon->setIconSize(QSize(24, 24));
        // The button only carries an icon and a tool tip: nothing is connected to its click, and
        // it takes no focus.
        icon->setFocusPolicy(Qt::NoFocus);
        // Qt shows a tool tip as rich text when it looks like markup, so the server's command line
        // goes through ServerText first.
        icon->setToolTip(ServerText::forAutoText(proc.execLine));
        rowLayout->addWidget(icon, 0, Qt::AlignTop);

        auto* text = new QVBoxLayout;
        text->setContentsMargins(0, 0, 0, 0);
        text->setSpacing(0);
        QLabel* title = ServerText::newPlainLabel(proc.title, row);
        title->setObjectName(QStringLiteral("procTitle"));
        title->setToolTip(ServerText::forAutoText(proc.execLine));
        QLabel* time = ServerText::newPlainLabel(proc.datetime, row);
        time->setObjectName(QStringLiteral("procTime"));
        text->addWidget(title);
        text->addWidget(time);
        rowLayout->addLayout(text);

        auto* remove = new QPushButton(row);
        remove->setObjectName(QStringLiteral("removeButton"));
        remove->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        remove->setIconSize(QSize(24, 24));
        remove->setCursor(Qt::PointingHandCursor);
        // All rows share one slot, which reads from this property which process is meant.
        remove->setProperty("procId", proc.procNumber);
        connect(remove, &QPushButton::clicked, this, &ScheduledProcessFlyout::removeButtonClicked);
        rowLayout->addWidget(remove, 0, Qt::AlignTop);

        outer->addWidget(row);
    }
}

ScheduledProcessFlyout::~ScheduledProcessFlyout()
{
    s_instance.release(this);
}

ScheduledProcessFlyout* ScheduledProcessFlyout::showList(const MainConnection::SchedProcList& procList,
                                                         const QRect& anchor, MainConnection* connection)
{
    // The old flyout is hidden at once and deleted from the event loop, so a list that
    // arrives while the old one is still handling an event leaves nothing dangling.
    s_instance.clear();
    auto* flyout = new ScheduledProcessFlyout(procList);
    s_instance.replace(flyout);
    flyout->setObjectName(QStringLiteral("scheduledProcesses"));
    // Without a connection the list is still shown, but nothing is connected to its remove
    // requests here.
    if (connection)
        connect(flyout, &ScheduledProcessFlyout::removeProcessRequested, connection,
                &MainConnection::removeScheduledProcess);
    flyout->flyout(anchor);
    return flyout;
}

void ScheduledProcessFlyout::hideList()
{
    s_instance.clear();
}

void ScheduledProcessFlyout::removeButtonClicked()
{
    auto* button = qobject_cast<QPushButton*>(sender());
    if (!button)
        return;
    const QVariant procId = button->property("procId");
    // A missing property has to stop here, because toInt() would turn it into a request for
    // process 0.
    if (!procId.isValid())
        return;
    // The signal's receiver may cause this flyout to be deleted, for example by showing a new
    // list, so close() is called only if it still lives.
    QPointer<ScheduledProcessFlyout> self(this);
    emit removeProcessRequested(procId.toInt());
    if (self)
        close();
}
