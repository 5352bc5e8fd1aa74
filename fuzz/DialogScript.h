#pragma once

#include <QString>
#include <QStringList>

#include <fuzzer/FuzzedDataProvider.h>

class QDialog;

namespace vufuzz {

// Answers the dialogs of one input as the fuzzer's bytes choose, while it lives: a box by
// one of its buttons or by closing it, a folder dialog with the folder given, a save
// dialog with a name in it, an open dialog with one of the files given, and any other
// dialog by filling its line edits and choosing among its radio buttons, then accepting
// or rejecting it. A progress dialog is left to run, or cancelled. Once the bytes run
// out, or after a few dozen dialogs, every dialog is rejected, so that no question asked
// again and again (Retry) keeps an input going.
class DialogScript
{
public:
    explicit DialogScript(FuzzedDataProvider& in);
    ~DialogScript();
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    void setFolder(const QString& folder) { m_folder = folder; }
    void setFilesToOpen(const QStringList& files) { m_files = files; }
    int answered() const { return m_answered; }

private:
    void answer(QDialog* dialog);

    FuzzedDataProvider& m_in;
    QString m_folder;
    QStringList m_files;
    int m_answered = 0;
};

} // namespace vufuzz
