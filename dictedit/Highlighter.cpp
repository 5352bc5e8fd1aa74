/*
 * Marks the placeholders of a text document block by block: highlightBlock finds each with
 * m_pattern and picks one of two formats by whether the name is in m_keys. setKeys only replaces
 * that set, without repainting. A change of theme works out the red again and repaints the
 * document only when it differs.
 */
#include "dictedit/Highlighter.h"

#include "base/StyleManager.h"
#include "base/UiHelpers.h"

#include <QFont>
#include <QTextDocument>

namespace {

// The contrast the guidelines ask of text of this size.
constexpr double ReadableContrast = 4.5;

} // namespace

Highlighter::Highlighter(QTextDocument* parent)
    : QSyntaxHighlighter(parent)
    , m_pattern(QStringLiteral("@@[A-Za-z]+"))
{
    // These marks bring their own cyan fill, so they read alike in every theme; the unknown format
    // has no background and depends on the editor's.
    m_knownFormat.setForeground(QBrush(Qt::darkBlue, Qt::SolidPattern));
    m_knownFormat.setBackground(QBrush(Qt::cyan, Qt::SolidPattern));
    m_knownFormat.setFontWeight(QFont::Bold);
    m_unknownFormat.setForeground(QBrush(unknownColour(), Qt::SolidPattern));
    m_unknownFormat.setFontWeight(QFont::Bold);
    connect(StyleManager::instance(), &StyleManager::themeChanged, this, &Highlighter::followTheme);
}

QColor Highlighter::unknownColour()
{
    // Every fill the editor can have: plain, with the focus, and unchangeable.
    QList<QColor> backgrounds;
    for (const char* name : { "color_field_bg", "color_field_focus_bg", "color_field_readonly_bg" })
        backgrounds.append(QColor(StyleManager::varValue(QLatin1String(name))));
    return readableOn(QColor(Qt::darkRed), backgrounds, ReadableContrast);
}

void Highlighter::followTheme()
{
    const QColor colour = unknownColour();
    if (m_unknownFormat.foreground().color() == colour)
        return;
    m_unknownFormat.setForeground(QBrush(colour, Qt::SolidPattern));
    rehighlight();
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
        // The keys are bare names, so the "@@" is cut off: "@@Term" is looked up as "Term", case
        // included.
        const bool known = m_keys.contains(match.captured().mid(2));
        setFormat(match.capturedStart(), match.capturedLength(), known ? m_knownFormat : m_unknownFormat);
    }
}
