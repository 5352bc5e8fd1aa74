/*
 * Keeps the screen-wide properties of a form exactly as they are set. The break text stays text
 * and is parsed anew on each relativeBreaks call, so there is no second copy to keep in step. The
 * container of shown fields is looked up by object name and made on first need.
 */
#include "classic/VuScreen.h"

#include <QVector>

namespace {
const QString VisibleWidgetsName = QStringLiteral("visible_widgets");
}

VuScreen::VuScreen(QWidget* parent)
    : QWidget(parent)
{
}

VuScreen::~VuScreen() = default;

void VuScreen::setBreaks(const QString& breaks)
{
    m_breaks = breaks;
}

QList<int> VuScreen::relativeBreaks() const
{
    QList<int> rows;
    const QVector<QStringRef> parts = m_breaks.splitRef(QLatin1Char(','), Qt::SkipEmptyParts);
    // For example "10,,x,25" gives 10, 0, 25, in the order of the text: nothing is sorted or
    // merged.
    for (const QStringRef& part : parts)
        rows.append(part.toInt(nullptr, 10));
    return rows;
}

void VuScreen::setPropHelpUrl(const QString& url)
{
    m_propHelpUrl = url;
}

void VuScreen::setPropInstructions(const QString& instructions)
{
    m_propInstructions = instructions;
}

void VuScreen::setPropTables(const QStringList& tables)
{
    m_propTables = tables;
}

void VuScreen::setExtents(const QRect& extents)
{
    m_extents = extents;
}

void VuScreen::setScreenId(int screenId)
{
    m_screenId = screenId;
}

QWidget* VuScreen::getVisibleFieldsContainer()
{
    if (QWidget* found = findChild<QWidget*>(VisibleWidgetsName, Qt::FindChildrenRecursively))
        return found;
    auto* container = new QWidget(this);
    // Without this name the next call would not find the container and would make another.
    container->setObjectName(VisibleWidgetsName);
    return container;
}
