/*
 * Shows a message and turns a key press into one number, sent by keyPressed(). It does not close
 * itself: PageOverlays answers that signal by removing it.
 */
#include "classic/OverlayPause.h"

#include "base/ServerText.h"
#include "classic/KeyMapper.h"
#include "classic/OverlayBoxFit.h"
#include "ui_OverlayPause.h"

#include <QDebug>
#include <QKeyEvent>

OverlayPause::OverlayPause(const QString& message, QWidget* parent)
    : AbstractDraggableOverlay(parent)
    , m_form(new Ui::OverlayPause)
{
    m_form->setupUi(this);
    ServerText::setPlain(m_form->messageLabel, message);
    setWidget(m_form->pauseBox);
    boxFit()->addParagraph(m_form->messageLabel);
    fitBox();
}

OverlayPause::~OverlayPause() = default;

void OverlayPause::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    const int key = event->key();
    qDebug() << "OverlayPause::keyPressEvent() -" << key;
    // Qt key codes in this range equal ASCII, so the A key gives 65 with or without Shift.
    if (key >= 32 && key <= 126) {
        emit keyPressed(key);
        return;
    }
    const int special = KeyMapper::keyToVuSpecial(event, true);
    if (special != 0)
        emit keyPressed(special);
}
