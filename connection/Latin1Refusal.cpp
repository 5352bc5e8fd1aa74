/*
 * Finds out whether a text fits in Latin-1 and, if not, words the refusal and shows it. The two
 * functions that return text only build it, and an empty result means there is nothing to refuse.
 * The two that take a parent widget pass such a text to a shared helper, which opens the box and
 * returns at once.
 */
#include "connection/Latin1Refusal.h"

#include "connection/ProtocolUtil.h"

#include <QCoreApplication>
#include <QList>
#include <QMessageBox>
#include <QPair>
#include <QStringList>

QString latin1Refusal(const QString& text)
{
    const QString outside = Protocol::outsideLatin1(text);
    if (outside.isEmpty())
        return QString();
    QStringList quoted;
    for (int i = 0; i < outside.size(); ++i) {
        // A character beyond the 16-bit range takes two units, a surrogate pair, and must be
        // quoted whole. For '€' length is 1; for an emoji it is 2, and i then skips the second
        // half.
        const int length = outside.at(i).isHighSurrogate() && i + 1 < outside.size() ? 2 : 1;
        quoted.append(QLatin1Char('\'') + outside.mid(i, length) + QLatin1Char('\''));
        i += length - 1;
    }
    return QCoreApplication::translate("Latin1Refusal", "The server takes Latin-1 characters only: %1 cannot be sent.")
        .arg(quoted.join(QStringLiteral(", ")));
}

QString latin1PasswordRefusal(const QString& password)
{
    if (Protocol::isLatin1(password))
        return QString();
    return QCoreApplication::translate("Latin1Refusal",
                                       "The server takes Latin-1 characters only, and some of the characters typed "
                                       "are not among them.");
}

namespace {

void showRefusal(QWidget* parent, const QString& text, const QString& explanation)
{
    auto* box = new QMessageBox(QMessageBox::Warning, QString(), text, QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(explanation);
    // The box deletes itself on closing, so nobody needs to keep the pointer after open() returns.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace

void showLatin1Refusal(QWidget* parent, const QString& text, const QString& refused)
{
    showRefusal(parent, text, latin1Refusal(refused));
}

bool refusePasswordChange(QWidget* parent, const QString& currentPassword, const QString& newPassword)
{
    // The sentences are only marked for translation here and are looked up when shown.
    const QList<QPair<const char*, QString>> passwords {
        { QT_TRANSLATE_NOOP("Latin1Refusal", "The current password cannot be sent to the server."), currentPassword },
        { QT_TRANSLATE_NOOP("Latin1Refusal", "The new password cannot be sent to the server."), newPassword },
    };
    // Stops at the first password refused, so at most one box appears even when both are unfit.
    for (const auto& password : passwords) {
        const QString refusal = latin1PasswordRefusal(password.second);
        if (!refusal.isEmpty()) {
            showRefusal(parent, QCoreApplication::translate("Latin1Refusal", password.first), refusal);
            return true;
        }
    }
    return false;
}
