#include "shell/aboutDialog.h"

#include "resources/VuResources.h"
#include "support/TestMain.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QtTest>

class TestAboutDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { vuInitResources(); }
    void showsItselfWithItsTexts();
    void clickOutsideClosesAndDeletesIt();
};

void TestAboutDialog::showsItselfWithItsTexts()
{
    QWidget owner;
    QPointer<aboutDialog> box = new aboutDialog(&owner);
    QVERIFY(box->isVisible());
    QCOMPARE(box->objectName(), QStringLiteral("aboutDialog"));
    QCOMPARE(box->windowTitle(), QStringLiteral("Dialog"));
    QCOMPARE(box->size(), QSize(546, 335));
    QVERIFY(box->windowFlags() & Qt::Popup);
    QVERIFY(box->testAttribute(Qt::WA_DeleteOnClose));

    auto label = [&](const char* name) { return box->findChild<QLabel*>(QLatin1String(name)); };
    QCOMPARE(label("name")->text(), QStringLiteral("Quenmark ZE Durezar"));
    QCOMPARE(label("version")->text(), QStringLiteral("version 1.9.0-285"));
    QCOMPARE(label("name")->alignment(), Qt::AlignCenter);
    QVERIFY(label("banner")->pixmap() && !label("banner")->pixmap()->isNull());
    QVERIFY(!label("legalNotice")->text().isEmpty());
    QVERIFY(label("legalNotice")->alignment() & Qt::AlignRight);
    QVERIFY(!label("attribution1")->text().isEmpty());
    auto* line = box->findChild<QFrame*>(QStringLiteral("line"));
    QVERIFY(line);
    QCOMPARE(line->frameShape(), QFrame::HLine);
    QCOMPARE(line->frameShadow(), QFrame::Sunken);
    box->close();
    QTRY_VERIFY(box.isNull());
}

void TestAboutDialog::clickOutsideClosesAndDeletesIt()
{
    QPointer<aboutDialog> box = new aboutDialog;
    QVERIFY(QTest::qWaitForWindowExposed(box));
    // A pop-up gets every click while open; one outside its rectangle closes it.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() / 2, box->height() / 2));
    QVERIFY(box && box->isVisible());
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(-20, -20));
    QTRY_VERIFY(box.isNull());
}

VU_TEST_MAIN(TestAboutDialog)
#include "tst_aboutdialog.moc"
