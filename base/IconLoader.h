#pragma once

#include <QIcon>
#include <QJsonObject>
#include <QString>

// Icons that follow the current theme: an SVG icon is drawn in the theme's tool-bar icon
// colour for the normal mode and in its focus colour for the active mode. Short aliases
// resolve through the built-in alias table.
class IconLoader
{
public:
    static IconLoader* instance();

    static QIcon loadIcon(const QString& path);
    static QIcon byAlias(const QString& alias);

private:
    IconLoader();

    QJsonObject m_aliases;
};
