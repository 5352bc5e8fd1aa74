#include "classic/FormGridBounds.h"

#include <QStringList>
#include <QVector>
#include <QXmlStreamReader>

namespace {

const QString kVisibleContainer = QStringLiteral("visible_widgets");

// A value as the form loader reads it: base-10, anything unreadable as 0.
qint64 loaderInt(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

struct GridItem
{
    qint64 row = 0;
    qint64 column = 0;
    qint64 rowSpan = 1;
    qint64 columnSpan = 1;
    bool inVisibleContainer = false;
};

// What the bounds depend on: the root's extents and breaks, and every layout item.
struct Description
{
    qint64 x = 0;
    qint64 y = 0;
    qint64 width = 0;
    qint64 height = 0;
    QString breaks;
    QVector<GridItem> items;
};

class DescriptionReader
{
public:
    explicit DescriptionReader(const QByteArray& bytes)
        : m_xml(bytes)
    {
    }

    // False when the document is not readable XML.
    bool read(Description* out)
    {
        m_out = out;
        if (m_xml.readNextStartElement()) {
            while (m_xml.readNextStartElement()) {
                if (m_xml.name() == QLatin1String("widget") && !m_rootSeen) {
                    m_rootSeen = true;
                    readWidget(true);
                } else {
                    m_xml.skipCurrentElement();
                }
            }
        }
        return !m_xml.hasError();
    }

private:
    void readWidget(bool root)
    {
        const bool container = m_xml.attributes().value(QLatin1String("name")) == kVisibleContainer;
        while (m_xml.readNextStartElement()) {
            const QStringRef tag = m_xml.name();
            if (tag == QLatin1String("widget"))
                readWidget(false);
            else if (tag == QLatin1String("layout"))
                readLayout(container);
            else if (root && tag == QLatin1String("property"))
                readRootProperty();
            else
                m_xml.skipCurrentElement();
        }
    }

    void readLayout(bool ofContainer)
    {
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() != QLatin1String("item")) {
                m_xml.skipCurrentElement();
                continue;
            }
            const QXmlStreamAttributes attributes = m_xml.attributes();
            GridItem item;
            item.row = loaderInt(attributes.value(QLatin1String("row")).toString());
            item.column = loaderInt(attributes.value(QLatin1String("column")).toString());
            if (attributes.hasAttribute(QLatin1String("rowspan")))
                item.rowSpan = loaderInt(attributes.value(QLatin1String("rowspan")).toString());
            if (attributes.hasAttribute(QLatin1String("colspan")))
                item.columnSpan = loaderInt(attributes.value(QLatin1String("colspan")).toString());
            item.inVisibleContainer = ofContainer;
            m_out->items.append(item);

            while (m_xml.readNextStartElement()) {
                if (m_xml.name() == QLatin1String("widget"))
                    readWidget(false);
                else if (m_xml.name() == QLatin1String("layout"))
                    readLayout(false);
                else
                    m_xml.skipCurrentElement();
            }
        }
    }

    void readRootProperty()
    {
        const QStringRef name = m_xml.attributes().value(QLatin1String("name"));
        if (name == QLatin1String("extents")) {
            while (m_xml.readNextStartElement()) {
                if (m_xml.name() != QLatin1String("rect")) {
                    m_xml.skipCurrentElement();
                    continue;
                }
                while (m_xml.readNextStartElement()) {
                    const QString part = m_xml.name().toString();
                    const qint64 value = loaderInt(m_xml.readElementText(QXmlStreamReader::SkipChildElements));
                    if (part == QLatin1String("x"))
                        m_out->x = value;
                    else if (part == QLatin1String("y"))
                        m_out->y = value;
                    else if (part == QLatin1String("width"))
                        m_out->width = value;
                    else if (part == QLatin1String("height"))
                        m_out->height = value;
                }
            }
        } else if (name == QLatin1String("breaks")) {
            while (m_xml.readNextStartElement()) {
                if (m_xml.name() == QLatin1String("string"))
                    m_out->breaks = m_xml.readElementText(QXmlStreamReader::SkipChildElements);
                else
                    m_xml.skipCurrentElement();
            }
        } else {
            m_xml.skipCurrentElement();
        }
    }

