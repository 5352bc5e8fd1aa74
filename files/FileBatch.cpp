/*
 * Packs the state of a multi-file job into a QVariantMap that goes out with each request and is
 * read back from its reply. start makes the dialog and the first state; after a reply, the caller
 * rebuilds the batch from the cookie, asks about a failure if there was one, and moves on or calls
 * finish. Changes live only in this object, so the next request must be sent with a cookie taken
 * after them.
 */
#include "files/FileBatch.h"

#include "base/MessageBoxTexts.h"
#include "base/ModalDialog.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>

namespace {

const QString KeyList = QStringLiteral("list");
const QString KeyCurrentIndex = QStringLiteral("currentIndex");
const QString KeyProgressDialog = QStringLiteral("progressDialog");

// Shown only when the batch looks like lasting longer.
constexpr int ProgressMinimumDuration = 2000;

} // namespace

FileBatch FileBatch::start(QWidget* owner, bool* cancelled, const QString& label, int maximum, const QStringList& list)
{
    auto* dialog = new QProgressDialog(label, QStringLiteral("Abort"), 0, maximum, owner);
    dialog->setMinimumDuration(ProgressMinimumDuration);
    dialog->setWindowModality(Qt::WindowModal);
    // Abort only raises the flag; the caller must look at it between files. With owner as the
    // context the lambda no longer runs once owner is gone, so the flag has to live as long as
    // owner.
    QObject::connect(dialog, &QProgressDialog::canceled, owner, [cancelled] { *cancelled = true; });
    *cancelled = false;
    // Setting the minimum starts the clock by which the dialog judges whether the work will
    // outlast its minimum duration.
    dialog->setValue(0);

    FileBatch batch { QVariant() };
    batch.m_values.insert(KeyList, list);
    batch.m_values.insert(KeyCurrentIndex, 0);
    batch.m_values.insert(KeyProgressDialog, QVariant::fromValue(QPointer<QProgressDialog>(dialog)));
    return batch;
}

FileBatch::FileBatch(const QVariant& cookie)
    : m_values(cookie.toMap())
{
}

QStringList FileBatch::list() const
{
    return m_values.value(KeyList).toStringList();
}

void FileBatch::setList(const QStringList& list)
{
    m_values.insert(KeyList, list);
}

int FileBatch::currentIndex() const
{
    return m_values.value(KeyCurrentIndex).toInt();
}

QString FileBatch::currentFile() const
{
    // An index outside the list gives an empty string, not a failed access.
    return list().value(currentIndex());
}

bool FileBatch::isLastFile() const
{
    // With three files index 2 is the last (3 >= 3). An empty list counts as being at its end too.
    return currentIndex() + 1 >= list().size();
}

QProgressDialog* FileBatch::progressDialog() const
{
    return m_values.value(KeyProgressDialog).value<QPointer<QProgressDialog>>().data();
}

void FileBatch::setProgress(int value)
{
    if (QProgressDialog* dialog = progressDialog())
        dialog->setValue(value);
}

void FileBatch::moveToNext()
{
    m_values.insert(KeyCurrentIndex, currentIndex() + 1);
}

void FileBatch::finish()
{
    if (QProgressDialog* dialog = progressDialog())
        dialog->deleteLater();
}

FileBatch::Answer FileBatch::askAboutFailure(QObject* owner, QMessageBox::Icon icon, const QString& text,
                                             const QString& informativeText, bool offerSkip, bool retryIsDefault)
{
    ModalDialog<QMessageBox> box(owner);
    box->setIcon(icon);
    MessageBoxTexts::set(box.get(), text, informativeText);
    QPushButton* retry = box->addButton(QCoreApplication::translate("FileBrowser", "Retry"), QMessageBox::YesRole);
    QPushButton* skip = offerSkip
        ? box->addButton(QCoreApplication::translate("FileBrowser", "Skip"), QMessageBox::DestructiveRole)
        : nullptr;
    box->addButton(QCoreApplication::translate("FileBrowser", "Abort"), QMessageBox::RejectRole);
    if (retryIsDefault)
        box->setDefaultButton(retry);
    box.exec();
    if (!box.ownerAlive())
        return Answer::OwnerGone;
    const QAbstractButton* clicked = box->clickedButton();
    // The null test matters for the next comparison as well: skip is null when it was not offered,
    // and a null clicked would equal it and be taken for Skip.
    if (clicked && clicked == retry)
        return Answer::Retry;
    if (clicked && clicked == skip)
        return Answer::Skip;
    return Answer::Abort;
}
