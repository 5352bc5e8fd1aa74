#include "base/StyleManager.h"
#include "files/PageSelector.h"
#include "files/PdfFileViewer.h"
#include "peer/PeerDocuments.h"
#include "support/FontScales.h"
#include "support/TestMain.h"

#include <QLabel>
#include <QtTest>

#include <memory>

// The PDF viewer under the application's style sheet at every font scale the settings
// offer: the page selector beside the zoom shows its page count whole.
class TestPdfViewerScale : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { StyleManager::init(); }
    void cleanupTestCase() { StyleManager::updateFontScale(100); }
    void pageCountIsWhole_data() { vutest::addFontScaleRows(); }
    void pageCountIsWhole();
};

// Up to 100 % the selector keeps its designed width; past it the width grows with the
// font scale, and holds the count of a few pages or of over a hundred.
void TestPdfViewerScale::pageCountIsWhole()
{
    QFETCH(int, scale);
    StyleManager::updateFontScale(scale);
    for (const int pageCount : { 5, 120 }) {
        QList<QByteArray> pages;
        for (int i = 0; i < pageCount; ++i)
            pages << "/MediaBox [0 0 612 792]";
        const auto viewer
            = std::make_unique<PdfFileViewer>(QStringLiteral("statement.pdf"), PeerDocuments::pdfOfPages(pages));
        viewer->show();
        QVERIFY(QTest::qWaitForWindowExposed(viewer.get()));
        auto* count = viewer->findChild<QLabel*>(QStringLiteral("pageCountLabel"));
        QVERIFY(count);
        QTRY_COMPARE(count->text(), QStringLiteral("of %1").arg(pageCount));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // The designed width holds where it cuts nothing.
        if (scale <= 100 && pageCount < 100)
            QCOMPARE(viewer->findChild<PageSelector*>()->maximumWidth(), 150);
        // A document of more than a hundred pages shows once its page sizes are read, and the
        // viewer's layout follows.
        QTRY_VERIFY2(count->width() >= count->sizeHint().width(),
                     qPrintable(QStringLiteral("%1 px for %2 px of \"%3\"")
                                    .arg(count->width())
                                    .arg(count->sizeHint().width())
                                    .arg(count->text())));
    }
}

VU_TEST_MAIN(TestPdfViewerScale)
#include "tst_pdfviewerscale.moc"
