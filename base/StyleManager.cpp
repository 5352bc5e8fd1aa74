/*
 * Turns the chosen theme into what the client shows: a style sheet built from a template, a folder
 * of recoloured icons and the colour of disabled icons. Themes come from the built-in list and
 * from theme files; init() and updateThemeName() pick one by name and keep it in m_theme. Each
 * change of theme or font scale ends in apply(), which rebuilds everything from m_theme and
 * m_fontScale. The getters read that same state through instance(), so init() has to run before
 * they can tell anything of a theme.
 */
#include "base/StyleManager.h"

#include "base/IconCache.h"
#include "base/SettingsKeys.h"
#include "base/ThemeStyle.h"
#include "resources/VuResources.h"

#include <QApplication>
#include <QColor>
#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmapCache>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QStyleFactory>

StyleManager* StyleManager::m_instance = nullptr;

namespace {

// The application's style, which draws the disabled icons in the theme's colour. The
// application owns it; the pointer clears itself should the application take another.
QPointer<ThemeStyle> s_themeStyle;

ThemeStyle* installThemeStyle(QApplication* application)
{
    if (s_themeStyle)
        return s_themeStyle;
    // Built on the application's style (the client's "fusion"); the wrapper of an installed
    // style sheet has no name, and fusion stands in.
    QStyle* base = QStyleFactory::create(QApplication::style()->objectName());
    if (!base)
        base = QStyleFactory::create(QStringLiteral("fusion"));
    s_themeStyle = new ThemeStyle(base);
    // The proxy owns its base and the application takes over the proxy, so nothing here deletes
    // either; later calls return the same object from the check above.
    application->setStyle(s_themeStyle);
    return s_themeStyle;
}

} // namespace

StyleManager::StyleManager()
{
    vuInitResources();

    m_iconDir.reset(new QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
                             + QStringLiteral("/iconcache")));
    qInfo() << "Icon Directory:" << m_iconDir->absolutePath();
    // mkpath(".") creates the folder itself with its missing parents. qFatal() ends the program,
    // so the other methods take it that the folder exists.
    if (!m_iconDir->exists() && !m_iconDir->mkpath(QStringLiteral(".")))
        qFatal("Unble to create icon storage.");
}

StyleManager::~StyleManager()
{
    if (m_instance == this)
        m_instance = nullptr;
}

StyleManager* StyleManager::instance()
{
    if (!m_instance)
        m_instance = new StyleManager();
    return m_instance;
}

QString StyleManager::iconCacheDirectory()
{
    return instance()->m_themeIconFolder;
}

void StyleManager::init(const QString& themeName)
{
    StyleManager* self = instance();
    self->m_theme.clear();
    {
        // The scale has to be read before apply() below, which multiplies the font sizes by it;
        // 100 leaves them as the theme gives them.
        QSettings settings;
        settings.beginGroup(SettingsKeys::SettingsGroup);
        self->m_fontScale = settings.value(SettingsKeys::FontScale, 100).toInt();
    }

    const QJsonArray themes = loadAllThemes();
    // The fallback is the head of the list, which is a built-in theme whenever themes.json yields
    // one. With no themes at all m_theme is empty and apply() still runs, leaving the sheet's
    // colour variables unreplaced.
    const QVariantMap first = themes.isEmpty() ? QVariantMap() : themes.first().toObject().toVariantMap();

    if (themeName.isEmpty()) {
        self->m_theme = first;
    } else {
        bool found = false;
        self->m_theme = findTheme(themes, themeName, &found);
        if (!found) {
            qWarning() << "Theme" << themeName << "not found. loading default.";
            self->m_theme = first;
        }
    }
    self->apply();
}

void StyleManager::updateThemeName(const QString& themeName)
{
    // An unknown name leaves m_theme as it was, but the sheet and icons are still rebuilt and
    // themeChanged() still goes out.
    bool found = false;
    const QVariantMap theme = findTheme(loadAllThemes(), themeName, &found);
    if (found)
        m_theme = theme;
    apply();
}

QVariantMap StyleManager::findTheme(const QJsonArray& themes, const QString& themeName, bool* found)
{
    *found = false;
    for (const QJsonValue& element : themes) {
        if (!element.isObject()) {
            qWarning() << "invalid theme object found";
            continue;
        }
        const QJsonObject theme = element.toObject();
        // The first match wins, and the built-in themes come first, so a theme file cannot replace
        // a built-in theme by reusing its name. A theme without a name reads as an empty string.
        if (theme.value(QStringLiteral("name")).toString() == themeName) {
            *found = true;
            return theme.toVariantMap();
        }
    }
    return QVariantMap();
}

QJsonArray StyleManager::loadAllThemes()
{
    // The order of this list decides the order of the themes, and with it the default theme and
    // which of two equal names is found. Within one folder the order is unspecified, as the
    // entries are not sorted.
    QStringList files { QStringLiteral(":/themes.json") };
    const QStringList dataDirs = QStandardPaths::standardLocations(QStandardPaths::AppDataLocation);
    for (const QString& dirPath : dataDirs) {
        qDebug() << "Checking " << dirPath;
        const QDir dir(dirPath);
        const QStringList names
            = dir.entryList({ QStringLiteral("*.theme") }, QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
        for (const QString& name : names) {
            qDebug() << "  found:" << name;
            files.append(dir.filePath(name));
        }
    }

    QJsonArray themes;
    for (const QString& path : qAsConst(files)) {
        qInfo() << "Reading theme file:" << path;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning() << "could not load external theme" << path;
            continue;
        }
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
        if (!document.isArray()) {
            qWarning() << "external theme does not contain an array." << path;
            break;
        }
        const QJsonArray elements = document.array();
        for (const QJsonValue& element : elements) {
            qInfo() << "  Loading theme" << element.toObject().value(QStringLiteral("name")).toString();
            // Elements that are not objects are kept here; findTheme() and availableThemeNames()
            // skip them.
            themes.append(element);
        }
    }
    return themes;
}

