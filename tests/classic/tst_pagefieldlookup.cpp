// The page finds a field by screen id and name from an index of the fields it placed; the
// index must always give the answer a search of the page itself gives.

#include "classic/ClassicApplicationWidget.h"
#include "classic/VuFieldWidget.h"

#include "FormDescription.h"
#include "PageProbe.h"
#include "support/TestMain.h"

#include <QPointer>
#include <QScopedPointer>
#include <QStackedWidget>
#include <QtTest>

using vutest::extents;
using vutest::field;
using vutest::fixture;
using vutest::PageProbe;
using vutest::screen;

namespace {

// The first field of that name and screen id in the page's own order.
VuFieldWidget* searchedField(ClassicApplicationWidget& page, int screenId, const QString& name)
{
    for (VuFieldWidget* field : PageProbe(&page).pageStack()->findChildren<VuFieldWidget*>(name)) {
        if (field->property("sid").toInt() == screenId)
            return field;
    }
    return nullptr;
}

QByteArray oneField(int top, const QByteArray& name)
{
    return screen(extents(0, top, 80, 2), field("row=\"0\" column=\"0\" colspan=\"5\"", name));
}

} // namespace

class TestPageFieldLookup : public QObject
{
    Q_OBJECT
private slots:
    void followsTheFieldsOfThePage();
    void duplicatesAnswerInThePagesOrder();
};

void TestPageFieldLookup::followsTheFieldsOfThePage()
{
    ClassicApplicationWidget page(1, QStringLiteral("Student Records"), false);
    QVERIFY(page.renderUi(oneField(0, "name"), 1, false, -1, -1));
    QPointer<VuFieldWidget> first = page.getField(1, QStringLiteral("name"), true);
    QVERIFY(first);

    // Deleted by a screen drawn over it: gone, and the next field of that name is found.
    QVERIFY(page.renderUi(screen(extents(0, 0, 80, 2), QByteArray()), 2, false, -1, -1));
    QVERIFY(first.isNull());
    QVERIFY(!page.getField(1, QStringLiteral("name"), true));
    QVERIFY(page.renderUi(oneField(0, "name"), 1, false, -1, -1));
    VuFieldWidget* second = page.getField(1, QStringLiteral("name"), true);
    QVERIFY(second);
    QCOMPARE(second, searchedField(page, 1, QStringLiteral("name")));

    // Taken out of the page (as a covered field is kept), it is not found; put back, it is.
    second->setParent(nullptr);
    QScopedPointer<VuFieldWidget> outside(second);
    QVERIFY(!page.getField(1, QStringLiteral("name"), true));
    page.gridAddWidget(outside.take(), 0, 0, 1, 5);
    QCOMPARE(page.getField(1, QStringLiteral("name"), true), second);

    // Renamed, it answers to its new name only; a field put inside a cell by other means
    // is found too.
    second->setObjectName(QStringLiteral("renamed"));
    QVERIFY(!page.getField(1, QStringLiteral("name"), true));
    QCOMPARE(page.getField(1, QStringLiteral("renamed"), true), second);
    auto* nested = new VuFieldWidget(second);
    nested->setObjectName(QStringLiteral("nested"));
    nested->setProperty("sid", 1);
    QCOMPARE(page.getField(1, QStringLiteral("nested"), true), nested);

    // Its screen id is read from the field at every look-up.
    second->setProperty("sid", 3);
    QVERIFY(!page.getField(1, QStringLiteral("renamed"), true));
    QCOMPARE(page.getField(3, QStringLiteral("renamed"), true), second);
}

void TestPageFieldLookup::duplicatesAnswerInThePagesOrder()
{
    ClassicApplicationWidget page(1, QStringLiteral("Student Records"), false);
    QVERIFY(page.renderUi(fixture(QStringLiteral("popup_info")), 7, true, -1, -1));
    QVERIFY(page.renderUi(fixture(QStringLiteral("popup_info")), 7, true, -1, -1));
    QCOMPARE(page.findChildren<VuFieldWidget*>(QStringLiteral("reason")).size(), 2);

    QPointer<VuFieldWidget> found = page.getField(7, QStringLiteral("reason"), true);
    QVERIFY(found);
    QCOMPARE(found.data(), searchedField(page, 7, QStringLiteral("reason")));

    // With the one the page names first deleted, the other answers.
    delete found.data();
    VuFieldWidget* other = page.getField(7, QStringLiteral("reason"), true);
    QVERIFY(other);
    QCOMPARE(other, searchedField(page, 7, QStringLiteral("reason")));
}

VU_TEST_MAIN(TestPageFieldLookup)
#include "tst_pagefieldlookup.moc"
