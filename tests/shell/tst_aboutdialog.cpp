#include "shell/aboutDialog.h"

#include "base/StyleManager.h"
#include "base/UiHelpers.h"
#include "resources/VuResources.h"
#include "support/FontScales.h"
#include "support/TestMain.h"

#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QtTest>

class TestAboutDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void showsItselfWithItsTexts();
    void clickOutsideClosesAndDeletesIt();
    void textsAreWholeAtEveryFontScale_data();
    void textsAreWholeAtEveryFontScale();
    void wordmarkShowsInEveryTheme_data();
    void wordmarkShowsInEveryTheme();
};

void TestAboutDialog::initTestCase()
{
    vuInitResources();
    for (const char* font : { "OpenSans-Regular", "OpenSans-Semibold", "OpenSans-Bold" })
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/%1.ttf").arg(QLatin1String(font)));
}

void TestAboutDialog::showsItselfWithItsTexts()
{
    QWidget owner;
    QPointer<aboutDialog> box = new aboutDialog(&owner);
    QVERIFY(box->isVisible());
    QCOMPARE(box->objectName(), QStringLiteral("aboutDialog"));
    QCOMPARE(box->windowTitle(), QStringLiteral("Dialog"));
    // At least the designed size: without the style sheet, in Qt's own font, the texts may
    // need a little more (the size under the sheet is checked at every font scale below).
    QVERIFY(box->width() >= 546 && box->height() >= 335);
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

void TestAboutDialog::textsAreWholeAtEveryFontScale_data()
{
    vutest::addFontScaleRows();
}

// Under the application's style sheet, at every font scale the settings offer, every text
// of the box has the room it needs; the box keeps its designed size up to 100 % and grows
// past it only as a larger font needs, still a pop-up that deletes itself.
void TestAboutDialog::textsAreWholeAtEveryFontScale()
{
    QFETCH(int, scale);
    StyleManager::init();
    StyleManager::updateFontScale(scale);
    QPointer<aboutDialog> box = new aboutDialog;
    QVERIFY(QTest::qWaitForWindowExposed(box));
    QVERIFY(box->windowFlags() & Qt::Popup);
    QVERIFY(box->testAttribute(Qt::WA_DeleteOnClose));
    if (scale <= 100)
        QCOMPARE(box->size(), QSize(546, 335));
    QVERIFY(box->width() >= 546 && box->height() >= 335);
    for (QLabel* label : box->findChildren<QLabel*>()) {
        const QString seen
            = QStringLiteral("%1: %2 x %3, needs %4 x %5")
                  .arg(label->objectName())
                  .arg(label->width())
                  .arg(label->height())
                  .arg(label->sizeHint().width())
                  .arg(label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height());
        if (label->wordWrap()) {
            QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(seen));
        } else {
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(seen));
            QVERIFY2(label->height() >= label->sizeHint().height(), qPrintable(seen));
        }
    }
    box->close();
    QTRY_VERIFY(box.isNull());
    StyleManager::updateFontScale(100);
}

void TestAboutDialog::wordmarkShowsInEveryTheme_data()
{
    QTest::addColumn<QString>("theme");
    QTest::newRow("light") << "Default (Light)";
    QTest::newRow("dark") << "Default (Dark)";
    QTest::newRow("high contrast") << "High Contrast";
}

// The banner's wordmark, the product's name right of its mark, reads on the box's page.
void TestAboutDialog::wordmarkShowsInEveryTheme()
{
    QFETCH(QString, theme);
    StyleManager::init(theme);
    QPointer<aboutDialog> box = new aboutDialog;
    QVERIFY(QTest::qWaitForWindowExposed(box));
    auto* banner = box->findChild<QLabel*>(QStringLiteral("banner"));
    const QSize logo = banner->pixmap(Qt::ReturnByValue).size();
    const QImage shot = box->grab(QRect(banner->mapTo(box, QPoint()), banner->size())).toImage();
    const QColor page = shot.pixelColor(1, 1);
    // The mark (the product's square with its letter) is the logo's left quarter.
    const QRect wordmark(
        QPoint((shot.width() - logo.width()) / 2 + logo.width() / 4, (shot.height() - logo.height()) / 2),
        QSize(logo.width() * 3 / 4, logo.height()));
    double strongest = 1;
    for (int y = wordmark.top(); y <= wordmark.bottom(); ++y) {
        for (int x = wordmark.left(); x <= wordmark.right(); ++x)
            strongest = std::max(strongest, contrastRatio(shot.pixelColor(x, y), page));
    }
    QVERIFY2(strongest >= 4.5, qPrintable(QStringLiteral("%1:1 on %2").arg(strongest, 0, 'f', 1).arg(page.name())));
    box->close();
}

VU_TEST_MAIN(TestAboutDialog)
#include "tst_aboutdialog.moc"
