/*
 * Collects helpers that share no state apart from the key translator: button and key texts, a
 * password check, layout removal, SVG recolouring, window placement and colour contrast.
 * replaceSpecialKeys() finds key references in a text and turns their codes into key names through
 * the translator set by setSpecialKeyTranslator(). readableOn() builds on contrastRatio() and
 * searches for a lightness that can be read on the given backgrounds.
 */
#include "base/UiHelpers.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QDomNodeList>
#include <QGuiApplication>
#include <QLayout>
#include <QLayoutItem>
#include <QScreen>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

SpecialKeyTranslator g_specialKeyTranslator = nullptr;

bool isAsciiLetterOrDigit(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
}

// Reads a key code the way the C library's decimal conversion would: leading white space,
// an optional sign, then digits; no digits give 0. A number beyond an int's range is no
// code at all (false), never a wrapped value.
bool parseKeyCode(const char* begin, const char* end, int* code)
{
    const char* p = begin;
    while (p != end && (*p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r'))
        ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    long long value = 0;
    for (; p != end && *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // Stopping above 2147483648 keeps value far from overflow yet lets -2147483648 through;
        // the positive 2147483648 is refused by the check after the sign.
        if (value > qint64(INT_MAX) + 1)
            return false;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX || value < INT_MIN)
        return false;
    *code = int(value);
    return true;
}

QString keyReference(const char* begin, const char* end)
{
    int code = 0;
    QKeySequence sequence;
    if (parseKeyCode(begin, end, &code) && g_specialKeyTranslator)
        sequence = g_specialKeyTranslator(code);
    if (sequence.isEmpty())
        return QStringLiteral("[??]");
    return QLatin1Char('[') + sequence.toString(QKeySequence::PortableText) + QLatin1Char(']');
}

} // namespace

// Takes the first letters of the first and last word, or the first and last character of a single
// word. "Flight Plan List" gives "FL"; "Flight-Plan" loses its hyphen, counts as one word and
// gives "Fn".
QString makeButtonAcro(const QString& title)
{
    QString kept;
    kept.reserve(title.size());
    for (const QChar c : title) {
        if (isAsciiLetterOrDigit(c) || c.isSpace())
            kept.append(c);
    }

    const QStringList words = kept.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QString();
    if (words.size() == 1)
        return QString(words.first().front()) + words.first().back();
    return QString(words.first().front()) + words.last().front();
}

SpecialKeyTranslator setSpecialKeyTranslator(SpecialKeyTranslator translator)
{
    const SpecialKeyTranslator previous = g_specialKeyTranslator;
    g_specialKeyTranslator = translator;
    return previous;
}

// A reference is the byte 0xFE, a decimal code and whatever follows up to the next space or the
// end. With a translator that maps 65 to the A key, the marker followed by "65 now" becomes "[A]
// now".
QString replaceSpecialKeys(const std::string& text)
{
    const char marker = char(0xFE);
    const char* const begin = text.data();
    const char* const end = begin + text.size();

    QString result;
    const char* copyFrom = begin;
    for (const char* p = begin; p != end; ++p) {
        if (*p != marker)
            continue;
        result += QString::fromLatin1(copyFrom, int(p - copyFrom));
        const char* referenceEnd = p + 1;
        while (referenceEnd != end && *referenceEnd != ' ')
            ++referenceEnd;
        result += keyReference(p + 1, referenceEnd);
        // The space that ends a reference stays in the text.
        copyFrom = referenceEnd;
        // The loop's own step then lands on referenceEnd, which may be the end.
        p = referenceEnd - 1;
    }
    result += QString::fromLatin1(copyFrom, int(end - copyFrom));
    return result;
}

void printMessage(const google::protobuf::Message& message)
{
    Q_UNUSED(message)
}

// The stored text is eight characters of salt followed by the SHA-256 of salt and password as 64
// lower-case hexadecimal digits, so a text of another length than 72 never matches.
bool testPassord(const QString& stored, const QString& typed)
{
    const QString salt = stored.left(8);
    const QByteArray digest = QCryptographicHash::hash(salt.toUtf8() + typed.toUtf8(), QCryptographicHash::Sha256);
    return stored == salt + QString::fromLatin1(digest.toHex());
}

// With later set, the widgets are hidden now and deleted by the event loop, which suits a call
// from one of their own signals; the layouts and items go at once in both cases.
void deleteLayout(QLayout* layout, bool later)
{
    if (!layout)
        return;
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QLayout* nested = item->layout()) {
            // A nested layout is its own layout item.
            deleteLayout(nested, later);
        } else if (QWidget* widget = item->widget()) {
            widget->hide();
            if (later)
                widget->deleteLater();
            else
                delete widget;
            delete item;
        } else {
            delete item;
        }
    }
    delete layout;
}

