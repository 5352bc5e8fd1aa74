#include "dictedit/Highlighter.h"

#include <QFont>
#include <QTextDocument>

Highlighter::Highlighter(QTextDocument* parent)
    : QSyntaxHighlighter(parent)
    , m_pattern(QStringLiteral("@@[A-Za-z]+"))
{
    m_knownFormat.setForeground(QBrush(Qt::darkBlue, Qt::SolidPattern));
    m_knownFormat.setBackground(QBrush(Qt::cyan, Qt::SolidPattern));
    m_knownFormat.setFontWeight(QFont::Bold);
    m_unknownFormat.setForeground(QBrush(Qt::darkRed, Qt::SolidPattern));
    m_unknownFormat.setFontWeight(QFont::Bold);
}

Highlighter::~Highlighter() = default;

void Highlighter::setKeys(const QStringList& keys)
{
    m_keys = QSet<QString>(keys.begin(), keys.end());
}

void Highlighter::highlightBlock(const QString& text)
{
    QRegularExpressionMatchIterator matches = m_pattern.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const bool known = m_keys.contains(match.captured().mid(2));
        setFormat(match.capturedStart(), match.capturedLength(), known ? m_knownFormat : m_unknownFormat);
    }
}
