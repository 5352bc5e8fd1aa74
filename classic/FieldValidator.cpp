#include "classic/FieldValidator.h"

#include "connection/ProtocolUtil.h"

FieldValidator::FieldValidator(QObject* parent)
    : QValidator(parent)
{
}

QValidator::State FieldValidator::validate(QString& input, int& pos) const
{
    Q_UNUSED(pos)
    m_refused = Protocol::outsideLatin1(input);
    if (!m_refused.isEmpty())
        return Invalid;
    QString result = input;
    if (m_upshift) {
        // Character by character, so that the length stays and the cursor stays in place;
        // a letter whose capital lies outside Latin-1 (y with diaeresis, micro sign) is kept
        // as it is rather than becoming a character the server cannot receive.
        for (QChar& c : result) {
            const QChar upper = c.toUpper();
            if (upper.unicode() <= 0xFF)
                c = upper;
        }
    }
    if (result != input)
        input = result;
    return Acceptable;
}

QString FieldValidator::takeRefused() const
{
    QString refused;
    refused.swap(m_refused);
    return refused;
}
