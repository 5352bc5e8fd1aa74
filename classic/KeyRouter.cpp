/*
 * Decides where a key press on a form page goes and tells the caller whether it was consumed.
 * pageKeyPress tries the detach combination first and hands the rest to processKeyPress, which
 * chooses a path by the page's keyboard mode. Keys leave as signals of the page or as calls to the
 * ring menu of the form reached through the shared FormPageState.
 */
#include "classic/KeyRouter.h"

#include "base/KeyNames.h"
#include "classic/ClassicApplicationWidget.h"
#include "classic/FormPageState.h"
#include "classic/KeyMapper.h"
#include "classic/RingMenuWidget.h"
#include "classic/VuFieldWidget.h"
#include "ui_ClassicApplicationWidget.h"

#include <QDebug>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>

namespace {

constexpr int kFirstCharacter = 32;
constexpr int kLastCharacter = 126;

} // namespace

KeyRouter::KeyRouter(ClassicApplicationWidget* page, FormPageState& state)
    : m_page(page)
    , m_state(state)
{
}

const QKeySequence& KeyRouter::detachSequence()
{
    static const QKeySequence sequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D);
    return sequence;
}

bool KeyRouter::pageKeyPress(QKeyEvent* event)
{
    qDebug() << "ClassicApplicationWidget::keyPressEvent() -" << event->key() << "mods:" << event->modifiers();
    if (!m_page->isSoloApp() && KeyNames::sequenceOf(event) == detachSequence()) {
        emit m_page->detachClicked();
        return true;
    }
    return processKeyPress(m_page, event);
}

bool KeyRouter::processKeyPress(QObject* object, QKeyEvent* event)
{
    qDebug() << "**** ClassicApplicationWidget::processKeyPress() - obj:"
             << (object ? object->objectName() : m_page->objectName()) << " key:" << event->key();
    RingMenuWidget* ringMenu = m_state.form()->ringMenu;
    const QKeySequence sequence = KeyNames::sequenceOf(event);

    switch (m_page->keyboardMode()) {
    case ClassicApplicationWidget::RingMenuMode:
        return ringMenu->processKey(sequence);
    case ClassicApplicationWidget::CharacterMode: {
        int character = event->key();
        // Qt's key codes from 32 to 126 equal the ASCII characters, so the A key gives 65 with or
        // without Shift. Other keys, such as the arrows, need a logical key or come back
        // unconsumed.
        if (character < kFirstCharacter || character > kLastCharacter)
            character = KeyMapper::keyToVuSpecial(event, true);
        if (character == 0)
            return false;
        emit m_page->charModeKeyPressed(character);
        return true;
    }
    case ClassicApplicationWidget::FieldMode: {
        // Held by QPointer because handling a key in the ring menu may run code that deletes the
        // field; the pointer then turns null instead of dangling.
        QPointer<VuFieldWidget> field = m_state.currentField();
        // Without a current field the ring menu is offered the key before any translation. With
        // one, it is offered only keys that have a logical code, so ordinary typing returns false
        // below.
        if (!field && ringMenu->processKey(sequence))
            return true;
        const int key = KeyMapper::keyToVuSpecial(event, false);
        if (key == 0)
            return false;
        if (!ringMenu->processKey(sequence))
            emit m_page->keyPressed(field, static_cast<Pb::Key>(key));
        return true;
    }
    }
    return false;
}
