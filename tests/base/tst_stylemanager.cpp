/*
 * Drives StyleManager inside a running QApplication and checks what it leaves behind: the
 * installed style sheet, the recoloured SVG files of the icon cache, the stored settings, the
 * emitted signal and the logged messages. Expected values come from the built-in themes.json and
 * iconGroups.json resources, read independently by the helpers, or from theme files the tests
 * write into the application-data folders. StyleManager keeps its state in one shared instance, so
 * reset() removes that instance, the settings, the theme folders and the sheet before and after
 * each test. Most tests then call StyleManager::init(), change the theme or font scale, and
 * compare.
 */
#include "base/IconCache.h"
#include "base/StyleManager.h"

#include "resources/VuResources.h"
#include "support/LogCapture.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QDomNodeList>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QIcon>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// These must equal the "name" values in themes.json exactly, because names are compared with case.
// Light is also the theme start-up falls back to, so several tests expect it without naming it.
const QString Light = QStringLiteral("Default (Light)");
const QString Dark = QStringLiteral("Default (Dark)");
const QString HighContrast = QStringLiteral("High Contrast");

// A file that cannot be opened gives an empty array. Parsed as JSON that becomes an empty array or
// object, so a missing resource shows up as a failed comparison in the caller.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Searches the built-in list in order and returns the first match. An unknown name gives an empty
// object, whose "vars" and "fontSizes" are then empty too.
QJsonObject builtInTheme(const QString& name)
{
    const QJsonArray themes = QJsonDocument::fromJson(readAll(QStringLiteral(":/themes.json"))).array();
    for (const QJsonValue& theme : themes) {
        if (theme.toObject().value(QStringLiteral("name")).toString() == name)
            return theme.toObject();
    }
    return QJsonObject();
}

// The writable location is the user's own folder and the first one scanned for themes; reset()
// deletes it with all its content.
QString themeDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

// Writes a theme file into the first application-data folder and returns its path.
QString writeThemeFile(const QString& fileName, const QByteArray& content)
{
    // reset() removed this folder, and opening a file does not create missing parent folders.
    QDir().mkpath(themeDirectory());
    const QString path = themeDirectory() + QLatin1Char('/') + fileName;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    // The file is flushed and closed when it goes out of scope at the return, so StyleManager can
    // read the full content as soon as the caller has the path.
    file.write(content);
    return path;
}

// A copy of the light theme under another name, with some variables replaced or removed.
QJsonObject derivedTheme(const QString& name, const QVariantMap& changes, const QStringList& removed = {})
{
    QJsonObject theme = builtInTheme(Light);
    theme.insert(QStringLiteral("name"), name);
    // toObject() hands out a copy, so the edited variables only count once they are inserted into
    // the theme again below.
    QJsonObject vars = theme.value(QStringLiteral("vars")).toObject();
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
        vars.insert(it.key(), it.value().toString());
    // Removal comes after the replacements, so a key given in both lists ends up missing.
    for (const QString& key : removed)
        vars.remove(key);
    theme.insert(QStringLiteral("vars"), vars);
    return theme;
}

// A theme file must hold an array at its top level, even for a single theme; StyleManager refuses
// an object there.
QByteArray themeFile(const QJsonArray& themes)
{
    return QJsonDocument(themes).toJson();
}

// The fill and stroke colours of every path and circle of an SVG file.
QSet<QString> shapeColours(const QString& path)
{
    // The result is a set, so comparing it with a set of one colour proves that no shape of the
    // icon kept another colour. Content that does not parse gives an empty set, which fails such a
    // comparison. Colours stay strings here, so "#222e41" and "#222E41" would count as different.
    QDomDocument document;
    document.setContent(readAll(path));
    QSet<QString> colours;
    for (const QString& tag : { QStringLiteral("path"), QStringLiteral("circle") }) {
        const QDomNodeList nodes = document.elementsByTagName(tag);
        for (int i = 0; i < nodes.size(); ++i) {
            const QDomElement element = nodes.at(i).toElement();
            for (const QString& attribute : { QStringLiteral("fill"), QStringLiteral("stroke") }) {
                const QString value = element.attribute(attribute);
                // An absent attribute reads as an empty string, and "none" paints nothing, so
                // neither is a colour.
                if (!value.isEmpty() && value != QLatin1String("none"))
                    colours.insert(value);
            }
        }
    }
    return colours;
}

// Scans row by row from the top left. Pixels on smoothed edges are partly transparent and may not
// carry the exact colour, so only full alpha counts. A null or fully transparent image gives an
// invalid QColor, which equals no theme colour.
QColor firstOpaqueColour(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (colour.alpha() == 255)
                return colour;
        }
    }
    return QColor();
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with init() and cleanup() around
// each data row. A slot ending in _data supplies the rows for the slot of the same name without
// that ending.
class TestStyleManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void builtInThemesStyleTheWholeSheet_data();
    void builtInThemesStyleTheWholeSheet();
    void switchingTwiceWithinASecondShowsTheNewIcons();
    void iconsAreWrittenOnlyWhenTheirInputsChange_data();
    void iconsAreWrittenOnlyWhenTheirInputsChange();

    void fontScaleSizesTheSheet_data();
    void fontScaleSizesTheSheet();
    void scalingFormula_data();
    void scalingFormula();
    void fontScaleIsRestoredAtStartUp();

    void startUpChoosesTheNamedTheme_data();
    void startUpChoosesTheNamedTheme();
    void unknownThemeNameKeepsTheCurrentTheme();

    void externalThemeIsFoundAndApplied();
    void brokenThemeFileIsRefused_data();
    void brokenThemeFileIsRefused();
    void brokenThemeFileEndsTheScan();
    void elementsThatAreNotObjectsAreSkipped();
    void firstThemeOfANameWins();
    void missingVariableStaysInTheSheet();
    void themeWithoutFontSizesGivesZeroSizes();

    void unthemedSheetHasNoPlaceholders();
    void builtInImagesFitWhereTheyAreShown();
    void templateIconsAndVariablesFitTogether();
    void builtInFontsCanBeRegistered();

