#pragma once

#include <QObject>
#include <QStringList>

// The 18 font faces built into the client, registered with the font database in two steps:
// first the faces the log-in dialog is drawn with, then, once that dialog has painted for the
// first time, all the others. Every face is registered before any other window is polished
// (its sizes and fonts are worked out then), whatever opens it.
class BuiltInFonts : public QObject
{
    Q_OBJECT
public:
    // Every face, in the order the faces are listed for the client.
    static const QStringList& faces();
    // The faces of the log-in dialog: its text, its buttons' and its caps lock warning's.
    static const QStringList& dialogFaces();

    explicit BuiltInFonts(QObject* parent = nullptr);
    ~BuiltInFonts() override;

    // Registers the log-in dialog's faces and watches the windows for the moment the rest
    // are due.
    void registerDialogFaces();
    // Registers every face not registered yet and stops watching. Safe to call again.
    void registerTheRest();
    bool allRegistered() const { return m_registered.size() == faces().size(); }
    // The faces registered so far, in their order of registration.
    QStringList registered() const { return m_registered; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void add(const QString& face);

    QStringList m_registered;
    bool m_watching = false;
    bool m_restQueued = false;
};
