#pragma once

#include <QValidator>

// The validator of a field's line edits: the protocol carries Latin-1, so input holding
// any other character is refused whole (a '?' in its place would reach the server as
// something the user never typed); with upshift set, typed text turns to upper case.
class FieldValidator : public QValidator
{
    Q_OBJECT
public:
    explicit FieldValidator(QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;

    bool upshift() const { return m_upshift; }
    void setUpshift(bool upshift) { m_upshift = upshift; }

    // The characters outside Latin-1 of the input refused last; empty once taken, and
    // when the last refusal of the line edit had another cause (its length).
    QString takeRefused() const;

private:
    bool m_upshift = false;
    mutable QString m_refused;
};
