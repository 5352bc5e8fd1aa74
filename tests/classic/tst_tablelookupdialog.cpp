/*
 * Drives a drop-down list dialog through its view and checks its columns, its preselected row, its
 * place and size on the screen, and the single answer it gives. A helper builds a page, an anchor
 * field and the list, finds the tree view inside and records the list's selection signal; the
 * tests then send clicks and keys to that view and compare the recorded answers. The last test
 * builds these parts itself, because there the anchor must die before the list.
 */
#include "classic/TableLookupDialog.h"

#include "support/TestMain.h"

#include <QAbstractItemModel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTreeView>
#include <QtTest>

namespace {

// The list is a child of the field and the field a child of the page, so destroying the page
// member takes both along. The guarded pointers become null if either goes earlier.
struct Opened
{
    QWidget page;
    QPointer<QLineEdit> field;
    QPointer<TableLookupDialog> list;
    QTreeView* view = nullptr;
    // Held by pointer because a spy can only be built once the list exists.
    QSignalSpy* spy = nullptr;

    Opened(const QStringList& items, const QString& value, QPoint fieldAt = QPoint(20, 20), bool show = true)
    {
        // The page fills the available screen area, so a field position also serves as an offset
        // within that area; the placement test relies on this to put a field near the corner.
        page.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        field = new QLineEdit(value, &page);
        field->setGeometry(QRect(fieldAt, QSize(120, 24)));
        page.show();
        list = new TableLookupDialog(field, items, value, field);
        // Found by object name. The tests use the result without a null check, so the dialog has
        // to keep a tree view under this name.
        view = list->findChild<QTreeView*>(QStringLiteral("dropdownComboBox"));
        // Listening starts before the list is shown, so an answer given while it opens would be
        // counted too.
        spy = new QSignalSpy(list.data(), &TableLookupDialog::itemSelected);
        if (show)
            list->show();
    }
    ~Opened() { delete spy; }

    // The first argument of the recorded signals, in the order they were emitted; empty while
    // nothing has been answered.
    QStringList answers() const
    {
        QStringList values;
        for (const QList<QVariant>& arguments : *spy)
            values << arguments.at(0).toString();
        return values;
    }
};

// A tab parts the columns, and the text before it is what the list answers: picking "B\tBeta"
// gives "B".
const QStringList kAlphaBeta = { QStringLiteral("A\tAlpha"), QStringLiteral("B\tBeta") };

} // namespace

class TestTableLookupDialog : public QObject
{
    Q_OBJECT
private slots:
    void columnsFromTheFirstItem_data();
    void columnsFromTheFirstItem();
    void openingValuePreselects_data();
    void openingValuePreselects();
    void answersExactlyOnce_data();
    void answersExactlyOnce();
    void keypadEnterIsLeftToTheView();
    void staysUnderItsAnchorWithinTheScreen();
    void fitsTheScreenAndScrollsWiderColumns_data();
    void fitsTheScreenAndScrollsWiderColumns();
    void anchorDeletedUnderTheOpenList();
};

void TestTableLookupDialog::columnsFromTheFirstItem_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QStringList>("lastRow");
    QTest::newRow("letter, tab and word give two columns") << kAlphaBeta << 2 << QStringList { "B", "Beta" };
    // "A\t" splits into "A" and an empty part that is not counted, so one column is expected, and
    // the two tabs of "B\t\t" must not widen the model either.
    QTest::newRow("one trailing tab of the first item is not a column")
        << QStringList { "A\t", "B\t\t" } << 1 << QStringList { "B" };
    QTest::newRow("a first item without tabs counts one column; later parts widen the model")
        << QStringList { "A", "B\tBeta" } << 2 << QStringList { "B", "Beta" };
    QTest::newRow("an empty list has one column") << QStringList() << 1 << QStringList();
}