private:
    static QString installedSheet() { return qApp->styleSheet(); }
    void reset();
    // The application-data folder of the system data directories, scanned after the user's.
    QString systemThemeDirectory() const;

    // Lives as long as the test object, so the folder named in XDG_DATA_DIRS exists for the whole
    // run and is deleted at its end.
    QTemporaryDir m_systemData;
};

void TestStyleManager::initTestCase()
{
    vuInitResources();
    // Theme files installed on this machine must not reach the tests.
    QVERIFY(m_systemData.isValid());
    // Qt builds the system part of its standard locations from this variable, so the temporary
    // folder replaces the machine's own data folders.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(m_systemData.path()));
    // Exactly two locations must remain, the user's and the temporary one. If this fails, Qt Test
    // runs none of the tests, so reset() never deletes a folder that systemThemeDirectory() found
    // elsewhere.
    QCOMPARE(QStandardPaths::standardLocations(QStandardPaths::AppDataLocation).size(), 2);
}

QString TestStyleManager::systemThemeDirectory() const
{
    // Standard locations are listed by priority with the writable one first, so with two entries
    // the last is the one below m_systemData.
    return QStandardPaths::standardLocations(QStandardPaths::AppDataLocation).last();
}

void TestStyleManager::reset()
{
    // Between two tests this runs twice, from cleanup() and from the next init(). The pointer
    // therefore has to be null after the first delete; deleting null does nothing, which also
    // covers tests that never made an instance.
    delete StyleManager::m_instance;
    // updateFontScale() stores the scale in the settings, and StyleManager::init() reads it back,
    // so a leftover value would change the sizes of the next test.
    QSettings().clear();
    QDir(themeDirectory()).removeRecursively();
    QDir(systemThemeDirectory()).removeRecursively();
    qApp->setStyleSheet(QString());
}

void TestStyleManager::init()
{
    // cleanup() resets as well, but an earlier run that was killed may have left settings or theme
    // files behind.
    reset();
}

void TestStyleManager::cleanup()
{
    reset();
}

void TestStyleManager::builtInThemesStyleTheWholeSheet_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QStringList>("telling"); // page bg, page text, task bar, button, modal, selection
    QTest::addColumn<QStringList>("iconColours"); // tool bar, tool bar focus, alert
    // Each "telling" list follows the order of tellingVars in the test. The values are compared as
    // strings, so upper and lower case must match the theme's spelling.
    QTest::newRow("light") << Light << QStringList { "#FFFFFF", "#474644", "#2B3A52", "#085482", "#E65500", "#54D9FF" }
                           << QStringList { "#474644", "#FFFFFF", "#BB0D0D" };
    QTest::newRow("dark") << Dark << QStringList { "#294262", "#FFFFFF", "#222e41", "#CA4300", "#207CB3", "#E65500" }
                          << QStringList { "#FFFFFF", "#FFFFFF", "#FFFFFF" };
    QTest::newRow("high contrast") << HighContrast
                                   << QStringList { "#FFFFFF", "#000000", "#2B3A52", "#085482", "#E65500", "#54D9FF" }
                                   << QStringList { "#000000", "#FFFFFF", "#BB0D0D" };
}

