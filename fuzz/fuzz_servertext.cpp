// Markup of the server's that is shown formatted (a form description's labels, tips and
// text boxes, a text file in the viewer), in whatever shape it comes: the first byte
// chooses the format the label was given (plain, rich, automatic, Markdown or a number Qt
// does not know), whether it wraps, and whether the next five bytes give a length first;
// the rest, read as UTF-8, is the label's text, the tip of the widget around it, a form's
// text box's markup and a text file's. A length is any that Qt's reader takes (a style
// property or an element's attribute, support/HostileLengths.h) with a value far past any
// document's in any unit, in a place where Qt reads it, repeated up to a thousand times
// before the rest: alone, or summed over many lines, blocks and cells. The helper
// that contains markup goes over the label and the tip; then a stock label shows what it
// left (in a view that scrolls over it, as a form's page does), a tool tip shows the contained tip, and stock text
// documents, which load what markup names from the disk, lay out and paint both where the widgets read them as markup.
// A text box made by the form loader takes the markup as a description sets it, and the text viewer shows it; both lay
// it out whole and paint it. None of this may open a file: every open of the process is watched meanwhile
// (FileOpenWatch), and the first one stops the run. Nor may it cost more than any input
// may (InputBudget): markup that builds far more than its length (tables inside tables,
// wide spans) or lengths past any document's (alone or summed) is contained before
// anything lays it out.

#include "FileOpenWatch.h"
#include "FuzzSupport.h"
#include "InputBudget.h"

#include "base/ServerText.h"
#include "classic/VuUiLoader.h"
#include "files/FileViewer.h"
#include "support/HostileLengths.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolTip>
#include <QVBoxLayout>

#include <iterator>

namespace {

// Lays out and paints markup as a stock document does for a widget that parses it: the
// images it names are loaded for their sizes, the backgrounds when painted.
void paintStock(const QString& markup)
{
    QTextDocument document;
    document.setHtml(markup);
    document.setTextWidth(320);
    QImage image(320, 200, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    document.drawContents(&painter, QRectF(image.rect()));
}

void showTip(QWidget* widget, const QString& tip)
{
    QToolTip::showText(widget->mapToGlobal(QPoint(1, 1)), tip, widget);
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->inherits("QTipLabel") && top->isVisible())
            top->grab();
    }
    QToolTip::hideText();
}

// Lays a text box out whole (it does the rest of a long text in steps while the event
// loop idles) and paints it.
void layOut(QTextEdit* edit)
{
    edit->resize(320, 200);
    edit->document()->documentLayout()->documentSize();
    edit->grab();
}

template<typename T, std::size_t N> const T& pick(const T (&table)[N], uint8_t byte)
{
    return table[byte % N];
}

// The length the bytes choose, in its place, as many times as they say.
QString lengths(const uint8_t* choice)
{
    namespace lengths = vutest::hostilelengths;
    const int repeats = 1 << (choice[4] % 11);
    const QString value
        = QLatin1String(pick(lengths::extremes, choice[2])) + QLatin1String(pick(lengths::units, choice[3]));
    const int properties = int(std::size(lengths::properties));
    const int which = choice[0] % (properties + int(std::size(lengths::attributes)));
    QString one;
    if (which < properties) {
        const QString declaration = QLatin1String(lengths::properties[which]) + QLatin1Char(':') + value;
        // A place of its own, or a sheet's rule for the elements of every place.
        if (choice[1] % (std::size(lengths::places) + 1) == std::size(lengths::places))
            return QStringLiteral("<style>p, td, table, ul, li, span { %1 }</style>").arg(declaration)
                + QString::fromLatin1(lengths::places[choice[1] % 4]).arg(QString()).repeated(repeats);
        one = QString::fromLatin1(pick(lengths::places, choice[1])).arg(declaration);
    } else {
        const auto& attribute = lengths::attributes[which - properties];
        const QString element = QLatin1String(attribute.element);
        const QString set = QStringLiteral("%1=\"%2\"").arg(QLatin1String(attribute.name), value);
        if (element == QLatin1String("table"))
            one = QStringLiteral("<table %1><tr><td>a</td></tr></table>").arg(set);
        else if (element == QLatin1String("td") || element == QLatin1String("th"))
            one = QStringLiteral("<table><tr><%1 %2>a</%1></tr></table>").arg(element, set);
        else
            one = QStringLiteral("<%1 %2>a<br>a</%1>").arg(element, set);
    }
    return one.repeated(repeats);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    vufuzz::startApplication();
    static const int formats[] = { Qt::PlainText, Qt::RichText, Qt::AutoText, Qt::MarkdownText, 7 };
    const int format = formats[(data[0] & 7) % 5];
    const bool length = (data[0] & 0x10) && size >= 6;
    const int start = length ? 6 : 1;
    QString markup = QString::fromUtf8(reinterpret_cast<const char*>(data + start), int(size - start));
    if (length)
        markup.prepend(lengths(data + 1));
    // Made once, before any watch: making the loader looks at the folders of libraries, and
    // the first text box and viewer painted load the application style's icons.
    static VuUiLoader loader;
    static const bool warmed = [] {
        QTextEdit box;
        layOut(&box);
        FileViewer viewer(QStringLiteral("<b>x</b>"));
        viewer.grab();
        return true;
    }();
    Q_UNUSED(warmed)
    // What the client received: the markup, lengths and all.
    vufuzz::InputBudget budget(qMax<std::size_t>(size, std::size_t(markup.size())));
    {
        vufuzz::WindowSweep sweep;
        // As a form's page holds its labels: in a view of the page's size that scrolls over
        // them, painting what it shows.
        QScrollArea view;
        view.setWidgetResizable(true);
        auto* page = new QWidget;
        QWidget& root = *page;
        root.setToolTip(markup);
        auto* layout = new QVBoxLayout(&root);
        auto* label = new QLabel(markup);
        label->setTextFormat(Qt::TextFormat(format));
        label->setWordWrap(data[0] & 8);
        layout->addWidget(label);

        vufuzz::FileOpenWatch watch;
        ServerText::containMarkup(&root);
        view.setWidget(page);
        view.resize(320, 200);
        view.grab();
        // As the widgets read them: a tip is markup when it looks like markup, a label's
        // text when its format says so or it looks like markup.
        const QString tip = root.toolTip();
        if (!tip.isEmpty())
            showTip(&root, tip);
        if (Qt::mightBeRichText(tip))
            paintStock(tip);
        const Qt::TextFormat shown = label->textFormat();
        if (shown == Qt::RichText || (shown == Qt::AutoText && Qt::mightBeRichText(label->text())))
            paintStock(label->text());
        budget.endStep("the label and the tip");

        // A form's text box, as the form loader makes it and the description sets its markup.
        if (auto* box = qobject_cast<QTextEdit*>(loader.createWidget(QStringLiteral("QTextEdit"), &root))) {
            box->setProperty("html", markup);
            layOut(box);
        }
        budget.endStep("the text box");
    }
    {
        // The viewer reads its settings when it is made, so it is made before the watch.
        FileViewer viewer(markup);
        budget.endStep("the text viewer's making");
        vufuzz::FileOpenWatch watch;
        if (auto* edit = viewer.findChild<QTextEdit*>(QStringLiteral("textEdit")))
            layOut(edit);
        budget.endStep("the text viewer's layout");
    }
    vufuzz::settle();
    return 0;
}