void TestTableLookupDialog::columnsFromTheFirstItem()
{
    QFETCH(QStringList, items);
    QFETCH(int, columns);
    QFETCH(QStringList, lastRow);
    Opened opened(items, QString());
    const QAbstractItemModel* model = opened.view->model();
    QCOMPARE(model->columnCount(), columns);
    QCOMPARE(model->rowCount(), items.size());
    QStringList texts;
    // With no items there is no last row to read, so the texts stay empty although the model still
    // reports one column.
    for (int c = 0; !items.isEmpty() && c < model->columnCount(); ++c)
        texts << model->index(items.size() - 1, c).data().toString();
    QCOMPARE(texts, lastRow);
    QVERIFY(opened.view->isHeaderHidden());
    if (!items.isEmpty()) {
        QCOMPARE(model->index(0, 0).data(Qt::FontRole).value<QFont>().family(), QStringLiteral("Source Code Pro"));
        QVERIFY(!(model->flags(model->index(0, 0)) & Qt::ItemIsEditable));
    }
}

void TestTableLookupDialog::openingValuePreselects_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("row");
    // The row names count from 1 and the expected numbers from 0, so row 2 is index 1.
    QTest::newRow("the value B makes row 2 current") << QStringLiteral("B") << 1;
    // "Beta" stands in the second column of a row; only the first column is matched. An invalid
    // index reports row -1, which is the value expected here.
    QTest::newRow("a value that matches no row preselects none") << QStringLiteral("Beta") << -1;
}

void TestTableLookupDialog::openingValuePreselects()
{
    QFETCH(QString, value);
    QFETCH(int, row);
    // Before it is shown: a focused view makes its first row current by itself.
    Opened opened(kAlphaBeta, value, QPoint(20, 20), false);
    QCOMPARE(opened.view->currentIndex().row(), row);
    QCOMPARE(opened.list->currentSelection(), row < 0 ? QString() : QStringLiteral("B"));
}

void TestTableLookupDialog::answersExactlyOnce_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("answer");
    QTest::newRow("a click on row 1 answers A") << QStringLiteral("click") << QStringLiteral("A");
    QTest::newRow("Return answers the current row") << QStringLiteral("return") << QStringLiteral("B");
    QTest::newRow("Esc answers the opening value") << QStringLiteral("esc") << QStringLiteral("B");
}

void TestTableLookupDialog::answersExactlyOnce()
{
    QFETCH(QString, action);
    QFETCH(QString, answer);
    // Opening with "B" while the click goes to the row of "A" tells a picked answer from the
    // opening value.
    Opened opened(kAlphaBeta, QStringLiteral("B"));
    QVERIFY(QTest::qWaitForWindowExposed(opened.list));
    // Taken before the first action, since the same point is clicked again after the list has
    // answered.
    const QPoint firstRow = opened.view->visualRect(opened.view->model()->index(0, 0)).center();
    if (action == QLatin1String("click"))
        QTest::mouseClick(opened.view->viewport(), Qt::LeftButton, Qt::NoModifier, firstRow);
    else if (action == QLatin1String("return"))
        QTest::keyClick(opened.view, Qt::Key_Return);
    else
        QTest::keyClick(opened.view, Qt::Key_Escape);
    QCOMPARE(opened.answers(), QStringList { answer });

    // A second quick pick, a Return and the closing rejection are ignored.
    QTest::mouseClick(opened.view->viewport(), Qt::LeftButton, Qt::NoModifier, firstRow);
    QTest::keyClick(opened.view, Qt::Key_Return);
    // The list object must outlive its first answer, as it is still called here.
    opened.list->reject();
    QCOMPARE(opened.answers(), QStringList { answer });
}

