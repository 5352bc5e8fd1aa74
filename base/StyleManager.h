#pragma once

#include <QDir>
#include <QJsonArray>
#include <QObject>
#include <QScopedPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The look of the whole client: the available themes (built in and from ".theme" files),
// the current theme's variables and font sizes, and the user's font scale. Builds the
// application style sheet from its template, regenerates the themed icons the sheet
// refers to ("theme:" URLs) and announces every change with themeChanged().
class StyleManager : public QObject
{
    Q_OBJECT
public:
    // Created on first use; the start-up controller deletes it and resets the pointer.
    static StyleManager* m_instance;

    ~StyleManager() override;

    static StyleManager* instance();

    // Start-up theming: the stored font scale and the theme of that name (the user's choice,
    // which the settings keep; the first theme when empty or not found), then applyStyle().
    static void init(const QString& themeName = QString());
    // Rebuilds and installs the style sheet and the icon cache, then emits themeChanged().
    static void applyStyle();
    static void updateFontScale(int scale);

    // Every theme object of every theme file, read afresh on each call.
    static QJsonArray loadAllThemes();
    static QStringList availableThemeNames();
    static QString currentThemeName();
    static QString varValue(const QString& name);
    static int scaledFontSize(const QString& sizeKey);
    static int scaleIt(int size, int scale);
    static int currentFontScale();
    static QString unthemedStylesheet();

    // The folder that holds the recoloured icons of the current theme (the "theme:" URLs),
    // one of the icon cache's folders.
    static QString iconCacheDirectory();

signals:
    void themeChanged();

public slots:
    // The user chose another theme; the settings manager hands each choice down here.
    void updateThemeName(const QString& themeName);

private:
    StyleManager();
    // The first theme object of the list whose name is exactly themeName; an empty map
    // when there is none. Elements that are not objects are skipped with a warning.
    static QVariantMap findTheme(const QJsonArray& themes, const QString& themeName, bool* found);
    void apply();

    int m_fontScale = 100;
    QVariantMap m_fontSizes;
    QVariantMap m_theme;
    // The icon cache, with a folder of icons for each set of icon colours.
    QScopedPointer<QDir> m_iconDir;
    QString m_themeIconFolder;
};