void TestStyleManager::builtInThemesStyleTheWholeSheet()
{
    QFETCH(QString, theme);
    QFETCH(QStringList, telling);
    QFETCH(QStringList, iconColours);

    StyleManager::init();
    // The spy is attached after init(), so signals sent during start-up are not counted.
    QSignalSpy changed(StyleManager::instance(), &StyleManager::themeChanged);
    StyleManager::instance()->updateThemeName(theme);
    // In the "light" row the theme is already current after init(), and the signal is still
    // expected once: choosing the same theme again counts as a change.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(StyleManager::currentThemeName(), theme);

    const QStringList tellingVars { "color_page_bg",   "color_page_text",       "color_taskbar_bg",
                                    "color_button_bg", "color_button_modal_bg", "color_selection_bg" };
    for (int i = 0; i < tellingVars.size(); ++i)
        QCOMPARE(StyleManager::varValue(tellingVars.at(i)), telling.at(i));
    QCOMPARE(StyleManager::varValue("icon_toolbar_default"), iconColours.at(0));
    QCOMPARE(StyleManager::varValue("icon_toolbar_focus"), iconColours.at(1));
    QCOMPARE(StyleManager::varValue("icon_alert_default"), iconColours.at(2));
    QCOMPARE(StyleManager::varValue("font_label"), QStringLiteral("'Open Sans Semibold', sans-serif"));
    // An unknown name gives an empty string, the same answer as before any theme is chosen.
    QCOMPARE(StyleManager::varValue("no_such_variable"), QString());

    const QJsonObject vars = builtInTheme(theme).value(QStringLiteral("vars")).toObject();
    // All three themes define the same number of variables. A variable added to the themes needs a
    // new count here.
    QCOMPARE(vars.size(), 61);
    const QJsonObject sizes = builtInTheme(theme).value(QStringLiteral("fontSizes")).toObject();
    QCOMPARE(sizes.toVariantMap(), QVariantMap({ { "xs", 9 }, { "s", 10 }, { "m", 11 }, { "l", 12 }, { "xl", 14 } }));

    // Nothing of the template is left over in the installed sheet.
    const QString sheet = installedSheet();
    // Without this, the checks below that something is absent would pass on an empty sheet.
    QVERIFY(!sheet.isEmpty());
    QVERIFY(!sheet.contains(QLatin1String("var_fontsize")));
    // Placeholders are the bare variable names in the text of the template, so finding such a name
    // means it was not replaced.
    for (const QString& name : vars.keys())
        QVERIFY2(!sheet.contains(name), qPrintable(name));
    QVERIFY(sheet.contains(telling.at(0)));
    QVERIFY(sheet.contains(QLatin1String("font-size: 11pt")));

    // Every icon the sheet names is in the cache, in its group's colour of this theme.
    const QDir cache(StyleManager::iconCacheDirectory());
    // The character class stops at a closing bracket or quote, so "url(theme:file_page.svg)"
    // yields "file_page.svg".
    const QRegularExpression themeUrl(QStringLiteral("theme:([A-Za-z0-9_.-]+)"));
    auto match = themeUrl.globalMatch(sheet);
    int urls = 0;
    while (match.hasNext()) {
        const QString name = match.next().captured(1);
        QVERIFY2(cache.exists(name), qPrintable(name));
        ++urls;
    }
    // Guards the loop above: if the sheet wrote its URLs in a form the pattern misses, no icon
    // would have been checked.
    QVERIFY(urls > 30);

    // Each group is keyed by the theme variable that holds its colour, for example
    // icon_page_default, and maps the cached file names to their source files.
    const QJsonObject groups = QJsonDocument::fromJson(readAll(QStringLiteral(":/iconGroups.json"))).object();
    int files = 0;
    for (auto group = groups.constBegin(); group != groups.constEnd(); ++group) {
        const QString colour = vars.value(group.key()).toString();
        QVERIFY2(!colour.isEmpty(), qPrintable(group.key()));
        const QStringList names = group.value().toObject().keys();
        for (const QString& name : names) {
            // The expected set has one entry, so both fills and strokes of the icon must have
            // taken the group's colour.
            QCOMPARE(shapeColours(cache.filePath(name)), QSet<QString> { colour });
            ++files;
        }
    }
    QCOMPARE(files, 64);
    QCOMPARE(shapeColours(cache.filePath("alert_red.svg")), QSet<QString> { iconColours.at(2) });
}

void TestStyleManager::switchingTwiceWithinASecondShowsTheNewIcons()
{
    const auto pageIconColour = [](const QString& theme) {
        return QColor(builtInTheme(theme).value("vars").toObject().value("icon_page_default").toString());
    };
    // Light and high contrast write files of the same size: only the colour differs.
    QCOMPARE(pageIconColour(Light).name().size(), pageIconColour(HighContrast).name().size());
    QVERIFY(pageIconColour(Light) != pageIconColour(HighContrast));

    StyleManager::init();
    // The sheet gives this button its icon through a "theme:" URL, as a page's print button.
    QPushButton printButton;
    // The name has to be set before polishing, because the sheet picks this button by its object
    // name. ensurePolished() applies the sheet without showing the widget.
    printButton.setObjectName(QStringLiteral("printButton"));
    printButton.ensurePolished();
    const auto buttonIconColour
        = [&printButton] { return firstOpaqueColour(printButton.icon().pixmap(QSize(24, 24)).toImage()); };
    QCOMPARE(buttonIconColour(), pageIconColour(Light));

    const QString icon = StyleManager::iconCacheDirectory() + QStringLiteral("/file_page.svg");
    const QString buttonIcon = StyleManager::iconCacheDirectory() + QStringLiteral("/printer_page.svg");
    QCOMPARE(firstOpaqueColour(QPixmap(QStringLiteral("theme:file_page.svg")).toImage()), pageIconColour(Light));
    // Qt finds a cached pixmap by the file's path, size and modification time. With equal sizes,
    // putting this time back takes away the last hint that the content of a path has changed.
    const QDateTime written = QFileInfo(icon).lastModified();
    // The sequence returns to Light and to High Contrast after other themes were shown, so a
    // pixmap remembered from an earlier turn would be caught as well.
    for (const QString& theme : { HighContrast, Light, Dark, HighContrast }) {
        StyleManager::instance()->updateThemeName(theme);
        // As if the switch came within the same second as the first write.
        for (const QString& path : { icon, buttonIcon }) {
            QFile file(path);
            // Setting the time needs an open file, and ReadWrite keeps the content where WriteOnly
            // alone would truncate it.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(written, QFileDevice::FileModificationTime));
        }
        // Two routes are checked: a pixmap loaded anew through the URL, and the icon held by a
        // widget that existed before the switch.
        QCOMPARE(firstOpaqueColour(QPixmap(QStringLiteral("theme:file_page.svg")).toImage()), pageIconColour(theme));
        QCOMPARE(buttonIconColour(), pageIconColour(theme));
    }
}

