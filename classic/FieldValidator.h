#pragma once

#include <QValidator>

// The validator of a field's line edits: the protocol carries Latin-1, so every other
// character becomes '?'; with upshift set, typed text turns to upper case. Input is
// never refused.
class FieldValidator : public QValidator
{
    Q_OBJECT
public:
    explicit FieldValidator(QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;

    bool upshift() const { return m_upshift; }
    void setUpshift(bool upshift) { m_upshift = upshift; }

private:
    bool m_upshift = false;
};
