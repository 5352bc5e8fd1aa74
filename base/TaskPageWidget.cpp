/*
 * Keeps the attached flag of a task bar page and a size grip pinned to its bottom-right corner;
 * setAttached() swaps the grip for a new one and resizeEvent() moves it along.
 */
#include "base/TaskPageWidget.h"

#include "base/ChildTeardown.h"

#include <QResizeEvent>
#include <QSizeGrip>

namespace {
constexpr int gripSize = 16;
}

TaskPageWidget::TaskPageWidget(QWidget* parent)
    : QWidget(parent)
    , m_sizeGrip(new QSizeGrip(this))
{
    placeSizeGrip();
}

TaskPageWidget::~TaskPageWidget()
{
    // A page kind's own destructor has done this already; a plain page does it here.
    releaseChildren();
}

void TaskPageWidget::releaseChildren()
{
    ChildTeardown::release(this);
}

QString TaskPageWidget::title() const
{
    return QStringLiteral("Title");
}

bool TaskPageWidget::isAttached() const
{
    return m_attached;
}

QString TaskPageWidget::acronym() const
{
    return QStringLiteral("**");
}

bool TaskPageWidget::isSoloApp() const
{
    return false;
}

void TaskPageWidget::setAttached(bool attached)
{
    if (attached == m_attached)
        return;
    m_attached = attached;
    delete m_sizeGrip;
    m_sizeGrip = new QSizeGrip(this);
    placeSizeGrip();
    // A child added to a visible widget stays hidden until it is shown.
    m_sizeGrip->show();
    // Sent last, so receivers see the new flag and the new grip.
    emit attachedChanged(attached);
}

void TaskPageWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeSizeGrip();
}

void TaskPageWidget::placeSizeGrip()
{
    if (!m_sizeGrip)
        return;
    m_sizeGrip->setGeometry(width() - gripSize, height() - gripSize, gripSize, gripSize);
    // Keeps the grip above siblings that cover the same corner.
    m_sizeGrip->raise();
}