void TestStyleManager::iconsAreWrittenOnlyWhenTheirInputsChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("nothing: the same theme again") << "nothing";
    QTest::newRow("an icon's file deleted") << "deleted";
    QTest::newRow("an icon's file altered") << "altered";
    QTest::newRow("the list of what the icons were made from lost") << "list lost";
    QTest::newRow("the list says another source") << "other source";
    QTest::newRow("another theme") << "theme";
}

void TestStyleManager::iconsAreWrittenOnlyWhenTheirInputsChange()
{
    QFETCH(QString, change);
    StyleManager::init();
    // Taken while Light is current. The object keeps pointing at that theme's folder even after a
    // later switch makes iconCacheDirectory() return another one.
    QDir cache(StyleManager::iconCacheDirectory());
    const QJsonObject groups = QJsonDocument::fromJson(readAll(QStringLiteral(":/iconGroups.json"))).object();
    // Turns the groups around, from icon to colour variable. An icon listed in two groups would be
    // inserted once, and the size check below would fail.
    QMap<QString, QString> groupOf;
    for (auto group = groups.constBegin(); group != groups.constEnd(); ++group) {
        for (const QString& name : group.value().toObject().keys())
            groupOf.insert(name, group.key());
    }
    QCOMPARE(groupOf.size(), 64);

    // Every icon gets a time of its own long ago: a file written again has a new one.
    const QDateTime longAgo(QDate(2001, 1, 1), QTime(12, 0));
    // ReadWrite keeps the icon's content but would also create a missing file, so a true result
    // does not show that the icon was there before.
    auto age = [&](const QString& name) {
        QFile file(cache.filePath(name));
        return file.open(QIODevice::ReadWrite) && file.setFileTime(longAgo, QFileDevice::FileModificationTime);
    };
    for (const QString& name : groupOf.keys())
        QVERIFY(age(name));

    const QString icon = QStringLiteral("check_page.svg");
    // Stays empty for the "nothing" row. All icons have just been given an old time, so that row
    // also shows that a changed time alone does not cause a rewrite.
    QSet<QString> expected;
    QString theme = Light;
    if (change == "deleted") {
        QVERIFY(cache.remove(icon));
        expected = { icon };
    } else if (change == "altered") {
        QFile file(cache.filePath(icon));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
        // Closing first matters: a later flush would set a new modification time over the one
        // age() is about to set.
        file.close();
        // Writing gave the file a new time. Without setting it back, the icon would count as
        // rewritten even if StyleManager had left it alone.
        QVERIFY(age(icon));
        expected = { icon };
    } else if (change == "list lost") {
        QVERIFY(cache.remove(IconCache::ManifestName));
        // Without the list nothing is known about the origin of the files, so all 64 are made
        // again although their content is right.
        expected = QSet<QString>(groupOf.keyBegin(), groupOf.keyEnd());
    } else if (change == "other source") {
        QFile list(cache.filePath(IconCache::ManifestName));
        QVERIFY(list.open(QIODevice::ReadOnly));
        QByteArray text = list.readAll();
        list.close();
        // In the list a name is followed by a space and then by what identifies its source; this
        // is the index of that part's first character. "check_page.svg" has 14 characters: found
        // at 0 it gives 15, while not found (-1) gives 14, which the next check rejects.
        const int at = text.indexOf(icon.toUtf8() + ' ') + icon.size() + 1;
        QVERIFY(at > icon.size());
        // Whatever stood there, the new character differs from it, so only this icon's entry stops
        // matching.
        text[at] = text.at(at) == '0' ? '1' : '0';
        QVERIFY(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
        list.write(text);
        list.close();
        expected = { icon };
    } else if (change == "theme") {
        theme = HighContrast;
        const QJsonObject light = builtInTheme(Light).value(QStringLiteral("vars")).toObject();
        const QJsonObject contrast = builtInTheme(HighContrast).value(QStringLiteral("vars")).toObject();
        // Collects the icons whose group has a different colour in the two themes. The checks
        // below make sure that some groups differ and some are shared, so the switch covers both
        // kinds.
        for (auto it = groupOf.constBegin(); it != groupOf.constEnd(); ++it) {
            if (light.value(it.value()) != contrast.value(it.value()))
                expected.insert(it.key());
        }
        QVERIFY(!expected.isEmpty());
        QVERIFY(expected.size() < groupOf.size());
    }
    // applyStyle() builds and installs the sheet again for the current theme, which is enough when
    // only files in the cache were touched.
    if (theme == Light)
        StyleManager::applyStyle();
    else
        StyleManager::instance()->updateThemeName(theme);

    if (change == "theme") {
        // Icons of other colours go to a folder of their own, each in that theme's colour of
        // its group, so that a client in one theme never rewrites what one in another shows.
        const QDir other(StyleManager::iconCacheDirectory());
        QVERIFY(other.absolutePath() != cache.absolutePath());
        const QJsonObject otherVars = builtInTheme(theme).value(QStringLiteral("vars")).toObject();
        for (auto it = groupOf.constBegin(); it != groupOf.constEnd(); ++it)
            QCOMPARE(shapeColours(other.filePath(it.key())), QSet<QString> { otherVars.value(it.value()).toString() });
        // The first theme's folder is left as it was, and back in it nothing is written.
        theme = Light;
        StyleManager::instance()->updateThemeName(theme);
        // The folder depends on the colours, not on the number of switches, so returning to Light
        // must lead to the very same path.
        QCOMPARE(StyleManager::iconCacheDirectory(), cache.absolutePath());
        expected.clear();
    }

    QSet<QString> written;
    const QJsonObject vars = builtInTheme(theme).value(QStringLiteral("vars")).toObject();
    for (auto it = groupOf.constBegin(); it != groupOf.constEnd(); ++it) {
        const QFileInfo file(cache.filePath(it.key()));
        QVERIFY2(file.exists(), qPrintable(it.key()));
        // Any time other than the one set by age() means the file was written since.
        if (file.lastModified() != longAgo)
            written.insert(it.key());
        // Whether written or not, each is its source in the theme's colour of its group.
        QCOMPARE(shapeColours(file.filePath()), QSet<QString> { vars.value(it.value()).toString() });
    }
    // Comparing whole sets catches both mistakes: an icon that should have been rewritten and was
    // not, and one rewritten for no reason.
    QCOMPARE(written, expected);

    // And once more, with nothing changed since: nothing is written.
    for (const QString& name : groupOf.keys())
        QVERIFY(age(name));
    // The run before must also have brought the list up to date. If it had only repaired the
    // icons, the rows that damage the list would cause writes again here.
    StyleManager::applyStyle();
    for (const QString& name : groupOf.keys())
        QCOMPARE(QFileInfo(cache.filePath(name)).lastModified(), longAgo);
}

void TestStyleManager::fontScaleSizesTheSheet_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<QList<int>>("sizes"); // xs, s, m, l, xl
    QTest::newRow("100 % leaves the sizes") << 100 << QList<int> { 9, 10, 11, 12, 14 };
    // Worked values: 9 at 50 % is 4.5 and becomes 5, 10 is exactly 5, and 11 gives 5.5 and becomes
    // 6.
    QTest::newRow("50 % halves, rounding halves up") << 50 << QList<int> { 5, 5, 6, 6, 7 };
    // 10 gives 12.5 and becomes 13, 11 gives 13.75 and becomes 14, and 14 gives 17.5 and becomes
    // 18. Each size is scaled from the theme's own value, not from an already rounded one.
    QTest::newRow("125 %") << 125 << QList<int> { 11, 13, 14, 15, 18 };
    QTest::newRow("150 %") << 150 << QList<int> { 14, 15, 17, 18, 21 };
    QTest::newRow("200 % doubles") << 200 << QList<int> { 18, 20, 22, 24, 28 };
}