void TestTableLookupDialog::keypadEnterIsLeftToTheView()
{
    Opened opened(kAlphaBeta, QStringLiteral("A"));
    // The view's own handling activates the current row.
    QTest::keyClick(opened.view, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(opened.answers(), QStringList { QStringLiteral("A") });
    // A repeated Enter must not add a second answer.
    QTest::keyClick(opened.view, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(opened.answers(), QStringList { QStringLiteral("A") });
}

void TestTableLookupDialog::staysUnderItsAnchorWithinTheScreen()
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    {
        Opened opened(kAlphaBeta, QString(), QPoint(20, 20));
        // The list's top left corner meets the field's bottom left: a field at (20, 20) and 24
        // high puts it at (20, 44) on the page.
        QCOMPARE(opened.list->pos(), opened.field->mapToGlobal(QPoint(0, opened.field->height())));
    }
    // Only 30 pixels remain to the right of the field's left edge and 6 below its bottom, so the
    // list has to be shifted to stay on the screen.
    Opened opened(kAlphaBeta, QString(), QPoint(area.width() - 30, area.height() - 30));
    const QRect frame = opened.list->geometry();
    // Makes sure the list really is too wide for the space left; otherwise the right edge
    // comparison would prove nothing.
    QVERIFY(frame.width() > 30);
    QCOMPARE(frame.right(), area.right());
    QCOMPARE(frame.bottom(), area.bottom());
}

void TestTableLookupDialog::fitsTheScreenAndScrollsWiderColumns_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<bool>("wider");
    const QString wide(20000, QLatin1Char('w'));
    QStringList rows;
    // Both placeholders take the same number, so row 12 reads "12", tab, "Row 12". The height
    // overflows while the width still fits, which must not bring a sideways bar.
    for (int i = 0; i < 5000; ++i)
        rows << QStringLiteral("%1\tRow %1").arg(i);
    QTest::newRow("columns that fit") << kAlphaBeta << false;
    QTest::newRow("rows taller than the screen") << rows << false;
    QTest::newRow("a value wider than the screen")
        << (kAlphaBeta + QStringList { QStringLiteral("C\t") + wide }) << true;
    QTest::newRow("a first column wider than the screen") << QStringList { wide, QStringLiteral("B") } << true;
}

void TestTableLookupDialog::fitsTheScreenAndScrollsWiderColumns()
{
    QFETCH(QStringList, items);
    QFETCH(bool, wider);
    Opened opened(items, QString());
    QVERIFY(QTest::qWaitForWindowExposed(opened.list));
    const QRect area = opened.list->screen()->availableGeometry();
    QVERIFY(opened.list->sizeHint().width() <= area.width() && opened.list->sizeHint().height() <= area.height());
    QVERIFY(area.contains(opened.list->geometry()));
    // What the list cannot show whole scrolls sideways; a list that shows it all has no bar.
    QCOMPARE(opened.view->horizontalScrollBarPolicy(), wider ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // The policy alone does not show that there is anything to scroll, so the bar's range is
    // checked too, with retries because the layout may settle later.
    QTRY_COMPARE(opened.view->horizontalScrollBar()->maximum() > 0, wider);
}

void TestTableLookupDialog::anchorDeletedUnderTheOpenList()
{
    // Declared before the spy, so the page, and the list it owns, are destroyed after it.
    QWidget page;
    page.resize(400, 300);
    auto* field = new QLineEdit(&page);
    page.show();
    // The page owns the list; only its anchor goes away.
    QPointer<TableLookupDialog> list = new TableLookupDialog(field, kAlphaBeta, QStringLiteral("B"), &page);
    QSignalSpy spy(list.data(), &TableLookupDialog::itemSelected);
    list->show();
    delete field;
    // Resizing and repositioning are both run with the anchor gone; neither may depend on the
    // deleted field.
    list->resize(list->width() + 10, list->height() + 10);
    list->moveToFitScreen();
    auto* view = list->findChild<QTreeView*>(QStringLiteral("dropdownComboBox"));
    QTest::keyClick(view, Qt::Key_Return);
    list->reject();
    // Return answers the preselected "B", and the rejection after it adds nothing, just as with a
    // living anchor.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("B"));
}

VU_TEST_MAIN(TestTableLookupDialog)
#include "tst_tablelookupdialog.moc"
