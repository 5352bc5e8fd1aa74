#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>

class QWidget;

namespace vutest {

// Answers the next modal box or dialog from the event loop: as soon as
// QApplication::activeModalWidget() is a widget other than the ones already answered,
// it presses the button whose text (with '&' removed) or object name is given, or runs
// a custom action on the widget. Use it before the code that opens the modal, then
// QTRY_VERIFY(answerer.answered()). It stops looking after timeoutMs: by default a minute,
// since on a busy machine the work before the modal (a large message, a transfer) may take
// many times what it takes on an idle one.
class ModalAnswerer : public QObject
{
    Q_OBJECT
public:
    using Action = std::function<void(QWidget* modal)>;

    explicit ModalAnswerer(const QString& buttonTextOrName, int timeoutMs = 60000, QObject* parent = nullptr);
    explicit ModalAnswerer(Action action, int timeoutMs = 60000, QObject* parent = nullptr);

    bool answered() const { return m_answered; }
    // The text of the modal's label when it was a QMessageBox, else its window title.
    QString seenText() const { return m_seenText; }
    QString seenTitle() const { return m_seenTitle; }
    QString seenClass() const { return m_seenClass; }
    bool timedOut() const { return m_timedOut; }
    // Leaves progress dialogs alone: a batch's progress dialog is window-modal too, and
    // shows itself when the batch takes long (a loaded machine), but it is not a question.
    void ignoreProgressDialogs() { m_ignoreProgress = true; }

    // Finds a button (QAbstractButton) in w by text (without '&') or object name and clicks it.
    static bool pressButton(QWidget* w, const QString& buttonTextOrName);
    // How many windows of that title are shown, answered by no one.
    static int countShown(const QString& windowTitle);

private:
    void poll();
    void start(int timeoutMs);

    Action m_action;
    QTimer m_poll;
    QTimer m_deadline;
    bool m_answered = false;
    bool m_timedOut = false;
    bool m_ignoreProgress = false;
    QString m_seenText;
    QString m_seenTitle;
    QString m_seenClass;
};

} // namespace vutest
