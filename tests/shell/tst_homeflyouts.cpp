/*
 * Drives two popups, a prompt for an access code and a list of scheduled processes, through their
 * static show, hide and current functions. The tests look up the child widgets by type or object
 * name, send them keys and clicks, and watch the signals with spies. Both popups keep one current
 * instance, and a closed one leaves that place before its object is deleted. For this reason the
 * tests hold popups in QPointers and wait for the deletion as a separate step. After each test the
 * cleanup hides both popups and flushes pending deletions, so that no popup reaches the next one.
 */
#include "shell/PasswordFlyout.h"
#include "shell/ScheduledProcessFlyout.h"

#include "base/StyleManager.h"
#include "peer/PeerMenuTree.h"
#include "resources/VuResources.h"
#include "support/TestMain.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>

namespace {

const QRect Anchor(200, 200, 24, 24);

QLineEdit* codeField(PasswordFlyout* flyout)
{
    return flyout->findChild<QLineEdit*>();
}

// Selecting the old text first makes the new code replace what an earlier attempt left in the
// field. An empty code sends no key, so Return then submits what the field already holds.
void typeCode(PasswordFlyout* flyout, const QString& code)
{
    QLineEdit* field = codeField(flyout);
    field->selectAll();
    QTest::keyClicks(field, code);
    QTest::keyClick(field, Qt::Key_Return);
}

MainConnection::SchedProcData proc(int number, const QString& title, const QString& time, const QString& command)
{
    MainConnection::SchedProcData data;
    data.procNumber = number;
    data.title = title;
    data.datetime = time;
    data.execLine = command;
    return data;
}

// Keeps the order in which findChildren returns the labels, which the tests compare with the order
// of the rows.
QStringList texts(QWidget* parent, const QString& name)
{
    QStringList result;
    for (QLabel* label : parent->findChildren<QLabel*>(name))
        result << label->text();
    return result;
}

} // namespace

class TestHomeFlyouts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        vuInitResources();
        StyleManager::init();
        // One row with two cells: column 1 stands for the lock cell whose index the prompt is
        // opened with and hands back.
        m_model.appendRow({ new QStandardItem("Finance"), new QStandardItem });
    }
    void cleanup()
    {
        PasswordFlyout::hideFlyout();
        ScheduledProcessFlyout::hideList();
        // Deferred deletions wait for control to return to an event loop. Asking for this event
        // type by name delivers them here, between two tests.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void rightCodeReportsTheIndexAndCloses();
    void wrongCodesWarnOnceAndSelectTheText();
    void newPromptReplacesTheOpenOne();
    void promptOpenedByTheReceiverStaysCurrent();

    void emptyListSaysSo();
    void processesInServerOrder();
    void removeButtonAsksOnceAndCloses();
    void secondListReplacesTheFirst();

private:
    QStandardItemModel m_model;
    const QString m_hash = PeerMenuTree::accessHash(QStringLiteral("ledger"));
};

void TestHomeFlyouts::rightCodeReportsTheIndexAndCloses()
{
    // Kept to show that passwordGood carries the very index the prompt was opened with.
    const QModelIndex lockCell = m_model.index(0, 1);
    QPointer<PasswordFlyout> flyout = PasswordFlyout::showFlyout(lockCell, m_hash, Anchor);
    QVERIFY(flyout->isVisible());
    QLineEdit* field = codeField(flyout);
    QCOMPARE(field->echoMode(), QLineEdit::Password);
    QCOMPARE(field->placeholderText(), QStringLiteral("Enter Access Code"));
    QVERIFY(flyout->findChild<QPushButton*>("okayButton"));
    QSignalSpy good(flyout.data(), &PasswordFlyout::passwordGood);

    typeCode(flyout, QStringLiteral("ledger"));
    QCOMPARE(good.count(), 1);
    QCOMPARE(good.at(0).at(0).toModelIndex(), lockCell);
    // The prompt stops being the current one before typeCode returns, while the object itself may
    // live until the event loop runs. The next line therefore waits.
    QVERIFY(!PasswordFlyout::current());
    QTRY_VERIFY(!flyout);
}

