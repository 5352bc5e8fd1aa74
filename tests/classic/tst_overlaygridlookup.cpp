/*
 * Shows a three-row item model in OverlayGridLookup and checks which row's key each way of
 * answering sends back. people() builds the model, Shown passes it to the overlay and spies on its
 * two signals, and the tests send keys and clicks to the view, its header and the buttons. An
 * accepted answer carries the key stored with the row, so it stays right after sorting; with no
 * row to answer, accepting turns into a rejection.
 */
#include "classic/OverlayGridLookup.h"
#include "classic/TableViewNoSearch.h"

#include "support/LogCapture.h"
#include "support/TestMain.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

namespace {

// Rows (key, name, amount): (30, "Cyd", 5), (10, "Ann", 40), (20, "Bob", 12), sorted by role 257.
QStandardItemModel* people(bool headers = true)
{
    const QList<std::tuple<int, QString, int>> rows
        = { { 30, QStringLiteral("Cyd"), 5 }, { 10, QStringLiteral("Ann"), 40 }, { 20, QStringLiteral("Bob"), 12 } };
    auto* model = new QStandardItemModel(rows.size(), 3);
    // Sorting compares the values under this role, which are numbers for the amounts: 5, 12, 40.
    // Sorted by their displayed text they would come out as 12, 40, 5.
    model->setSortRole(Qt::UserRole + 1);
    if (headers)
        model->setHorizontalHeaderLabels({ QStringLiteral("Name"), QStringLiteral("Amount"), QStringLiteral("Id") });
    for (int r = 0; r < rows.size(); ++r) {
        auto* name = new QStandardItem(std::get<1>(rows.at(r)));
        name->setData(std::get<1>(rows.at(r)), Qt::UserRole + 1);
        // The row's key sits on the item in column 0. The amount item has none, so an answer given
        // from column 1 must still look the key up by row.
        name->setData(std::get<0>(rows.at(r)), Qt::UserRole);
        auto* amount = new QStandardItem(QString::number(std::get<2>(rows.at(r))));
        amount->setData(std::get<2>(rows.at(r)), Qt::UserRole + 1);
        model->setItem(r, 0, name);
        model->setItem(r, 1, amount);
        model->setItem(r, 2, new QStandardItem(QString::number(std::get<0>(rows.at(r)))));
    }
    return model;
}

struct Shown
{
    QWidget page;
    OverlayGridLookup* overlay;
    TableViewNoSearch* view;
    // The spies are pointers because they need the overlay, which is created in the constructor's
    // body. The destructor deletes them before page, a member, is destroyed.
    QSignalSpy* accepted;
    QSignalSpy* rejected;

    explicit Shown(QStandardItemModel* model, QList<int> hidden = {}, QSize pageSize = QSize(900, 700))
    {
        page.resize(pageSize);
        overlay = new OverlayGridLookup(QStringLiteral("People"), model, hidden, &page);
        overlay->resize(pageSize);
        view = overlay->findChild<TableViewNoSearch*>(QStringLiteral("tableView"));
        accepted = new QSignalSpy(overlay, &OverlayGridLookup::accepted);
        rejected = new QSignalSpy(overlay, &OverlayGridLookup::rejected);
        page.show();
        QApplication::setActiveWindow(&page);
        // The focus passes on to the table through the overlay's focus proxy. The constructor does
        // not wait for the window to become active; a test that relies on shortcuts does so
        // itself.
        overlay->setFocus(Qt::OtherFocusReason);
    }
    ~Shown()
    {
        delete accepted;
        delete rejected;
    }
};

} // namespace

class TestOverlayGridLookup : public QObject
{
    Q_OBJECT
private slots:
    void buildsTheTable();
    void keysAnswerTheCurrentRow_data();
    void keysAnswerTheCurrentRow();
    void lettersNeitherSearchNorMove();
    void sortedRowAnswersItsOwnKey();
    void activationAndButtons();
    void emptyModelCancels();
    void withoutHeaderLabelsNoHeaderRow();
    void tinyPageGivesNoNegativeMinimum();
};

void TestOverlayGridLookup::buildsTheTable()
{
    QStandardItemModel* model = people();
    Shown shown(model, { 2 });
    // The view becomes the model's parent and so deletes it, which is why no test deletes what
    // people() returns.
    QCOMPARE(model->parent(), shown.view);
    QCOMPARE(shown.view->model(), model);
    QCOMPARE(shown.overlay->model(), model);
    QCOMPARE(shown.overlay->title(), QStringLiteral("People"));
    QCOMPARE(shown.overlay->findChild<QLabel*>(QStringLiteral("formTitle"))->text(), QStringLiteral("People"));
    QCOMPARE(shown.overlay->hiddenColumns(), QList<int> { 2 });
    QVERIFY(shown.view->isColumnHidden(2));
    QVERIFY(!shown.view->isColumnHidden(1));
    QVERIFY(shown.overlay->printButton()->isVisible());
    QCOMPARE(shown.overlay->findChild<QLabel*>(QStringLiteral("recordCountLabel"))->text(),
             QStringLiteral("3 records found"));
    // Rows first appear in model order, with row 0 current.
    QCOMPARE(shown.view->horizontalHeader()->sortIndicatorSection(), -1);
    // Row 0 is Cyd with key 30, the answer that keysAnswerTheCurrentRow expects. Had the table
    // sorted itself by name on opening, it would be Ann with key 10.
    QCOMPARE(shown.view->selectionModel()->currentIndex().row(), 0);
    QCOMPARE(shown.overlay->focusProxy(), shown.view);
    QVERIFY(shown.view->isVisible());
}

