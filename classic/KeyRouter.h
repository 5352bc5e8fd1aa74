#pragma once

class ClassicApplicationWidget;
class FormPageState;
class QKeyEvent;
class QKeySequence;
class QObject;

// Routes the key presses of a form page by its keyboard mode: to the ring menu only, to
// the server one character at a time, or field by field with special keys going to the
// ring menu or the server. Also the detach combination.
class KeyRouter
{
public:
    KeyRouter(ClassicApplicationWidget* page, FormPageState& state);

    // True when the key was consumed.
    bool processKeyPress(QObject* object, QKeyEvent* event);
    // A key press that reached the page itself; true when it was handled.
    bool pageKeyPress(QKeyEvent* event);

    // Control+Shift+D: detaches or re-attaches a page that is not a solo application's.
    static const QKeySequence& detachSequence();

private:
    ClassicApplicationWidget* m_page;
    FormPageState& m_state;
};
