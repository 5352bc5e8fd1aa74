/*
 * Supplies the class name and widget factory that a form loader asks a custom-widget plugin for;
 * the hint texts and the icon stay empty.
 */
#include "ProbeWidgetPlugin.h"

#include <QIcon>
#include <QVariant>
#include <QWidget>

ProbeWidgetPlugin::ProbeWidgetPlugin(QObject* parent)
    : QObject(parent)
{
}

QString ProbeWidgetPlugin::name() const
{
    return QStringLiteral("ProbeWidget");
}

QString ProbeWidgetPlugin::group() const
{
    return QStringLiteral("Probe");
}

QString ProbeWidgetPlugin::toolTip() const
{
    return QString();
}

QString ProbeWidgetPlugin::whatsThis() const
{
    return QString();
}

QString ProbeWidgetPlugin::includeFile() const
{
    return QStringLiteral("ProbeWidget.h");
}

QIcon ProbeWidgetPlugin::icon() const
{
    return QIcon();
}

bool ProbeWidgetPlugin::isContainer() const
{
    return false;
}

QWidget* ProbeWidgetPlugin::createWidget(QWidget* parent)
{
    auto* widget = new QWidget(parent);
    // The result is a plain QWidget, so this dynamic property is what tells it from a QWidget made
    // elsewhere.
    widget->setProperty("createdByProbePlugin", true);
    return widget;
}
