/*
 * Holds what a form page must remember while screens cover one another: the current field, one
 * overlay mode, a stack of saved screens, and the help address and title. pushScreen saves a
 * screen, setAside then adds widgets to that top entry, and dropTopScreen removes it. Parentless
 * widgets still listed in the stack are deleted by dropSavedScreens, which the destructor also
 * runs.
 */
#include "classic/FormPageState.h"

#include "classic/RingMenuWidget.h"
#include "classic/VuFieldWidget.h"
#include "ui_ClassicApplicationWidget.h"

#include <QWidget>

#include <utility>

FormPageState::FormPageState(Ui::ClassicApplicationWidget* form, QStackedLayout* overlayLayout)
    : m_form(form)
    , m_overlayLayout(overlayLayout)
{
}

FormPageState::~FormPageState()
{
    dropSavedScreens();
}

void FormPageState::dropSavedScreens()
{
    // Taken first: deleting a widget may run code that looks at the saved screens.
    const QVector<ScreenState> dropped = std::exchange(m_savedScreens, {});
    // A widget with a parent is skipped, since Qt has the parent delete it.
    for (const ScreenState& state : dropped) {
        for (const ScreenState::Placement& placement : state.coveredWidgets) {
            if (placement.widget && !placement.widget->parent())
                delete placement.widget.data();
        }
    }
}

void FormPageState::setCurrentField(VuFieldWidget* field)
{
    m_currentField = field;
}

void FormPageState::clearCurrentField()
{
    m_currentField = nullptr;
}

void FormPageState::forgetWidget(QWidget* widget)
{
    // isAncestorOf is false for the widget itself, hence the separate equality test.
    if (m_currentField && widget && (m_currentField == widget || widget->isAncestorOf(m_currentField)))
        m_currentField = nullptr;
}

void FormPageState::focusCurrentOrMenu()
{
    if (m_currentField)
        m_currentField->setFocus();
    else
        m_form->ringMenu->setFocus(Qt::OtherFocusReason);
}

bool FormPageState::enterOverlay(int mode)
{
    // Overlays do not nest: while mode 2 is active, entering 3 returns false and 2 stays.
    if (m_overlayMode != 0 || mode == 0)
        return false;
    m_overlayMode = mode;
    return true;
}

bool FormPageState::leaveOverlay(int mode)
{
    if (mode == 0 || m_overlayMode != mode)
        return false;
    m_overlayMode = 0;
    return true;
}

void FormPageState::pushScreen(const ScreenState& state)
{
    m_savedScreens.append(state);
}

const ScreenState& FormPageState::topScreen() const
{
    // Static, so the returned reference outlives the call when the stack is empty.
    static const ScreenState none;
    return m_savedScreens.isEmpty() ? none : m_savedScreens.last();
}

void FormPageState::dropTopScreen()
{
    // Deletes no set-aside widget itself, unlike dropSavedScreens.
    if (!m_savedScreens.isEmpty())
        m_savedScreens.removeLast();
}

bool FormPageState::topScreenHolds(QWidget* widget) const
{
    return topScreen().holds(widget);
}

bool FormPageState::setAside(const ScreenState::Placement& placement)
{
    if (!topScreenHolds(placement.widget))
        return false;
    m_savedScreens.last().coveredWidgets.append(placement);
    return true;
}

void FormPageState::screenShown(int screenId, const QString& helpUrl, const QString& screenTitle)
{
    // An empty address leaves the previous one current, whereas an empty title replaces the old
    // one.
    if (!helpUrl.isEmpty()) {
        m_helpUrl = helpUrl;
        m_helpUrlByScreen.insert(screenId, helpUrl);
    }
    m_screenTitle = screenTitle;
    m_screenTitleByScreen.insert(screenId, screenTitle);
}

void FormPageState::restoreScreenTexts(const QString& helpUrl, const QString& screenTitle)
{
    // Here an empty address does overwrite, and the per-screen records stay untouched.
    m_helpUrl = helpUrl;
    m_screenTitle = screenTitle;
}
