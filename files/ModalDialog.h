#pragma once

#include <QObject>
#include <QPointer>

#include <utility>

// One modal question asked by an object that a nested event loop may delete (the file
// browser goes when the menu connection drops). The dialog is made on the heap, never on
// the stack: as a child of its owner it may be deleted with the owner while it waits, and
// a stack object would then be deleted twice. It is deleted when this holder goes, unless
// it has gone already.
template<class Dialog> class ModalDialog
{
public:
    template<class... Args>
    explicit ModalDialog(QObject* owner, Args&&... args)
        : m_owner(owner)
        , m_dialog(new Dialog(std::forward<Args>(args)...))
    {
    }
    ~ModalDialog() { delete m_dialog.data(); }
    ModalDialog(const ModalDialog&) = delete;
    ModalDialog& operator=(const ModalDialog&) = delete;

    Dialog* operator->() const { return m_dialog.data(); }
    Dialog* get() const { return m_dialog.data(); }

    // Runs the dialog and returns its result. Afterwards the owner must be checked with
    // ownerAlive() before anything of it is used again.
    int exec()
    {
        const int result = m_dialog->exec();
        return m_dialog ? result : 0;
    }
    // True when both the owner and the dialog outlived the nested event loop.
    bool ownerAlive() const { return m_owner && m_dialog; }

private:
    QPointer<QObject> m_owner;
    QPointer<Dialog> m_dialog;
};