void TestHomeFlyouts::wrongCodesWarnOnceAndSelectTheText()
{
    PasswordFlyout* flyout = PasswordFlyout::showFlyout(m_model.index(0, 1), m_hash, Anchor);
    QSignalSpy good(flyout, &PasswordFlyout::passwordGood);
    QLineEdit* field = codeField(flyout);
    // Counted before the first wrong code, so that the warning icon shows up as exactly one action
    // more.
    const int plainActions = field->actions().size();
    QVERIFY(field->styleSheet().isEmpty());

    // A code cut short and one in the wrong case are both refused, so the comparison is exact and
    // case-sensitive. The action count has to stay at one more on each round: a second warning
    // must not add a second icon.
    for (const QString& code : { "ledge", "LEDGER", "" }) {
        typeCode(flyout, code);
        QCOMPARE(PasswordFlyout::current(), flyout);
        QVERIFY(flyout->isVisible());
        QCOMPARE(field->selectedText(), field->text());
        QCOMPARE(field->actions().size(), plainActions + 1);
        // The style sheet is compared as a whole string, so even a changed space or order of the
        // properties fails here.
        QCOMPARE(field->styleSheet(),
                 QStringLiteral("color: %1;border: 1px solid %2;background-color: %3;")
                     .arg(StyleManager::varValue("color_field_warning_text"),
                          StyleManager::varValue("color_field_warning_border"),
                          StyleManager::varValue("color_field_warning_bg")));
    }
    QCOMPARE(good.count(), 0);
}

void TestHomeFlyouts::newPromptReplacesTheOpenOne()
{
    QPointer<PasswordFlyout> first = PasswordFlyout::showFlyout(m_model.index(0, 1), m_hash, Anchor);
    QPointer<PasswordFlyout> second = PasswordFlyout::showFlyout(m_model.index(0, 1), m_hash, Anchor);
    // The replaced prompt is hidden at once but still exists; only the following wait sees it
    // deleted.
    QVERIFY(first && !first->isVisible());
    QTRY_VERIFY(!first);
    QCOMPARE(PasswordFlyout::current(), second.data());
    PasswordFlyout::hideFlyout();
    QVERIFY(!second->isVisible());
    QVERIFY(!PasswordFlyout::current());
    QTRY_VERIFY(!second);
}

void TestHomeFlyouts::promptOpenedByTheReceiverStaysCurrent()
{
    PasswordFlyout* outer = PasswordFlyout::showFlyout(m_model.index(0, 1), m_hash, Anchor);
    QPointer<PasswordFlyout> inner;
    // The slot opens a second prompt while the first is still handling its own Return key. When
    // the first one then finishes closing, it must not clear a current pointer that already names
    // the second.
    connect(outer, &PasswordFlyout::passwordGood, this, [&inner, this](const QModelIndex& index) {
        inner = PasswordFlyout::showFlyout(index, PeerMenuTree::accessHash("payday"), Anchor);
    });
    typeCode(outer, QStringLiteral("ledger"));
    QVERIFY(inner);
    QCOMPARE(PasswordFlyout::current(), inner.data());
    // Forces the outer prompt's pending deletion now, since its destruction is another point where
    // the current pointer could be lost.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(inner && inner->isVisible());
    QCOMPARE(PasswordFlyout::current(), inner.data());
}

void TestHomeFlyouts::emptyListSaysSo()
{
    ScheduledProcessFlyout* flyout = ScheduledProcessFlyout::showList({}, Anchor, nullptr);
    QCOMPARE(flyout->objectName(), QStringLiteral("scheduledProcesses"));
    QVERIFY(flyout->isVisible());
    const QList<QLabel*> labels = flyout->findChildren<QLabel*>();
    // Counting all labels, whatever their name, also proves that the empty list has no header.
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first()->objectName(), QStringLiteral("singleLabel"));
    QCOMPARE(labels.first()->text(), QStringLiteral("No Scheduled Processes"));
    QVERIFY(flyout->findChildren<QPushButton*>().isEmpty());
}

