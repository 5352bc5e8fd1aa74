/*
 * Builds the modal warning boxes of a transfer batch and turns the button pressed into an Answer.
 * tooLarge, nameRefused and clash each put together a list of choices and hand it to ask, which
 * adds the buttons in list order and maps the clicked one back to its choice. notWritten asks
 * nothing: it shows one OK button and reports only whether the owner outlived the box. No state is
 * kept between calls.
 */
#include "files/TransferQuestions.h"

#include "base/MessageBoxTexts.h"
#include "base/ModalDialog.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

#include <limits>

namespace {

QString tr(const char* text)
{
    // Looked up under the context "FileBrowser", not this class's name: a translation filed under
    // another context is not found, and the English text shows.
    return QCoreApplication::translate("FileBrowser", text);
}

struct Choice
{
    QString text;
    QMessageBox::ButtonRole role;
    TransferQuestions::Answer answer;
};

// The first choice is the default button.
TransferQuestions::Answer ask(QObject* owner, QWidget* parent, const QString& text, const QString& informativeText,
                              const QList<Choice>& choices)
{
    ModalDialog<QMessageBox> box(owner, parent);
    box->setIcon(QMessageBox::Warning);
    MessageBoxTexts::set(box.get(), text, informativeText);
    QList<QPushButton*> buttons;
    for (const Choice& choice : choices)
        buttons.append(box->addButton(choice.text, choice.role));
    // choices must hold at least one entry, since first() needs one. The default is "Overwrite"
    // for a clash, else "Skip" when offered, else "Abort".
    box->setDefaultButton(buttons.first());
    box.exec();
    // exec() runs an event loop in which the owner can be deleted; OwnerGone then outranks
    // whatever button was pressed.
    if (!box.ownerAlive())
        return TransferQuestions::Answer::OwnerGone;
    // buttons and choices run in parallel, so one index serves both. A null or unlisted button
    // gives -1, which counts as Abort.
    const int index = buttons.indexOf(qobject_cast<QPushButton*>(box->clickedButton()));
    return index < 0 ? TransferQuestions::Answer::Abort : choices.at(index).answer;
}

QList<Choice> skipOrAbort(bool offerSkip)
{
    QList<Choice> choices;
    if (offerSkip)
        choices.append(Choice { tr("Skip"), QMessageBox::DestructiveRole, TransferQuestions::Answer::Skip });
    choices.append(Choice { tr("Abort"), QMessageBox::RejectRole, TransferQuestions::Answer::Abort });
    return choices;
}

} // namespace

TransferQuestions::Answer TransferQuestions::tooLarge(QObject* owner, QWidget* parent, const QString& title,
                                                      const QString& text, bool offerSkip)
{
    return ask(owner, parent, title, text, skipOrAbort(offerSkip));
}

TransferQuestions::Answer TransferQuestions::nameRefused(QObject* owner, const QString& text, const QString& why,
                                                         bool offerSkip)
{
    return ask(owner, nullptr, text, why, skipOrAbort(offerSkip));
}

TransferQuestions::Answer TransferQuestions::clash(QObject* owner, const QString& text, bool offerSkip)
{
    // These button texts are not translated.
    QList<Choice> choices { Choice { QStringLiteral("Overwrite"), QMessageBox::YesRole, Answer::Keep } };
    if (offerSkip)
        choices.append(Choice { QStringLiteral("Skip"), QMessageBox::NoRole, Answer::Skip });
    choices.append(Choice { QStringLiteral("Abort"), QMessageBox::RejectRole, Answer::Abort });
    return ask(owner, nullptr, tr("File Name Exists"), text, choices);
}

bool TransferQuestions::notWritten(QObject* owner, const QString& name, const QString& reason)
{
    ModalDialog<QMessageBox> box(owner, QMessageBox::Warning, tr("File Not Downloaded"), QString(), QMessageBox::Ok,
                                 nullptr);
    MessageBoxTexts::set(box.get(), tr("File '%1' is not written in the chosen folder.").arg(name), reason);
    box.exec();
    return box.ownerAlive();
}

int TransferQuestions::progressUnits(qint64 bytes, qint64 total)
{
    // The + 1 keeps the divisor from being zero and the result within int. For a total of
    // 5,000,000,000 the divisor is 2 + 1 = 3, so 2,500,000,000 bytes become 833,333,333 of a
    // maximum of 1,666,666,666. Value and maximum must be scaled with the same total.
    const qint64 divisor = total / std::numeric_limits<int>::max() + 1;
    return static_cast<int>(bytes / divisor);
}
