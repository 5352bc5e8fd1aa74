#include "app/BuiltInFonts.h"

#include "connection/LoginDialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QMetaObject>
#include <QWidget>

namespace {

// The log-in dialog itself, or a pop-up of one of its widgets (its host choice's list, a
// tool tip): these are drawn with the dialog's faces.
bool ofTheLogInDialog(QWidget* window)
{
    if (qobject_cast<LoginDialog*>(window))
        return true;
    if (window->windowType() != Qt::Popup && window->windowType() != Qt::ToolTip)
        return false;
    for (QWidget* owner = window->parentWidget(); owner; owner = owner->parentWidget()) {
        if (qobject_cast<LoginDialog*>(owner))
            return true;
    }
    return false;
}

} // namespace

const QStringList& BuiltInFonts::faces()
{
    static const QStringList all {
        QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"),    QStringLiteral(":/fonts/OpenSans-Bold.ttf"),
        QStringLiteral(":/fonts/OpenSans-BoldItalic.ttf"),      QStringLiteral(":/fonts/OpenSans-ExtraBold.ttf"),
        QStringLiteral(":/fonts/OpenSans-ExtraBoldItalic.ttf"), QStringLiteral(":/fonts/OpenSans-Italic.ttf"),
        QStringLiteral(":/fonts/OpenSans-Light.ttf"),           QStringLiteral(":/fonts/OpenSans-LightItalic.ttf"),
        QStringLiteral(":/fonts/OpenSans-Regular.ttf"),         QStringLiteral(":/fonts/OpenSans-Semibold.ttf"),
        QStringLiteral(":/fonts/OpenSans-SemiboldItalic.ttf"),  QStringLiteral(":/fonts/SourceCodePro-Black.ttf"),
        QStringLiteral(":/fonts/SourceCodePro-Bold.ttf"),       QStringLiteral(":/fonts/SourceCodePro-ExtraLight.ttf"),
        QStringLiteral(":/fonts/SourceCodePro-Light.ttf"),      QStringLiteral(":/fonts/SourceCodePro-Medium.ttf"),
        QStringLiteral(":/fonts/SourceCodePro-Regular.ttf"),    QStringLiteral(":/fonts/SourceCodePro-Semibold.ttf"),
    };
    return all;
}

const QStringList& BuiltInFonts::dialogFaces()
{
    // Open Sans for its text, Open Sans Semibold for its buttons, bold for the caps lock
    // warning, which may show from the start.
    static const QStringList dialog { QStringLiteral(":/fonts/OpenSans-Bold.ttf"),
                                      QStringLiteral(":/fonts/OpenSans-Regular.ttf"),
                                      QStringLiteral(":/fonts/OpenSans-Semibold.ttf") };
    return dialog;
}

BuiltInFonts::BuiltInFonts(QObject* parent)
    : QObject(parent)
{
}

BuiltInFonts::~BuiltInFonts()
{
    if (m_watching)
        qApp->removeEventFilter(this);
}

void BuiltInFonts::add(const QString& face)
{
    if (m_registered.contains(face))
        return;
    QFontDatabase::addApplicationFont(face);
    m_registered.append(face);
}

void BuiltInFonts::registerDialogFaces()
{
    for (const QString& face : dialogFaces())
        add(face);
    if (!m_watching && !allRegistered()) {
        qApp->installEventFilter(this);
        m_watching = true;
    }
}

void BuiltInFonts::registerTheRest()
{
    if (m_watching) {
        qApp->removeEventFilter(this);
        m_watching = false;
    }
    for (const QString& face : faces())
        add(face);
}

bool BuiltInFonts::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Paint && type != QEvent::Polish && type != QEvent::Show)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !widget->isWindow())
        return false;
    if (!ofTheLogInDialog(widget)) {
        // Another window: it is worked out with every face there, which is when it is
        // polished; a pop-up is polished to learn a style too, so it counts once it shows.
        const bool popUp = widget->windowType() == Qt::Popup || widget->windowType() == Qt::ToolTip;
        if (type == (popUp ? QEvent::Show : QEvent::Polish))
            registerTheRest();
        return false;
    }
    // The log-in dialog is painting for the first time: the rest follow once it is on the
    // screen.
    if (type == QEvent::Paint && qobject_cast<LoginDialog*>(widget) && !m_restQueued) {
        m_restQueued = true;
        QMetaObject::invokeMethod(this, &BuiltInFonts::registerTheRest, Qt::QueuedConnection);
    }
    return false;
}
