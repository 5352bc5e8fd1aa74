#pragma once

#include "base/TaskPageWidget.h"

#include <functional>

// A small task page for the task-bar tests: its title, button text and solo flag are
// given, and it can ask to be detached or report focus as a real page would.
class TestPage : public TaskPageWidget
{
public:
    explicit TestPage(const QString& acronym, bool solo = false, QWidget* parent = nullptr)
        : TaskPageWidget(parent)
        , m_acronym(acronym)
        , m_solo(solo)
    {
        setObjectName(acronym);
        setAttached(true);
    }

    QString title() const override { return QStringLiteral("Page ") + m_acronym; }
    QString acronym() const override
    {
        if (onAcronym)
            onAcronym();
        return m_acronym;
    }
    bool isSoloApp() const override { return m_solo; }

    void askToDetach() { emit detachClicked(); }
    void reportFocus() { emit focusReceived(); }
    void renameTo(const QString& title) { emit titleChanged(title); }

    // Runs when the task bar reads the button text, that is while it adds the page.
    std::function<void()> onAcronym;

private:
    QString m_acronym;
    bool m_solo;
};
