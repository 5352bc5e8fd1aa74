#pragma once

#include <QPointer>

class QObject;

// Keeps an object alive while code that uses it is on the call stack, for every owner of a
// socket, a network reply or a transceiver.
//
// Contract:
// - Every slot connected to a signal of a guarded object, and every function that may run
//   a nested event loop (a modal box, a progress dialog) while it uses the object, holds a
//   Frame on the object for its whole body.
// - The owner never deletes such an object itself: it calls release(). The object is taken
//   from its parent (an owner that dies meanwhile does not take it along) and deleted at
//   once when no frame holds it; otherwise when the outermost frame has ended, from the
//   event loop, since the object's own code still runs under that frame. A nested event
//   loop opened under a frame never deletes the object, unlike deleteLater().
// - Only for the GUI thread.
class LifetimeGuard
{
public:
    class Frame
    {
    public:
        explicit Frame(QObject* object);
        ~Frame();
        Frame(const Frame&) = delete;
        Frame& operator=(const Frame&) = delete;

    private:
        QPointer<QObject> m_object;
    };

    static void release(QObject* object);
    // Whether a frame on the stack holds the object.
    static bool isHeld(const QObject* object);

private:
    static void deleteWhenFree(QObject* object);
};
