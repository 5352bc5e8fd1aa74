#pragma once

#include <QColor>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class QTextDocument;

// Marks the placeholders ("@@" and a name of ASCII letters) of a data definition: those
// naming a data source of the dictionary on cyan, the others in dark red, so a mistyped
// name shows before the query is tested. Where dark red cannot be read on the editor's
// backgrounds (a dark theme), the others take the red nearest to it that can; the marks
// follow a change of theme.
class Highlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    // The document becomes the highlighter's parent and owns it.
    explicit Highlighter(QTextDocument* parent);
    ~Highlighter() override;

    // Replaces the known names. Text already shown keeps its marks until its block is
    // highlighted again (edited, or the editor's text replaced).
    void setKeys(const QStringList& keys);

    // The red of the names that are not known, in the current theme.
    static QColor unknownColour();

protected:
    void highlightBlock(const QString& text) override;

private:
    void followTheme();

    QTextCharFormat m_knownFormat;
    QTextCharFormat m_unknownFormat;
    QRegularExpression m_pattern;
    QSet<QString> m_keys;
};
