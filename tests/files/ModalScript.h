#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <functional>

// Answers a sequence of modal boxes and dialogs from the event loop, one step per modal,
// in order, and records what each looked like. A step sees the modal before it is
// answered; a progress dialog is left alone. A modal beyond the steps is recorded and closed without a button, so that
// an unexpected question fails the test's checks instead of waiting for ever.
class ModalScript : public QObject
{
public:
    using Step = std::function<void(QWidget* modal)>;

    struct Seen
    {
        QString className;
        QString text;
        QString informativeText;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // The texts of a message box's buttons by role: yes, destructive, no, reject, accept.
        QStringList buttons;
        QString defaultButton;
        bool hasParent = false;
    };

    explicit ModalScript(QList<Step> steps)
        : m_steps(std::move(steps))
    {
        connect(&m_poll, &QTimer::timeout, this, &ModalScript::poll);
        m_poll.start(5);
    }

    // Every step was used and no modal came beyond them.
    bool finished() const { return m_steps.isEmpty() && m_unexpected == 0; }
    const QList<Seen>& seen() const { return m_seen; }

    // Presses the button with this text (without '&').
    static Step press(const QString& text)
    {
        return [text](QWidget* modal) {
            if (!pressIfPresent(modal, text))
                qWarning("ModalScript: no button \"%s\"", qPrintable(text));
        };
    }
    // Presses the button with this text when the modal has one; returns whether it did.
    static bool pressIfPresent(QWidget* modal, const QString& text)
    {
        for (QAbstractButton* button : modal->findChildren<QAbstractButton*>()) {
            if (button->text().remove(QLatin1Char('&')) == text) {
                button->click();
                return true;
            }
        }
        return false;
    }
    // Closes the modal without a button, as the window's close button does.
    static Step close()
    {
        return [](QWidget* modal) {
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        };
    }
    // Picks a path (a file, files joined by nothing else, or a folder) in a file dialog.
    static Step choose(const QString& path)
    {
        return [path](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog) {
                qWarning("ModalScript: not a file dialog");
                return;
            }
            dialog->selectFile(path);
            static_cast<QDialog*>(dialog)->accept();
        };
    }
    static Step chooseMany(const QStringList& paths)
    {
        return [paths](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QStringList quoted;
            for (const QString& path : paths)
                quoted.append(QLatin1Char('"') + QFileInfo(path).fileName() + QLatin1Char('"'));
            dialog->setDirectory(QFileInfo(paths.first()).absolutePath());
            dialog->selectFile(quoted.join(QLatin1Char(' ')));
            static_cast<QDialog*>(dialog)->accept();
        };
    }

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        // A batch's progress dialog is window-modal too; it is not a question.
        if (!modal || !modal->isVisible() || (modal == m_last && m_lastVisible())
            || qobject_cast<QProgressDialog*>(modal))
            return;
        m_last = modal;
        Seen seen;
        seen.className = QString::fromLatin1(modal->metaObject()->className());
        seen.hasParent = modal->parentWidget() != nullptr;
        seen.text = modal->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            seen.text = box->text();
            seen.informativeText = box->informativeText();
            seen.icon = box->icon();
            // The box lists its buttons by role; the browser adds them in this role order.
            for (const QMessageBox::ButtonRole role :
                 { QMessageBox::YesRole, QMessageBox::DestructiveRole, QMessageBox::NoRole, QMessageBox::RejectRole,
                   QMessageBox::AcceptRole }) {
                for (QAbstractButton* button : box->buttons()) {
                    if (box->buttonRole(button) == role)
                        seen.buttons.append(button->text().remove(QLatin1Char('&')));
                }
            }
            if (box->defaultButton())
                seen.defaultButton = box->defaultButton()->text().remove(QLatin1Char('&'));
        }
        m_seen.append(seen);
        if (m_steps.isEmpty())
            ++m_unexpected;
        const Step step = m_steps.isEmpty() ? close() : m_steps.takeFirst();
        step(modal);
    }
    bool m_lastVisible() const { return m_last && m_last->isVisible(); }

    QList<Step> m_steps;
    QList<Seen> m_seen;
    QPointer<QWidget> m_last;
    int m_unexpected = 0;
    QTimer m_poll;
};