QStringList StyleManager::availableThemeNames()
{
    QStringList names;
    const QJsonArray themes = loadAllThemes();
    for (const QJsonValue& element : themes) {
        if (!element.isObject()) {
            qWarning() << "invalid theme object found";
            continue;
        }
        names.append(element.toObject().value(QStringLiteral("name")).toString());
    }
    return names;
}

QString StyleManager::currentThemeName()
{
    return instance()->m_theme.value(QStringLiteral("name")).toString();
}

QString StyleManager::varValue(const QString& name)
{
    return instance()->m_theme.value(QStringLiteral("vars")).toMap().value(name).toString();
}

int StyleManager::scaledFontSize(const QString& sizeKey)
{
    StyleManager* self = instance();
    return scaleIt(self->m_fontSizes.value(sizeKey).toInt(), self->m_fontScale);
}

// Adding 50 before the division rounds positive sizes to the nearest point, halves upwards: 10 at
// 125 gives (1250 + 50) / 100 = 13, and 9 at 125 gives (1125 + 50) / 100 = 11.
int StyleManager::scaleIt(int size, int scale)
{
    // Wide arithmetic: the scale is not range-checked and must not overflow.
    return int((qint64(size) * scale + 50) / 100);
}

int StyleManager::currentFontScale()
{
    return instance()->m_fontScale;
}

void StyleManager::updateFontScale(int scale)
{
    StyleManager* self = instance();
    self->m_fontScale = scale;
    QSettings settings;
    settings.beginGroup(SettingsKeys::SettingsGroup);
    settings.setValue(SettingsKeys::FontScale, scale);
    settings.endGroup();
    self->apply();
}

QString StyleManager::unthemedStylesheet()
{
    // This method does not go through instance(), whose constructor makes the same call.
    vuInitResources();
    QFile file(QStringLiteral(":/unthemed.css"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("could not read unthemed stylesheet.");
    return QString::fromUtf8(file.readAll());
}

void StyleManager::applyStyle()
{
    instance()->apply();
}

void StyleManager::apply()
{
    QFile templateFile(QStringLiteral(":/appstyle.css"));
    if (!templateFile.open(QIODevice::ReadOnly))
        qFatal("Could not read stylesheet!");
    QString sheet = QString::fromUtf8(templateFile.readAll());

    // scaledFontSize() reads m_fontSizes, so it is refreshed before the loop. A size the theme
    // lacks counts as 0 and becomes "0pt".
    m_fontSizes = m_theme.value(QStringLiteral("fontSizes")).toMap();
    for (const char* key : { "xs", "s", "m", "l", "xl" }) {
        const QString sizeKey = QLatin1String(key);
        sheet.replace(QStringLiteral("var_fontsize_") + sizeKey,
                      QString::number(scaledFontSize(sizeKey)) + QStringLiteral("pt"));
    }

    // QVariantMap iterates in ordinal order of the names, the order the theme format relies on.
    const QVariantMap vars = m_theme.value(QStringLiteral("vars")).toMap();
    // Each pass runs over the whole sheet, so a value may itself contain a name that sorts later
    // and is replaced in its turn; a name that sorts earlier stays as text.
    for (auto it = vars.constBegin(); it != vars.constEnd(); ++it)
        sheet.replace(it.key(), it.value().toString());

    QFile groupsFile(QStringLiteral(":/iconGroups.json"));
    if (!groupsFile.open(QIODevice::ReadOnly))
        qFatal("could not load iconGroups.json");
    const QJsonDocument groupsDocument = QJsonDocument::fromJson(groupsFile.readAll());
    if (!groupsDocument.isObject())
        qFatal("iconGroups.json does not contain an object.");

    // Only the icons whose file, source or colour changed are written again, and only in
    // the folder of this theme's colours: another client of the user in another theme
    // keeps its own, and loads its icons as it needs them.
    const QString folder = IconCache::folderName(groupsDocument.object(), vars);
    if (!m_iconDir->exists(folder) && !m_iconDir->mkpath(folder))
        qFatal("Unable to create the theme's icon storage.");
    m_themeIconFolder = m_iconDir->absoluteFilePath(folder);
    IconCache(QDir(m_themeIconFolder)).update(groupsDocument.object(), vars);
    // Replaces the former search path, so "theme:" resolves to the new folder alone. This comes
    // before setStyleSheet(), since the sheet refers to its icons that way.
    QDir::setSearchPaths(QStringLiteral("theme"), { m_themeIconFolder });

    // Pixmaps loaded from files are cached under the file's path, size and modification
    // time in whole seconds; a rewrite of the same size within one second would otherwise
    // show the previous theme's icons.
    QPixmapCache::clear();
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        installThemeStyle(application)
            ->setDisabledIconColour(QColor(vars.value(QStringLiteral("icon_page_disabled")).toString()));
        application->setStyleSheet(sheet);
    }

    // Last, so that receivers find the new sheet, font sizes and icon folder in place.
    emit themeChanged();
}