QByteArray colorizeSvg(const QByteArray& svg, const QString& color)
{
    QDomDocument document;
    document.setContent(svg, false);

    for (const QString& tag : { QStringLiteral("path"), QStringLiteral("circle") }) {
        const QDomNodeList nodes = document.elementsByTagName(tag);
        for (int i = 0; i < nodes.size(); ++i) {
            QDomElement element = nodes.at(i).toElement();
            if (element.hasAttribute(QStringLiteral("stroke")))
                element.setAttribute(QStringLiteral("stroke"), color);
            // A shape without a fill is drawn black by default, so it gets the attribute too;
            // "none" is kept so that outlines stay hollow.
            if (element.attribute(QStringLiteral("fill")) != QLatin1String("none")
                || !element.hasAttribute(QStringLiteral("fill")))
                element.setAttribute(QStringLiteral("fill"), color);
        }
    }
    return document.toByteArray(-1);
}

void ensureWidgetWithinDesktop(QWidget* widget)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!widget || !screen)
        return;

    const QRect area = screen->availableVirtualGeometry();
    const QRect was = widget->geometry();
    // Shrinking first makes sure that pulling the right or bottom edge in cannot push the left or
    // top edge out. With an area 1920 wide from 0, a widget of width 400 at 1800 would end at 2200
    // and moves to 1520.
    const int width = qMin(area.width(), was.width());
    const int height = qMin(area.height(), was.height());

    int left = qMax(was.left(), area.left());
    if (left + width > area.left() + area.width())
        left = area.left() + area.width() - width;
    int top = qMax(was.top(), area.top());
    if (top + height > area.top() + area.height())
        top = area.top() + area.height() - height;

    const QRect adjusted(left, top, width, height);
    if (adjusted == was)
        return;
    qInfo() << "Moving dialog geometry onto desktop.  was:" << was << "   avail:" << area << "   adjusted:" << adjusted;
    widget->setGeometry(adjusted);
}

namespace {

double linearChannel(double channel)
{
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double relativeLuminance(const QColor& colour)
{
    return 0.2126 * linearChannel(colour.redF()) + 0.7152 * linearChannel(colour.greenF())
        + 0.0722 * linearChannel(colour.blueF());
}

} // namespace

double contrastRatio(const QColor& a, const QColor& b)
{
    const double first = relativeLuminance(a);
    const double second = relativeLuminance(b);
    // The order of the colours does not matter. Black and white give 1.05 / 0.05 = 21, the highest
    // ratio, and equal colours give 1.
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// Returns the colour itself when it reads well enough or no background is valid, else the nearest
// lightness of the same hue and saturation whose lowest contrast reaches minimum.
QColor readableOn(const QColor& colour, const QList<QColor>& backgrounds, double minimum)
{
    QList<QColor> valid;
    for (const QColor& background : backgrounds) {
        if (background.isValid())
            valid.append(background);
    }
    const auto worstContrast = [&valid](const QColor& candidate) {
        double worst = 21;
        for (const QColor& background : qAsConst(valid))
            worst = std::min(worst, contrastRatio(candidate, background));
        return worst;
    };
    if (valid.isEmpty() || worstContrast(colour) >= minimum)
        return colour;

    const QColor hsl = colour.toHsl();
    constexpr int Steps = 255;
    QColor best = colour;
    double bestWorst = worstContrast(colour);
    // Out from the colour's own lightness, one step each way at a time: the first that reads
    // is the nearest.
    for (int distance = 1; distance <= Steps; ++distance) {
        // The lighter one goes first, so it wins at equal distance: from 100 the order is 101, 99,
        // 102, 98.
        for (const int lightness : { hsl.lightness() + distance, hsl.lightness() - distance }) {
            if (lightness < 0 || lightness > Steps)
                continue;
            const QColor candidate = QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(), lightness, colour.alpha());
            const double worst = worstContrast(candidate);
            if (worst >= minimum)
                return candidate.toRgb();
            // Remembers the best candidate in case none reaches minimum; the result then falls
            // short of it.
            if (worst > bestWorst) {
                best = candidate.toRgb();
                bestWorst = worst;
            }
        }
    }
    return best;
}