void TestStyleManager::fontScaleSizesTheSheet()
{
    QFETCH(int, scale);
    QFETCH(QList<int>, sizes);

    StyleManager::init();
    QSignalSpy changed(StyleManager::instance(), &StyleManager::themeChanged);
    StyleManager::updateFontScale(scale);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(StyleManager::currentFontScale(), scale);
    // The scale is stored at once, which is what lets a later start restore it.
    QCOMPARE(QSettings().value(QStringLiteral("settings/fontScale")).toInt(), scale);

    const QStringList keys { "xs", "s", "m", "l", "xl" };
    for (int i = 0; i < keys.size(); ++i)
        QCOMPARE(StyleManager::scaledFontSize(keys.at(i)), sizes.at(i));
    // The body text of the sheet is the medium size.
    QVERIFY(installedSheet().contains(QStringLiteral("font-size: %1pt;").arg(sizes.at(2))));
    // The text includes the property name and the semicolon, so a size of 7 is not mistaken for
    // the end of 17.
    QVERIFY(installedSheet().contains(QStringLiteral("font-size: %1pt;").arg(sizes.at(4))));
}

void TestStyleManager::scalingFormula_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("scaled");
    QTest::newRow("11 at 125 rounds down") << 11 << 125 << 14;
    // 11 * 150 / 100 is 16.5, and the half goes up to 17.
    QTest::newRow("11 at 150") << 11 << 150 << 17;
    QTest::newRow("9 at 50 rounds the half up") << 9 << 50 << 5;
    QTest::newRow("14 at 200") << 14 << 200 << 28;
    QTest::newRow("a missing size is zero") << 0 << 150 << 0;
    QTest::newRow("1 at 49 rounds to nothing") << 1 << 49 << 0;
    // 14 * 200000000 is 2800000000, more than a 32-bit int holds, although the result of 28000000
    // fits. The product needs a wider type before the division.
    QTest::newRow("a huge scale does not overflow") << 14 << 200000000 << 28000000;
}

void TestStyleManager::scalingFormula()
{
    QFETCH(int, size);
    QFETCH(int, scale);
    QFETCH(int, scaled);
    QCOMPARE(StyleManager::scaleIt(size, scale), scaled);
}

void TestStyleManager::fontScaleIsRestoredAtStartUp()
{
    StyleManager::init();
    StyleManager::updateFontScale(150);
    // Stands in for a restart: the instance is gone while the settings stay.
    delete StyleManager::m_instance;
    QCOMPARE(StyleManager::currentFontScale(), 100); // a new instance before start-up
    StyleManager::init();
    QCOMPARE(StyleManager::currentFontScale(), 150);
    QCOMPARE(StyleManager::scaledFontSize("m"), 17);
}

