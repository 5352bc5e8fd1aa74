#include "connection/Latin1Refusal.h"

#include "connection/ProtocolUtil.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QStringList>

QString latin1Refusal(const QString& text)
{
    const QString outside = Protocol::outsideLatin1(text);
    if (outside.isEmpty())
        return QString();
    QStringList quoted;
    for (int i = 0; i < outside.size(); ++i) {
        const int length = outside.at(i).isHighSurrogate() && i + 1 < outside.size() ? 2 : 1;
        quoted.append(QLatin1Char('\'') + outside.mid(i, length) + QLatin1Char('\''));
        i += length - 1;
    }
    return QCoreApplication::translate("Latin1Refusal", "The server takes Latin-1 characters only: %1 cannot be sent.")
        .arg(quoted.join(QStringLiteral(", ")));
}

void showLatin1Refusal(QWidget* parent, const QString& text, const QString& refused)
{
    auto* box = new QMessageBox(QMessageBox::Warning, QString(), text, QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(latin1Refusal(refused));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