    QXmlStreamReader m_xml;
    Description* m_out = nullptr;
    bool m_rootSeen = false;
};

QString outOfBounds(const QString& what, qint64 value, qint64 low, qint64 high)
{
    return QStringLiteral("%1 %2 (allowed %3 to %4)").arg(what).arg(value).arg(low).arg(high);
}

// A cell's first and last line on one axis, before the rendering clamps a negative first
// line to 0. Empty when both lie within 0 to max.
QString checkSpan(const QString& what, qint64 first, qint64 span, qint64 max)
{
    const qint64 start = qMax<qint64>(first, 0);
    if (start > max)
        return outOfBounds(what, first, 0, max);
    const qint64 last = start + qMax<qint64>(span, 1) - 1;
    if (last > max)
        return outOfBounds(what + QStringLiteral(" span"), span, 1, max - start + 1);
    return QString();
}

// Values further below zero than the grid is wide are nonsense, and refusing them keeps
// every sum of accepted values far from the integer limits.
QString checkLow(const QString& what, qint64 value, qint64 max)
{
    return value < -max ? outOfBounds(what, value, -max, max) : QString();
}

QString firstFault(const QStringList& faults)
{
    for (const QString& fault : faults) {
        if (!fault.isEmpty())
            return fault;
    }
    return QString();
}

} // namespace

QString FormGridBounds::check(const QByteArray& bytes, bool popup, int row)
{
    Description description;
    if (!DescriptionReader(bytes).read(&description))
        return QString();

    const qint64 ownTop = description.y;
    const qint64 top = row != -1 ? row : ownTop;
    const qint64 left = description.x;

    QString fault = firstFault({ checkLow(QStringLiteral("extents x"), left, MaxColumn),
                                 checkLow(QStringLiteral("extents y"), ownTop, MaxRow),
                                 checkLow(QStringLiteral("row"), top, MaxRow),
                                 checkLow(QStringLiteral("extents width"), description.width, MaxColumn),
                                 checkLow(QStringLiteral("extents height"), description.height, MaxRow) });
    if (!fault.isEmpty())
        return fault;

    if (popup) {
        // The frame: one column more on each side, from three rows above the first row to
        // one row above the last; a negative start is shifted to 0 keeping the size.
        fault = firstFault({ checkSpan(QStringLiteral("popup column"), left - 1, description.width + 2, MaxColumn),
                             checkSpan(QStringLiteral("popup row"), top - 3, description.height + 2, MaxRow) });
        if (!fault.isEmpty())
            return fault;
    } else {
        fault = firstFault({ checkSpan(QStringLiteral("extents x"), left, description.width, MaxColumn),
                             checkSpan(QStringLiteral("extents y"), top, description.height, MaxRow) });
        if (!fault.isEmpty())
            return fault;
    }

    const QStringList parts = description.breaks.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (parts.size() > MaxBreaks)
        return outOfBounds(QStringLiteral("page break count"), parts.size(), 0, MaxBreaks);
    for (const QString& part : parts) {
        bool ok = false;
        const qint64 relative = part.toInt(&ok, 10);
        const qint64 absolute = (ok ? relative : 0) + ownTop;
        if (absolute < 0 || absolute > MaxRow)
            return outOfBounds(QStringLiteral("page break"), absolute, 0, MaxRow);
    }

    for (const GridItem& item : qAsConst(description.items)) {
        fault = firstFault({ checkLow(QStringLiteral("item row"), item.row, MaxRow),
                             checkLow(QStringLiteral("item column"), item.column, MaxColumn),
                             checkSpan(QStringLiteral("item row"), item.row, item.rowSpan, MaxRow),
                             checkSpan(QStringLiteral("item column"), item.column, item.columnSpan, MaxColumn) });
        if (fault.isEmpty() && item.inVisibleContainer && !popup) {
            fault = firstFault(
                { checkSpan(QStringLiteral("cell row"), item.row + top, item.rowSpan, MaxRow),
                  checkSpan(QStringLiteral("cell column"), item.column + left, item.columnSpan, MaxColumn) });
        }
        if (!fault.isEmpty())
            return fault;
    }
    return QString();
}
