#include "DialogScript.h"

#include "FuzzSupport.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QRadioButton>

namespace vufuzz {

namespace {

    constexpr int MaxAnswers = 40;

    const char* const kTypedNames[] = { "copy.txt", "..", "a/b", "", ".hidden", "report.txt", "\xe9t\xe9.txt" };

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
        if (choice == 0)
            box->reject();
        else
            buttons.at(choice - 1)->click();
        return;
    }
    if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
        if (!m_in.ConsumeBool() || m_folder.isEmpty()) {
            files->reject();
            return;
        }
        if (files->fileMode() == QFileDialog::Directory) {
            files->selectFile(m_folder);
        } else if (files->acceptMode() == QFileDialog::AcceptSave) {
            const QString proposed = files->selectedFiles().value(0);
            const QString name = m_in.ConsumeBool() || proposed.isEmpty()
                ? QString::fromLatin1(kTypedNames[m_in.ConsumeIntegralInRange<size_t>(0, std::size(kTypedNames) - 1)])
                : QFileInfo(proposed).fileName();
            files->selectFile(QDir(m_folder).filePath(name));
        } else if (!m_files.isEmpty()) {
            files->selectFile(m_files.at(m_in.ConsumeIntegralInRange(0, m_files.size() - 1)));
        } else {
            files->reject();
            return;
        }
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
    if (!radios.isEmpty())
        radios.at(m_in.ConsumeIntegralInRange(0, radios.size() - 1))->setChecked(true);
    if (m_in.ConsumeBool())
        dialog->accept();
    else
        dialog->reject();
}

} // namespace vufuzz