void TestOverlayGridLookup::keysAnswerTheCurrentRow_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return answers the first row's key at once") << int(Qt::Key_Return);
    QTest::newRow("Space answers the first row's key at once") << int(Qt::Key_Space);
    QTest::newRow("O accepts") << int(Qt::Key_O);
}

void TestOverlayGridLookup::keysAnswerTheCurrentRow()
{
    QFETCH(int, key);
    Shown shown(people());
    QTest::keyClick(shown.view, Qt::Key(key));
    QCOMPARE(shown.accepted->count(), 1);
    QCOMPARE(shown.accepted->at(0).at(0).toInt(), 30);
    QCOMPARE(shown.rejected->count(), 0);
}

void TestOverlayGridLookup::lettersNeitherSearchNorMove()
{
    Shown shown(people());
    // Qt's item views normally jump to a row starting with the typed letter, so "b" would move to
    // Bob in row 2.
    QTest::keyClicks(shown.view, QStringLiteral("bxa"));
    QCOMPARE(shown.view->currentIndex().row(), 0);
    QCOMPARE(shown.accepted->count(), 0);
    QCOMPARE(shown.rejected->count(), 0);
    // C rejects, as O accepts; the letters typed before it do neither.
    QTest::keyClick(shown.view, Qt::Key_C);
    QCOMPARE(shown.rejected->count(), 1);
    QCOMPARE(shown.accepted->count(), 0);
}

void TestOverlayGridLookup::sortedRowAnswersItsOwnKey()
{
    Shown shown(people());
    QHeaderView* header = shown.view->horizontalHeader();
    // A header receives its mouse events on its viewport, so the point is in viewport coordinates:
    // 5 pixels into the Amount section, at half its height.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    QCOMPARE(header->sortIndicatorSection(), 1);
    // By amount: 5 (Cyd), 12 (Bob), 40 (Ann).
    shown.view->setCurrentIndex(shown.view->model()->index(1, 0));
    QCOMPARE(shown.view->currentIndex().data().toString(), QStringLiteral("Bob"));
    QTest::keyClick(shown.view, Qt::Key_Return);
    QCOMPARE(shown.accepted->count(), 1);
    // Before sorting, row 1 was Ann with key 10. Answering 20 shows that the key is read from the
    // row as it now stands.
    QCOMPARE(shown.accepted->at(0).at(0).toInt(), 20);
}

void TestOverlayGridLookup::activationAndButtons()
{
    Shown shown(people());
    // Esc is sent to the page further down and works as a shortcut, which needs an active window.
    QVERIFY(QTest::qWaitForWindowActive(&shown.page));
    const QModelIndex ann = shown.view->model()->index(1, 1);
    // The view's activation of a row (a double click, say) answers that row's key.
    emit shown.view->activated(ann);
    // Emitting the signal does not move the current row, which is still Cyd with key 30. The 10
    // therefore comes from the index passed with the signal, although that index is in the Amount
    // column.
    QCOMPARE(shown.accepted->count(), 1);
    QCOMPARE(shown.accepted->at(0).at(0).toInt(), 10);
    shown.accepted->clear();
    shown.view->setCurrentIndex(ann);

    // The button takes no index, so it answers the current row, which was set to Ann just before.
    QTest::mouseClick(shown.overlay->findChild<QPushButton*>(QStringLiteral("okayButton")), Qt::LeftButton);
    QCOMPARE(shown.accepted->count(), 1);
    QCOMPARE(shown.accepted->at(0).at(0).toInt(), 10);

    QTest::mouseClick(shown.overlay->findChild<QPushButton*>(QStringLiteral("cancelButton_2")), Qt::LeftButton);
    QCOMPARE(shown.rejected->count(), 1);
    QTest::keyClick(&shown.page, Qt::Key_Escape);
    QTRY_COMPARE(shown.rejected->count(), 2);

    // Keys that reach the overlay stop there.
    QKeyEvent stray(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QApplication::sendEvent(shown.overlay, &stray);
    QVERIFY(stray.isAccepted());
}

void TestOverlayGridLookup::emptyModelCancels()
{
    auto* model = new QStandardItemModel(0, 2);
    model->setHorizontalHeaderLabels({ QStringLiteral("Name"), QStringLiteral("Id") });
    Shown shown(model);
    QCOMPARE(shown.overlay->findChild<QLabel*>(QStringLiteral("recordCountLabel"))->text(),
             QStringLiteral("0 records found"));
    QTest::mouseClick(shown.overlay->findChild<QPushButton*>(QStringLiteral("okayButton")), Qt::LeftButton);
    QTest::keyClick(shown.view, Qt::Key_Return);
    // Both the okay button and Return found no current row, and each rejected instead of accepting
    // without a key.
    QCOMPARE(shown.rejected->count(), 2);
    QCOMPARE(shown.accepted->count(), 0);
}

void TestOverlayGridLookup::withoutHeaderLabelsNoHeaderRow()
{
    Shown shown(people(false));
    // Without labels the model would offer the section numbers 1, 2, 3 as headers, so the overlay
    // hides the row.
    QVERIFY(shown.view->horizontalHeader()->isHidden());
}

void TestOverlayGridLookup::tinyPageGivesNoNegativeMinimum()
{
    // The capture starts before the overlay is built, since the sizes are set while it is built
    // and shown. Qt would raise a negative minimum to 0 by itself, but not without a warning.
    vutest::LogCapture log;
    Shown shown(people(), {}, QSize(100, 100));
    QCOMPARE(shown.view->minimumSize(), QSize(0, 0));
    QCOMPARE(log.countContaining(QStringLiteral("Negative sizes")), 0);
}

VU_TEST_MAIN(TestOverlayGridLookup)
#include "tst_overlaygridlookup.moc"
