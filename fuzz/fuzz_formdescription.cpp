// Form descriptions built from the fuzzer's bytes (grid items with positions and spans
// near and past the grid's limits, extents, page breaks, nested grids, now and then bytes
// that are no document), often reshaped (names in other letter cases, wrapping elements,
// properties of other types, unknown classes and properties, broken markup), rendered
// onto a real form page that already shows a screen.
// A description the checked reading and the bounds check accept must place no cell
// outside rows 0 to MaxRow and columns 0 to MaxColumn; one they refuse must leave the
// page as it was.

#include "FormPlacements.h"
#include "FuzzSupport.h"

#include "FormDescription.h"

#include "classic/ClassicApplicationWidget.h"
#include "classic/FormDocument.h"
#include "classic/FormGridBounds.h"

#include <fuzzer/FuzzedDataProvider.h>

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

// Replaces the first occurrence of from, if any.
void replaceFirst(QByteArray& text, const QByteArray& from, const QByteArray& to)
{
    const int at = text.indexOf(from);
    if (at >= 0)
        text.replace(at, from.size(), to);
}

// A description not in the shape the generator writes: names in other letter cases,
// elements wrapped in others, properties of other types, classes and properties the
// loader does not know, markup that is no longer well-formed.
void reshape(FuzzedDataProvider& in, QByteArray& description)
{
    static const char* const cases[][2] = {
        { "<item", "<Item" },
        { "</item>", "</ITEM>" },
        { " row=", " Row=" },
        { " rowspan=", " rowSpan=" },
        { " colspan=", " COLSPAN=" },
        { "<widget", "<Widget" },
        { "class=\"VuScreen\"", "class=\"vuscreen\"" },
        { "name=\"extents\"", "name=\"Extents\"" },
        { "<rect>", "<RECT>" },
        { "<ui", "<UI" },
        { "QGridLayout", "qgridlayout" },
    };
    static const char* const classes[]
        = { "QTextBrowser", "QWebEngineView", "NoSuchClass", "vufieldwidget", "QLabel", "Line", "QTableWidget" };
    static const char* const properties[] = {
        "<property name=\"styleSheet\"><string>background: url(http://192.0.2.1/x.png)</string></property>",
        "<property name=\"openExternalLinks\"><bool>true</bool></property>"
        "<property name=\"text\"><string>&lt;a href=\"http://192.0.2.1/\"&gt;x&lt;/a&gt;</string></property>",
        "<property name=\"rowspan\"><number>0</number></property>",
        "<property name=\"extents\"><string>1,2,3,4</string></property>",
        "<property name=\"breaks\"><number>5</number></property>",
        "<property name=\"breaks\"><stringlist><string>1</string><string>99999</string></stringlist></property>",
        "<property name=\"extents\"><rect><x>0</x><y>0</y><width>2147483647</width></rect></property>",
        "<property name=\"geometry\"><rect><x>0</x><y>0</y><width>99999999</width><height>99999999</height></rect>"
        "</property>",
        "<property name=\"propLength\"><number>2147483647</number></property>",
        "<property name=\"nosuch\"><cstring>x</cstring></property>",
    };
    const int changes = in.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < changes; ++i) {
        switch (in.ConsumeIntegralInRange(0, 6)) {
        case 0: {
            const auto& pair = cases[in.ConsumeIntegralInRange<size_t>(0, std::size(cases) - 1)];
            description.replace(pair[0], pair[1]);
            break;
        }
        case 1:
            // The grid inside another grid, inside the container.
            replaceFirst(description, "<layout class=\"QGridLayout\" name=\"g\">",
                         "<layout class=\"QGridLayout\" name=\"g\"><item row=\"0\" column=\"0\">"
                         "<layout class=\"QGridLayout\" name=\"inner\">");
            replaceFirst(description, "</layout></widget></widget></ui>",
                         "</layout></item></layout></widget></widget></ui>");
            break;
        case 2:
            // The whole screen inside another element, or another screen.
            if (in.ConsumeBool())
                description = "<document>" + description + "</document>";
            else
                replaceFirst(description, "<widget class=\"VuScreen\" name=\"s\">",
                             "<widget class=\"VuScreen\" name=\"outer\"><widget class=\"VuScreen\" name=\"s\">");
            break;
        case 3:
            description.replace("VuFieldWidget", classes[in.ConsumeIntegralInRange<size_t>(0, std::size(classes) - 1)]);
            break;
        case 4: {
            const QByteArray property = properties[in.ConsumeIntegralInRange<size_t>(0, std::size(properties) - 1)];
            const QByteArray after = in.ConsumeBool() ? "<widget class=\"VuScreen\" name=\"s\">" : "name=\"f0\">";
            replaceFirst(description, after, after + property);
            break;
        }
        case 5:
            description.truncate(in.ConsumeIntegralInRange(0, description.size()));
            break;
        default: {
            const int at = in.ConsumeIntegralInRange(0, description.size());
            description.insert(at, QByteArray::fromStdString(in.ConsumeRandomLengthString(12)));
            break;
        }
        }
    }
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
    QByteArray description = screen(properties, items(in, 0));
    if (in.ConsumeBool())
        reshape(in, description);
    return description;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vufuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    FuzzedDataProvider in(bytes, size);
    ClassicApplicationWidget page(1, QStringLiteral("fuzz"), true);
    if (!page.renderUi(screen(extents(0, 0, 80, 24), item("row=\"2\" column=\"3\"", "first")), 0, false, -1, 0))
        vufuzz::fail("an ordinary screen was not rendered");

    const bool popup = in.ConsumeIntegralInRange(0, 3) == 0;
    const int row = in.ConsumeBool() ? -1 : int(someValue(in));
    const QByteArray description = someDescription(in);
    const QVector<vufuzz::FormPlacements::Placement> before = vufuzz::FormPlacements::of(page);
    const QList<int> breaksBefore = page.pageBreaks();
    const FormDocument document = FormDocument::read(description);
    const bool refused = !document.isValid() || !FormGridBounds::check(document, popup, row).isEmpty();
    page.renderUi(description, 1, popup, row, 0);

    if (refused) {
        if (vufuzz::FormPlacements::of(page) != before || page.pageBreaks() != breaksBefore)
            vufuzz::fail("a refused description changed the page");
        return 0;
    }
    vufuzz::FormPlacements::checkWithinGrid(page, description);
    return 0;
}