void TestStyleManager::startUpChoosesTheNamedTheme_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("warned");
    // An empty name means that the user has not chosen yet, so falling back to the first theme is
    // no reason for a warning.
    QTest::newRow("no name takes the first theme silently") << QString() << Light << false;
    QTest::newRow("a built-in theme") << Dark << Dark << false;
    QTest::newRow("an unknown name falls back with a warning") << "Nope" << Light << true;
    QTest::newRow("names are compared with case") << "high contrast" << Light << true;
}

void TestStyleManager::startUpChoosesTheNamedTheme()
{
    QFETCH(QString, stored);
    QFETCH(QString, chosen);
    QFETCH(bool, warned);

    // Must exist before init(), because the messages checked below are logged during start-up.
    vutest::LogCapture log;
    QCOMPARE(StyleManager::currentThemeName(), QString()); // nothing chosen before start-up
    QCOMPARE(StyleManager::varValue("color_page_bg"), QString());

    StyleManager::init(stored);
    QCOMPARE(StyleManager::currentThemeName(), chosen);
    QCOMPARE(log.contains(QtWarningMsg, QStringLiteral("Theme \"%1\" not found. loading default.").arg(stored)),
             warned);
    // Counts any "not found" warning, so the silent rows fail on one that names another theme, and
    // the others on a repeated one.
    QCOMPARE(log.countContaining(QtWarningMsg, QStringLiteral("not found")), warned ? 1 : 0);
    QVERIFY(log.countContaining(QtInfoMsg, QStringLiteral("Icon Directory:")) == 1);
}

