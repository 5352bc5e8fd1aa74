// Form descriptions built from the fuzzer's bytes (grid items with positions and spans
// near and past the grid's limits, extents, page breaks, nested grids, now and then bytes
// that are no document) rendered onto a real form page that already shows a screen.
// A description the checked reading and the bounds check accept must place no cell
// outside rows 0 to MaxRow and columns 0 to MaxColumn; one they refuse must leave the
// page as it was.

#include "FuzzSupport.h"

#include "FormDescription.h"

#include "classic/ClassicApplicationWidget.h"
#include "classic/FormDocument.h"
#include "classic/FormGridBounds.h"

#include <QGridLayout>
#include <QStackedWidget>
#include <QVector>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <tuple>

namespace {

using vutest::breaks;
using vutest::extents;
using vutest::item;
using vutest::screen;

qint64 someValue(FuzzedDataProvider& in)
{
    static const qint64 edges[]
        = { 0,      1,          -1,          2,          24,   80,    998,        999,         9999, 10000,
            -10000, 2147483647, -2147483647, 1000000000, 4096, 65536, 4294967296, -4294967296, 5000 };
    if (in.ConsumeBool())
        return edges[in.ConsumeIntegralInRange<size_t>(0, std::size(edges) - 1)];
    return in.ConsumeIntegralInRange<qint64>(-20000, 20000);
}

QByteArray attribute(FuzzedDataProvider& in, const char* name)
{
    if (in.ConsumeIntegralInRange(0, 5) == 0)
        return QByteArray();
    if (in.ConsumeIntegralInRange(0, 15) == 0)
        return QByteArray(" ") + name + "=\"" + QByteArray::fromStdString(in.ConsumeRandomLengthString(6)) + "\"";
    return QByteArray(" ") + name + "=\"" + QByteArray::number(someValue(in)) + "\"";
}

QByteArray items(FuzzedDataProvider& in, int depth)
{
    QByteArray out;
    const int count = in.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < count; ++i) {
        const QByteArray where
            = attribute(in, "row") + attribute(in, "column") + attribute(in, "rowspan") + attribute(in, "colspan");
        switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0:
            out += item(where, "f" + QByteArray::number(i), "VuFieldWidget");
            break;
        case 1:
            if (depth < 2) {
                out += "<item" + where + "><widget class=\"QFrame\" name=\"n" + QByteArray::number(i)
                    + "\"><layout class=\"QGridLayout\" name=\"g" + QByteArray::number(depth) + "\">"
                    + items(in, depth + 1) + "</layout></widget></item>";
                break;
            }
            Q_FALLTHROUGH();
        default:
            out += item(where, "l" + QByteArray::number(i));
            break;
        }
    }
    return out;
}

QByteArray someDescription(FuzzedDataProvider& in)
{
    if (in.ConsumeIntegralInRange(0, 9) == 0)
        return QByteArray::fromStdString(in.ConsumeRandomLengthString(512));
    QByteArray properties;
    if (in.ConsumeBool())
        properties += extents(someValue(in), someValue(in), someValue(in), someValue(in));
    if (in.ConsumeBool()) {
        QByteArray text;
        const int count = in.ConsumeIntegralInRange(0, 120);
        for (int i = 0; i < count; ++i)
            text += QByteArray::number(someValue(in)) + ',';
        properties += breaks(text);
    }
    return screen(properties, items(in, 0));
}

using Placement = std::tuple<QWidget*, int, int, int, int, int>;

// Every widget in the page grids with its page and cell; absolute rows come from the breaks.
QVector<Placement> placements(ClassicApplicationWidget& page)
{
    QVector<Placement> out;
    auto* stack = page.findChild<QStackedWidget*>(QStringLiteral("pageStack"));
    for (int p = 0; stack && p < stack->count(); ++p) {
        auto* grid = qobject_cast<QGridLayout*>(stack->widget(p)->layout());
        for (int k = 0; grid && k < grid->count(); ++k) {
            int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(k, &row, &column, &rowSpan, &columnSpan);
            out.append({ grid->itemAt(k)->widget(), p, row, column, rowSpan, columnSpan });
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    vufuzz::startApplication();
    FuzzedDataProvider in(bytes, size);
    ClassicApplicationWidget page(1, QStringLiteral("fuzz"), true);
    if (!page.renderUi(screen(extents(0, 0, 80, 24), item("row=\"2\" column=\"3\"", "first")), 0, false, -1, 0))
        vufuzz::fail("an ordinary screen was not rendered");

    const bool popup = in.ConsumeIntegralInRange(0, 3) == 0;
    const int row = in.ConsumeBool() ? -1 : int(someValue(in));
    const QByteArray description = someDescription(in);
    const QVector<Placement> before = placements(page);
    const QList<int> breaksBefore = page.pageBreaks();
    const FormDocument document = FormDocument::read(description);
    const bool refused = !document.isValid() || !FormGridBounds::check(document, popup, row).isEmpty();
    page.renderUi(description, 1, popup, row, 0);

    if (refused) {
        if (placements(page) != before || page.pageBreaks() != breaksBefore)
            vufuzz::fail("a refused description changed the page");
        return 0;
    }
    const QList<int> pageBreaks = page.pageBreaks();
    for (const Placement& placed : placements(page)) {
        const auto [widget, p, r, c, rowSpan, columnSpan] = placed;
        const qint64 top = qint64(p < pageBreaks.size() ? pageBreaks.at(p) : 0) + r;
        if (top < 0 || top + rowSpan - 1 > FormGridBounds::MaxRow || c < 0
            || qint64(c) + columnSpan - 1 > FormGridBounds::MaxColumn) {
            std::fprintf(stderr, "popup %d, row %d, cell %lld,%d span %dx%d of %s in:\n%s\n", popup, row,
                         static_cast<long long>(top), c, rowSpan, columnSpan,
                         widget ? qPrintable(widget->objectName()) : "", description.constData());
            vufuzz::fail("an accepted description placed a cell outside the grid");
        }
    }
    return 0;
}
