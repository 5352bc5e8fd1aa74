/*
 * Draws SVG icons in theme colours by rewriting the fill of their path elements before rendering.
 * byAlias finds a path in the table that the single instance read from the resources and hands it
 * to loadIcon. Colours are asked for at each load, so an icon already made keeps those it was
 * loaded with.
 */
#include "base/IconLoader.h"

#include "base/StyleManager.h"
#include "resources/VuResources.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNodeList>
#include <QFile>
#include <QJsonDocument>
#include <QPixmap>

namespace {

// Changes the caller's document in place: a second call overwrites the fills of the first, so one
// parsed document serves both colours.
QPixmap pixmapWithPathFill(QDomDocument& document, const QString& fill)
{
    const QDomNodeList paths = document.elementsByTagName(QStringLiteral("path"));
    for (int i = 0; i < paths.size(); ++i)
        paths.at(i).toElement().setAttribute(QStringLiteral("fill"), fill);
    QPixmap pixmap;
    pixmap.loadFromData(document.toByteArray(-1), "SVG");
    return pixmap;
}

} // namespace

IconLoader* IconLoader::instance()
{
    static IconLoader* const theInstance = new IconLoader();
    return theInstance;
}

IconLoader::IconLoader()
{
    // The resources must be registered before the ":/" path below can be opened.
    vuInitResources();
    QFile file(QStringLiteral(":/iconAliases.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("could not load iconAliases.json");
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        qFatal("iconAliases does not contain an object");
    m_aliases = document.object();
}

QIcon IconLoader::loadIcon(const QString& path)
{
    if (path.isEmpty())
        return QIcon();
    if (!path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive))
        return QIcon(path);

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QIcon();

    QDomDocument document;
    document.setContent(file.readAll());

    QIcon icon;
    icon.addPixmap(pixmapWithPathFill(document, StyleManager::varValue(QStringLiteral("icon_toolbar_default"))),
                   QIcon::Normal, QIcon::Off);
    icon.addPixmap(pixmapWithPathFill(document, StyleManager::varValue(QStringLiteral("icon_toolbar_focus"))),
                   QIcon::Active, QIcon::Off);
    return icon;
}

QIcon IconLoader::byAlias(const QString& alias)
{
    // Only lower-case table keys can match. Without an entry, "Save" becomes ":/vuIcons/save",
    // which lacks the .svg ending and so is loaded without recolouring.
    const QString key = alias.toLower();
    QString path = instance()->m_aliases.value(key).toString();
    if (path.isEmpty())
        path = QStringLiteral(":/vuIcons/%1").arg(key);
    return loadIcon(path);
}
