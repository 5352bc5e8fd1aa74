#include "classic/FormGridBounds.h"

#include "classic/FormDocument.h"

#include <QStringList>
#include <QVector>

namespace {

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

QString FormGridBounds::check(const FormDocument& document, bool popup, int row)
{
    const FormDocument::Extents extents = document.extents();
    const qint64 ownTop = extents.y;
    const qint64 top = row != -1 ? row : ownTop;
    const qint64 left = extents.x;

    QString fault = firstFault(
        { checkLow(QStringLiteral("extents x"), left, MaxColumn), checkLow(QStringLiteral("extents y"), ownTop, MaxRow),
          checkLow(QStringLiteral("row"), top, MaxRow),
          checkLow(QStringLiteral("extents width"), extents.width, MaxColumn),
          checkLow(QStringLiteral("extents height"), extents.height, MaxRow),
          // The description's own first row, whatever row the message
          // moves the screen to: its rectangle is built from it first.
          ownTop > MaxRow ? outOfBounds(QStringLiteral("extents y"), ownTop, 0, MaxRow) : QString() });
    if (!fault.isEmpty())
        return fault;

    if (popup) {
        // The frame: one column more on each side, from three rows above the first row to
        // one row above the last; a negative start is shifted to 0 keeping the size.
        fault = firstFault({ checkSpan(QStringLiteral("popup column"), left - 1, extents.width + 2, MaxColumn),
                             checkSpan(QStringLiteral("popup row"), top - 3, extents.height + 2, MaxRow) });
        if (!fault.isEmpty())
            return fault;
    } else {
        fault = firstFault({ checkSpan(QStringLiteral("extents x"), left, extents.width, MaxColumn),
                             checkSpan(QStringLiteral("extents y"), top, extents.height, MaxRow) });
        if (!fault.isEmpty())
            return fault;
    }

    const QList<qint64> breaks = document.relativeBreaks();
    if (breaks.size() > MaxBreaks)
        return outOfBounds(QStringLiteral("page break count"), breaks.size(), 0, MaxBreaks);
    for (const qint64 relative : breaks) {
        const qint64 absolute = relative + ownTop;
        if (absolute < 0 || absolute > MaxRow)
            return outOfBounds(QStringLiteral("page break"), absolute, 0, MaxRow);
    }

    const QVector<FormDocument::Cell> cells = document.cells();
    for (const FormDocument::Cell& cell : cells) {
        fault = firstFault({ checkLow(QStringLiteral("item row"), cell.row, MaxRow),
                             checkLow(QStringLiteral("item column"), cell.column, MaxColumn),
                             checkSpan(QStringLiteral("item row"), cell.row, cell.rowSpan, MaxRow),
                             checkSpan(QStringLiteral("item column"), cell.column, cell.columnSpan, MaxColumn) });
        if (fault.isEmpty() && cell.inVisibleContainer && !popup) {
            fault = firstFault(
                { checkSpan(QStringLiteral("cell row"), cell.row + top, cell.rowSpan, MaxRow),
                  checkSpan(QStringLiteral("cell column"), cell.column + left, cell.columnSpan, MaxColumn) });
        }
        if (!fault.isEmpty())
            return fault;
    }
    return QString();
}