void TestHomeFlyouts::processesInServerOrder()
{
    // The numbers 31, 7, 19 and the titles are deliberately in no sorted order, so sorting by
    // either would be noticed below.
    ScheduledProcessFlyout* flyout = ScheduledProcessFlyout::showList(
        { proc(31, "Nightly fees", "12/13/26 01:00", "FEES -n"), proc(7, "Grade export", "12/13/26 02:30", "GRX"),
          proc(19, "Roll over", "01/02/27 00:00", "ROLL --year") },
        Anchor, nullptr);
    QCOMPARE(texts(flyout, "headerText"), QStringList { "Scheduled Tasks" });
    QCOMPARE(flyout->findChildren<QFrame*>("headerLine").size(), 1);
    // Dividers stand between rows only: three processes give two.
    QCOMPARE(flyout->findChildren<QFrame*>("dividerLineH").size(), 2);
    QCOMPARE(texts(flyout, "procTitle"), QStringList({ "Nightly fees", "Grade export", "Roll over" }));
    QCOMPARE(texts(flyout, "procTime"), QStringList({ "12/13/26 01:00", "12/13/26 02:30", "01/02/27 00:00" }));
    QStringList iconTips, titleTips;
    QList<int> ids;
    for (QPushButton* icon : flyout->findChildren<QPushButton*>("scheduledTaskIcon"))
        iconTips << icon->toolTip();
    for (QLabel* title : flyout->findChildren<QLabel*>("procTitle"))
        titleTips << title->toolTip();
    // The process number travels as a dynamic property of the button; reading it per row ties each
    // button to its own process.
    for (QPushButton* remove : flyout->findChildren<QPushButton*>("removeButton"))
        ids << remove->property("procId").toInt();
    QCOMPARE(iconTips, QStringList({ "FEES -n", "GRX", "ROLL --year" }));
    QCOMPARE(titleTips, iconTips);
    QCOMPARE(ids, QList<int>({ 31, 7, 19 }));
}

void TestHomeFlyouts::removeButtonAsksOnceAndCloses()
{
    QPointer<ScheduledProcessFlyout> flyout = ScheduledProcessFlyout::showList(
        { proc(31, "Nightly fees", "01:00", "FEES"), proc(7, "Grade export", "02:30", "GRX") }, Anchor, nullptr);
    QSignalSpy removed(flyout.data(), &ScheduledProcessFlyout::removeProcessRequested);
    // Clicks the second row's button, so that 7 and not 31 has to arrive: the signal must carry
    // the clicked row's number.
    QTest::mouseClick(flyout->findChildren<QPushButton*>("removeButton").at(1), Qt::LeftButton);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(0).toInt(), 7);
    QTRY_VERIFY(!flyout);
    QVERIFY(!ScheduledProcessFlyout::current());
}

void TestHomeFlyouts::secondListReplacesTheFirst()
{
    QPointer<ScheduledProcessFlyout> first
        = ScheduledProcessFlyout::showList({ proc(1, "One", "01:00", "ONE") }, Anchor, nullptr);
    QPointer<ScheduledProcessFlyout> second = ScheduledProcessFlyout::showList({}, Anchor, nullptr);
    // The replaced list may be already deleted or only hidden at this point; both are accepted,
    // and the next line waits for the deletion.
    QVERIFY(!first || !first->isVisible());
    QTRY_VERIFY(!first);
    QCOMPARE(ScheduledProcessFlyout::current(), second.data());
    QVERIFY(second->isVisible());
}

// The include after this line is needed because the class with Q_OBJECT is declared in a source
// file, so its moc output has to be compiled here.
VU_TEST_MAIN(TestHomeFlyouts)
#include "tst_homeflyouts.moc"