// A failed switch at run time differs from a failed start: the current theme stays, without a
// fallback to Light and without a warning. The signal is still sent once, so a receiver cannot
// take it as proof of a new theme.
void TestStyleManager::unknownThemeNameKeepsTheCurrentTheme()
{
    StyleManager::init(Dark);
    const QString sheet = installedSheet();
    QSignalSpy changed(StyleManager::instance(), &StyleManager::themeChanged);
    vutest::LogCapture log;
    StyleManager::instance()->updateThemeName(QStringLiteral("Nope"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(StyleManager::currentThemeName(), Dark);
    QCOMPARE(installedSheet(), sheet);
    QCOMPARE(log.texts(QtWarningMsg), QStringList());
}

void TestStyleManager::externalThemeIsFoundAndApplied()
{
    // One changed variable shows in the sheet and the other only in the icons, so both results of
    // applying an external theme can be told from Light.
    const QString path = writeThemeFile(
        QStringLiteral("ocean.theme"),
        themeFile({ derivedTheme("Ocean", { { "color_page_bg", "#003344" }, { "icon_page_default", "#00AA88" } }) }));
    QVERIFY(!path.isEmpty());
    StyleManager::init();

    vutest::LogCapture log;
    // Built-in themes come first and external ones after them. The log was opened after init(), so
    // the messages below show that this call reads the theme files again.
    QCOMPARE(StyleManager::availableThemeNames(), QStringList({ Light, Dark, HighContrast, "Ocean" }));
    QVERIFY(log.contains(QtInfoMsg, QStringLiteral("Reading theme file: \"%1\"").arg(path)));
    QVERIFY(log.contains(QtInfoMsg, QStringLiteral("  Loading theme \"Ocean\"")));

    StyleManager::instance()->updateThemeName(QStringLiteral("Ocean"));
    QCOMPARE(StyleManager::currentThemeName(), QStringLiteral("Ocean"));
    QCOMPARE(StyleManager::varValue("color_page_bg"), QStringLiteral("#003344"));
    QVERIFY(installedSheet().contains(QLatin1String("#003344")));
    QCOMPARE(shapeColours(StyleManager::iconCacheDirectory() + "/file_page.svg"), QSet<QString> { "#00AA88" });

    // Named as the user's choice, it is found again at the next start.
    reset();
    writeThemeFile(QStringLiteral("ocean.theme"),
                   themeFile({ derivedTheme("Ocean", { { "color_page_bg", "#003344" } }) }));
    StyleManager::init(QStringLiteral("Ocean"));
    QCOMPARE(StyleManager::currentThemeName(), QStringLiteral("Ocean"));
}

void TestStyleManager::brokenThemeFileIsRefused_data()
{
    QTest::addColumn<QByteArray>("content");
    // This is valid JSON of the wrong shape, while the other two rows do not parse at all. All
    // three must end in the same warning, since none of them gives an array.
    QTest::newRow("an object instead of an array") << QByteArray("{\"name\": \"Broken\", \"vars\": {}}");
    QTest::newRow("text that is not JSON") << QByteArray("[{\"name\": \"Broken\",");
    QTest::newRow("an empty file") << QByteArray();
}

void TestStyleManager::brokenThemeFileIsRefused()
{
    QFETCH(QByteArray, content);
    const QString path = writeThemeFile(QStringLiteral("broken.theme"), content);
    StyleManager::init();
    // Moving off Light first makes a wrong fallback visible: the current theme would then be Light
    // instead of Dark.
    StyleManager::instance()->updateThemeName(Dark);

    vutest::LogCapture log;
    StyleManager::instance()->updateThemeName(QStringLiteral("Broken"));
    QVERIFY2(log.contains(QtWarningMsg, QStringLiteral("external theme does not contain an array. \"%1\"").arg(path)),
             qPrintable(log.texts().join('\n')));
    QCOMPARE(StyleManager::currentThemeName(), Dark);
    QCOMPARE(StyleManager::availableThemeNames(), QStringList({ Light, Dark, HighContrast }));
}

void TestStyleManager::brokenThemeFileEndsTheScan()
{
    const QString broken = writeThemeFile(QStringLiteral("broken.theme"), QByteArray("{}"));
    // The user's folder is scanned before this one, so the good theme file comes after the broken
    // one in the scan.
    QVERIFY(QDir().mkpath(systemThemeDirectory()));
    QFile later(systemThemeDirectory() + QStringLiteral("/ocean.theme"));
    QVERIFY(later.open(QIODevice::WriteOnly));
    later.write(themeFile({ derivedTheme("Ocean", {}) }));
    later.close();

    vutest::LogCapture log;
    QCOMPARE(StyleManager::availableThemeNames(), QStringList({ Light, Dark, HighContrast }));
    // Each theme file read adds such a message, so the count would be higher if the scan had gone
    // on to ocean.theme.
    QCOMPARE(log.countContaining(QStringLiteral("Reading theme file:")), 2);

    // Without the broken file the later folder's theme is there.
    QVERIFY(QFile::remove(broken));
    // Succeeds without a restart or any instance set-up, because the folders are scanned anew by
    // each call.
    QCOMPARE(StyleManager::availableThemeNames(), QStringList({ Light, Dark, HighContrast, "Ocean" }));
}

void TestStyleManager::elementsThatAreNotObjectsAreSkipped()
{
    // The valid theme stands last, so the search by name has to get past both unusable elements to
    // reach it.
    QJsonArray themes { QStringLiteral("just a string"), 42, derivedTheme("Ocean", {}) };
    writeThemeFile(QStringLiteral("mixed.theme"), themeFile(themes));
    StyleManager::init();
    // Three built-in themes plus all three elements of the file: loading keeps the unusable ones,
    // and they are dropped only when a theme is looked up or listed.
    QCOMPARE(StyleManager::loadAllThemes().size(), 6);

    vutest::LogCapture log;
    StyleManager::instance()->updateThemeName(QStringLiteral("Ocean"));
    QCOMPARE(StyleManager::currentThemeName(), QStringLiteral("Ocean"));
    // One warning for the string and one for the number. The count is taken before
    // availableThemeNames() goes through the list again.
    QCOMPARE(log.countContaining(QtWarningMsg, QStringLiteral("invalid theme object found")), 2);
    QCOMPARE(StyleManager::availableThemeNames(), QStringList({ Light, Dark, HighContrast, "Ocean" }));
}

void TestStyleManager::firstThemeOfANameWins()
{
    writeThemeFile(QStringLiteral("impostor.theme"),
                   themeFile({ derivedTheme(Light, { { "color_page_bg", "#123123" } }) }));
    StyleManager::init();
    // The list of names is not freed of duplicates; only the lookup by name settles on the first.
    QCOMPARE(StyleManager::availableThemeNames().count(Light), 2);
    // Leaving Light and coming back makes StyleManager look the name up while both candidates
    // exist.
    StyleManager::instance()->updateThemeName(HighContrast);
    StyleManager::instance()->updateThemeName(Light);
    QCOMPARE(StyleManager::varValue("color_page_bg"), QStringLiteral("#FFFFFF"));
}

void TestStyleManager::missingVariableStaysInTheSheet()
{
    writeThemeFile(QStringLiteral("sparse.theme"), themeFile({ derivedTheme("Sparse", {}, { "color_page_bg" }) }));
    StyleManager::init();
    StyleManager::instance()->updateThemeName(QStringLiteral("Sparse"));
    QCOMPARE(StyleManager::varValue("color_page_bg"), QString());
    // With no value to put in, the placeholder stays as plain text, and the other variables are
    // still replaced.
    QVERIFY(installedSheet().contains(QLatin1String("color_page_bg")));
    QVERIFY(!installedSheet().contains(QLatin1String("color_page_text")));
}

// A missing size counts as 0 and scales to 0, so its placeholder becomes "0pt" instead of staying
// in the sheet as a missing variable does.
void TestStyleManager::themeWithoutFontSizesGivesZeroSizes()
{
    QJsonObject theme = derivedTheme("Sizeless", {});
    theme.remove(QStringLiteral("fontSizes"));
    writeThemeFile(QStringLiteral("sizeless.theme"), themeFile({ theme }));
    StyleManager::init();
    StyleManager::instance()->updateThemeName(QStringLiteral("Sizeless"));
    QCOMPARE(StyleManager::scaledFontSize("m"), 0);
    QVERIFY(installedSheet().contains(QLatin1String("font-size: 0pt;")));
}

void TestStyleManager::unthemedSheetHasNoPlaceholders()
{
    const QString sheet = StyleManager::unthemedStylesheet();
    QVERIFY(sheet.contains(QLatin1String("QPushButton")));
    // The sheet is handed out byte for byte as stored, with no replacement step.
    QCOMPARE(sheet.toUtf8(), readAll(QStringLiteral(":/unthemed.css")));
    QVERIFY(!sheet.contains(QLatin1String("var_fontsize")));
    QVERIFY(!sheet.contains(QLatin1String("color_")));
    QVERIFY(!sheet.contains(QLatin1String("theme:")));
    // init() removed the instance before this test, so a pointer that is still null shows that the
    // call above did not create one.
    QVERIFY(!StyleManager::m_instance); // needs no instance

    // The dialogs' icons come straight from the built-in resources.
    const QRegularExpression url(QStringLiteral("url\\((:/[^)]+)\\)"));
    auto match = url.globalMatch(sheet);
    int urls = 0;
    while (match.hasNext()) {
        const QString path = match.next().captured(1);
        // A null pixmap means that the file is missing or cannot be decoded, so this checks more
        // than existence.
        QVERIFY2(!QPixmap(path).isNull(), qPrintable(path));
        ++urls;
    }
    QVERIFY(urls >= 2);
}

void TestStyleManager::builtInImagesFitWhereTheyAreShown()
{
    // The log-in dialog's logo fills 274 by 60; the home page's welcome button is 48 square.
    QCOMPARE(QImage(QStringLiteral(":/images/quenmark_logo.png")).size(), QSize(274, 60));
    QVERIFY(QImage(QStringLiteral(":/images/quenmark_icon.png")).width() >= 48);
    // The SVG has to be rendered to be checked, which also needs Qt's SVG support at run time.
    QVERIFY(!QIcon(QStringLiteral(":/icons/quenmark_icon.svg")).pixmap(QSize(32, 32)).isNull());
}

void TestStyleManager::templateIconsAndVariablesFitTogether()
{
    // Reads the raw template rather than an installed sheet, so this test checks the resources
    // against each other without StyleManager.
    const QString sheet = QString::fromUtf8(readAll(QStringLiteral(":/appstyle.css")));
    const QJsonObject groups = QJsonDocument::fromJson(readAll(QStringLiteral(":/iconGroups.json"))).object();
    QSet<QString> cacheNames;
    for (auto group = groups.constBegin(); group != groups.constEnd(); ++group) {
        const QJsonObject entries = group.value().toObject();
        for (auto entry = entries.constBegin(); entry != entries.constEnd(); ++entry) {
            cacheNames.insert(entry.key());
            QVERIFY2(QFile::exists(entry.value().toString()), qPrintable(entry.value().toString()));
        }
    }
    QCOMPARE(groups.size(), 9);
    // The set holds each name once, while the icon test counts 64 group entries one by one.
    // Together they show that no cached file belongs to two groups, which would leave its colour
    // undecided.
    QCOMPARE(cacheNames.size(), 64);

    const QRegularExpression themeUrl(QStringLiteral("theme:([A-Za-z0-9_.-]+)"));
    auto match = themeUrl.globalMatch(sheet);
    while (match.hasNext()) {
        const QString name = match.next().captured(1);
        // Checked in one direction only: a cached icon that the template does not name is allowed.
        QVERIFY2(cacheNames.contains(name), qPrintable(name));
    }

    for (const QString& theme : { Light, Dark, HighContrast }) {
        const QStringList names = builtInTheme(theme).value(QStringLiteral("vars")).toObject().keys();
        // A group's key doubles as the name of its colour variable, so each theme has to define it
        // or the group's icons would have no colour.
        for (const QString& group : groups.keys())
            QVERIFY2(names.contains(group), qPrintable(group));
        // Names are replaced in ordinal order: one name inside another must come after it,
        // and none may begin another.
        for (const QString& a : names) {
            for (const QString& b : names) {
                if (a == b || !b.contains(a))
                    continue;
                // A name that begins another sorts before it: "ab" would be replaced inside "abc"
                // and leave a stray "c". The next check would fail too, but this message names the
                // cause.
                QVERIFY2(!b.startsWith(a), qPrintable(a + " begins " + b));
                // Here a sits further inside b. With "font" and "big_font", the longer name sorts
                // first and is gone before "font" is replaced, so the order does no harm.
                QVERIFY2(b < a, qPrintable(a + " would rewrite " + b));
            }
        }
    }
    QCOMPARE(QJsonDocument::fromJson(readAll(QStringLiteral(":/iconAliases.json"))).isObject(), true);
}

void TestStyleManager::builtInFontsCanBeRegistered()
{
    const QStringList fonts { "MaterialIcons-Regular",    "OpenSans-Bold",
                              "OpenSans-BoldItalic",      "OpenSans-ExtraBold",
                              "OpenSans-ExtraBoldItalic", "OpenSans-Italic",
                              "OpenSans-Light",           "OpenSans-LightItalic",
                              "OpenSans-Regular",         "OpenSans-Semibold",
                              "OpenSans-SemiboldItalic",  "SourceCodePro-Black",
                              "SourceCodePro-Bold",       "SourceCodePro-ExtraLight",
                              "SourceCodePro-Light",      "SourceCodePro-Medium",
                              "SourceCodePro-Regular",    "SourceCodePro-Semibold" };
    // Several font files share one family name, so the names are gathered over all files and
    // checked once at the end.
    QSet<QString> families;
    for (const QString& font : fonts) {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/%1.ttf").arg(font));
        // addApplicationFont() returns -1 when a file is missing or is not a usable font.
        QVERIFY2(id >= 0, qPrintable(font));
        const QStringList registered = QFontDatabase::applicationFontFamilies(id);
        families.unite(QSet<QString>(registered.cbegin(), registered.cend()));
    }
    QVERIFY(families.contains(QStringLiteral("Open Sans")));
    QVERIFY(families.contains(QStringLiteral("Source Code Pro")));
    QVERIFY(families.contains(QStringLiteral("Material Icons")));
}

// The test class is declared in a .cpp file, so its moc code has to be included after it, at the
// end.
VU_TEST_MAIN(TestStyleManager)
#include "tst_stylemanager.moc"
