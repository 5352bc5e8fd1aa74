#include "classic/FieldValidator.h"

FieldValidator::FieldValidator(QObject* parent)
    : QValidator(parent)
{
}

QValidator::State FieldValidator::validate(QString& input, int& pos) const
{
    Q_UNUSED(pos)
    QString result = QString::fromLatin1(input.toLatin1());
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
