/*
 * Turns the fuzzer's bytes into answers to dialogs. Construction registers answer() through
 * setDialogAnswer, and the application's event filter then has it called from the event loop once
 * a modal dialog shows; destruction brings back plain rejection. answer() tests for the special
 * kinds first and fills in fields only for what is left. Choices read from the harness's own
 * provider, so an extra dialog shifts what later reads get.
 */
#include "DialogScript.h"

#include "FuzzSupport.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QRadioButton>

namespace vufuzz {

namespace {

    constexpr int MaxAnswers = 40;

    // Held as Latin-1, where \xe9 is one letter, hence fromLatin1 at each use; as UTF-8 the last
    // name would be malformed.
    const char* const kTypedNames[] = { "copy.txt", "..", "a/b", "", ".hidden", "report.txt", "\xe9t\xe9.txt" };

    // Chooses what a user types: the name (empty for the folder itself) in the folder.
    // QFileDialog::selectFile leaves the name field alone while it has the focus, so a
    // second dialog of the same input would return the folder the dialog opened in; the
    // folder and the field are set directly instead.
    void choose(QFileDialog* files, const QString& folder, const QString& name)
    {
        files->setDirectory(folder);
        auto* field = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!field)
            fail("the file dialog has no name field");
        field->setText(name);
    }

} // namespace

DialogScript::DialogScript(FuzzedDataProvider& in)
    : m_in(in)
{
    setDialogAnswer([this](QDialog* dialog) { answer(dialog); });
}

DialogScript::~DialogScript()
{
    setDialogAnswer(DialogAnswer());
}

void DialogScript::answer(QDialog* dialog)
{
    ++m_answered;
    // The count has already gone up, so dialog 40 is still answered and dialog 41 is the first
    // refused.
    if (m_answered > MaxAnswers || m_in.remaining_bytes() == 0) {
        dialog->reject();
        return;
    }
    if (qobject_cast<QProgressDialog*>(dialog)) {
        if (m_in.ConsumeIntegralInRange(0, 3) == 0)
            dialog->reject();
        return;
    }
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        const QList<QAbstractButton*> buttons = box->buttons();
        // 0 closes the box, as its window's close button does.
        const int choice = m_in.ConsumeIntegralInRange(0, buttons.size());
        // With three buttons choice runs from 0 to 3, and 3 clicks buttons.at(2).
        if (choice == 0)
            box->reject();
        else
            buttons.at(choice - 1)->click();
        return;
    }
    if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
        // The bool is read even when no folder is set; without a folder, open dialogs are rejected
        // too, whatever m_files holds.
        if (!m_in.ConsumeBool() || m_folder.isEmpty()) {
            files->reject();
            return;
        }
        if (files->fileMode() == QFileDialog::Directory) {
            choose(files, m_folder, QString());
        } else if (files->acceptMode() == QFileDialog::AcceptSave) {
            const QString proposed = files->selectedFiles().value(0);
            const QString name = m_in.ConsumeBool() || proposed.isEmpty()
                ? QString::fromLatin1(kTypedNames[m_in.ConsumeIntegralInRange<size_t>(0, std::size(kTypedNames) - 1)])
                : QFileInfo(proposed).fileName();
            choose(files, m_folder, name);
        } else if (!m_files.isEmpty()) {
            files->selectFile(m_files.at(m_in.ConsumeIntegralInRange(0, m_files.size() - 1)));
        } else {
            files->reject();
            return;
        }
        // done() is protected in QFileDialog but public in QDialog, and the virtual call still
        // reaches the override. It skips accept()'s own checks, such as the question before
        // overwriting.
        static_cast<QDialog*>(files)->done(QDialog::Accepted);
        return;
    }
    const QList<QLineEdit*> edits = dialog->findChildren<QLineEdit*>();
    for (QLineEdit* edit : edits) {
        if (edit->isEnabled() && !edit->isReadOnly() && m_in.ConsumeBool())
            edit->setText(m_in.ConsumeBool() ? QString::fromLatin1(
                              kTypedNames[m_in.ConsumeIntegralInRange<size_t>(0, std::size(kTypedNames) - 1)])
                                             : QString::fromStdString(m_in.ConsumeRandomLengthString(16)));
    }
    const QList<QRadioButton*> radios = dialog->findChildren<QRadioButton*>();
    // An empty list would give the range 0 to -1, on which the provider aborts.
    if (!radios.isEmpty())
        radios.at(m_in.ConsumeIntegralInRange(0, radios.size() - 1))->setChecked(true);
    if (m_in.ConsumeBool())
        dialog->accept();
    else
        dialog->reject();
}

} // namespace vufuzz
