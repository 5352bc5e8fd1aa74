#include "base/IconLoader.h"

#include "base/StyleManager.h"
#include "resources/VuResources.h"
#include "support/TestMain.h"

#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A 24 by 24 icon: a path filling the left half and a green circle in the right half.
const QByteArray TwoShapes("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\">"
                           "<path fill=\"none\" d=\"M0 0 H10 V24 H0 Z\"/>"
                           "<circle cx=\"18\" cy=\"12\" r=\"4\" fill=\"#00FF00\"/></svg>");

} // namespace

class TestIconLoader : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void svgIconsTakeTheToolBarColours_data();
    void svgIconsTakeTheToolBarColours();
    void otherFilesAreLoadedUnchanged();
    void missingFilesGiveEmptyIcons();
    void aliasesFallBackToTheIconFolder();

private:
    QString write(const QString& name, const QByteArray& content);
    QTemporaryDir m_dir;
};

void TestIconLoader::initTestCase()
{
    vuInitResources();
    QVERIFY(m_dir.isValid());
    StyleManager::init(); // Default (Light): tool bar #474644, focus #FFFFFF
}

QString TestIconLoader::write(const QString& name, const QByteArray& content)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    return path;
}

void TestIconLoader::svgIconsTakeTheToolBarColours_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("lower-case suffix") << "shapes.svg";
    QTest::newRow("upper-case suffix") << "SHAPES.SVG";
}

void TestIconLoader::svgIconsTakeTheToolBarColours()
{
    QFETCH(QString, fileName);
    const QIcon icon = IconLoader::loadIcon(write(fileName, TwoShapes));
    QVERIFY(!icon.isNull());

    const QImage normal = icon.pixmap(QSize(24, 24), QIcon::Normal).toImage();
    const QImage active = icon.pixmap(QSize(24, 24), QIcon::Active).toImage();
    QCOMPARE(normal.size(), QSize(24, 24));
    // Only the path changes colour; its fill of "none" is overwritten too.
    QCOMPARE(normal.pixelColor(4, 12), QColor("#474644"));
    QCOMPARE(active.pixelColor(4, 12), QColor("#FFFFFF"));
    QCOMPARE(normal.pixelColor(18, 12), QColor("#00FF00"));
    QCOMPARE(active.pixelColor(18, 12), QColor("#00FF00"));
    QCOMPARE(normal.pixelColor(12, 1).alpha(), 0);
}

void TestIconLoader::otherFilesAreLoadedUnchanged()
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(QColor("#FF0000"));
    const QString path = m_dir.filePath(QStringLiteral("red.png"));
    QVERIFY(image.save(path));
    const QIcon icon = IconLoader::loadIcon(path);
    QCOMPARE(icon.pixmap(QSize(8, 8), QIcon::Normal).toImage().pixelColor(3, 3), QColor("#FF0000"));
    QCOMPARE(icon.pixmap(QSize(8, 8), QIcon::Active).toImage().pixelColor(3, 3), QColor("#FF0000"));
}

void TestIconLoader::missingFilesGiveEmptyIcons()
{
    QVERIFY(IconLoader::loadIcon(QString()).isNull());
    QVERIFY(IconLoader::loadIcon(m_dir.filePath(QStringLiteral("absent.svg"))).isNull());
    // A built-in icon loads.
    QVERIFY(!IconLoader::loadIcon(QStringLiteral(":/icons/chevron-down_white.svg")).isNull());
}

void TestIconLoader::aliasesFallBackToTheIconFolder()
{
    // The built-in alias table is empty, so an alias names ":/vuIcons/" plus itself in
    // lower case. This test carries ":/vuIcons/save" (a red square); having no ".svg"
    // suffix, it is loaded as it is, not recoloured.
    QVERIFY(IconLoader::instance());
    for (const QString& alias : { QStringLiteral("Save"), QStringLiteral("SAVE"), QStringLiteral("save") }) {
        const QIcon icon = IconLoader::byAlias(alias);
        QVERIFY2(!icon.isNull(), qPrintable(alias));
        QCOMPARE(icon.pixmap(QSize(8, 8)).toImage().pixelColor(3, 3), QColor("#FF0000"));
    }
    QVERIFY(IconLoader::byAlias(QStringLiteral("Print")).pixmap(QSize(24, 24)).isNull());
    QVERIFY(IconLoader::byAlias(QString()).pixmap(QSize(24, 24)).isNull());
}

VU_TEST_MAIN(TestIconLoader)
#include "tst_iconloader.moc"
