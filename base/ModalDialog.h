#pragma once

#include <QObject>
#include <QPointer>

#include <utility>

// The one way the client asks a modal question (a box or dialog run with exec()) whose
// owner a nested event loop may delete: a page whose channel closes, a browser whose menu
// connection drops, a window closed while it asks. The dialog is made on the heap, never on
// the stack: as a child of its owner it may be deleted with the owner while it waits, and
// a stack object would then be deleted twice. It is deleted when this holder goes, unless
// it has gone already. After exec(), ownerAlive() says whether anything of the owner may
// be used again; a function that hides such a question from its caller says so in what it
// returns.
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
