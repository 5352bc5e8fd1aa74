#include "connection/LifetimeGuard.h"

#include <QHash>
#include <QObject>

namespace {

struct Entry
{
    int frames = 0;
    bool released = false;
};

// Only objects that are held or released have an entry; it goes with the object.
QHash<const QObject*, Entry>& registry()
{
    static QHash<const QObject*, Entry> entries;
    return entries;
}

Entry& entryOf(QObject* object)
{
    QHash<const QObject*, Entry>& entries = registry();
    auto it = entries.find(object);
    if (it == entries.end()) {
        it = entries.insert(object, Entry());
        QObject::connect(object, &QObject::destroyed, [object] { registry().remove(object); });
    }
    return it.value();
}

} // namespace

LifetimeGuard::Frame::Frame(QObject* object)
    : m_object(object)
{
    if (object)
        ++entryOf(object).frames;
}

LifetimeGuard::Frame::~Frame()
{
    QObject* object = m_object;
    if (!object)
        return;
    auto it = registry().find(object);
    if (it == registry().end())
        return;
    if (--it->frames == 0 && it->released)
        deleteWhenFree(object);
}

void LifetimeGuard::release(QObject* object)
{
    if (!object)
        return;
    object->setParent(nullptr);
    Entry& entry = entryOf(object);
    entry.released = true;
    if (entry.frames > 0)
        return;
    registry().remove(object);
    delete object;
}

bool LifetimeGuard::isHeld(const QObject* object)
{
    const auto it = registry().constFind(object);
    return it != registry().constEnd() && it->frames > 0;
}

void LifetimeGuard::deleteWhenFree(QObject* object)
{
    // The outermost frame has ended, but the code that emitted the signal it handled is
    // still running: the deletion waits for the event loop. A frame opened meanwhile
    // postpones it to its own end.
    QMetaObject::invokeMethod(
        object,
        [object] {
            const auto it = registry().find(object);
            if (it == registry().end() || it->frames > 0)
                return;
            registry().erase(it);
            delete object;
        },
        Qt::QueuedConnection);
}
