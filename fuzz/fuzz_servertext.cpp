// Markup of the server's that is shown formatted (a form description's labels, tips and
// text boxes, a text file in the viewer), in whatever shape it comes: the first byte
// chooses the format the label was given (plain, rich, automatic, Markdown or a number Qt
// does not know) and whether it wraps; the rest, read as UTF-8, is the label's text, the
// tip of the widget around it, a form's text box's markup and a text file's. The helper
// that contains markup goes over the label and the tip; then a stock label shows what it
// left, a tool tip shows the contained tip, and stock text documents, which load what
// markup names from the disk, lay out and paint both where the widgets read them as
// markup. A text box made by the form loader takes the markup as a description sets it,
// and the text viewer shows it; both lay it out whole and paint it.
// None of this may open a file: every open of the process is watched meanwhile
// (FileOpenWatch), and the first one stops the run. Nor may it cost more than any input
// may (InputBudget): markup that builds far more than its length (tables inside tables,
// wide spans) is contained before anything lays it out.

#include "FileOpenWatch.h"
#include "FuzzSupport.h"
#include "InputBudget.h"

#include "base/ServerText.h"
#include "classic/VuUiLoader.h"
#include "files/FileViewer.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolTip>
#include <QVBoxLayout>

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    vufuzz::startApplication();
    static const int formats[] = { Qt::PlainText, Qt::RichText, Qt::AutoText, Qt::MarkdownText, 7 };
    const int format = formats[(data[0] & 7) % 5];
    const QString markup = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), int(size - 1));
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
    vufuzz::InputBudget budget(size);
    {
        vufuzz::WindowSweep sweep;
        QWidget root;
        root.setToolTip(markup);
        auto* layout = new QVBoxLayout(&root);
        auto* label = new QLabel(markup);
        label->setTextFormat(Qt::TextFormat(format));
        label->setWordWrap(data[0] & 8);
        layout->addWidget(label);

        vufuzz::FileOpenWatch watch;
        ServerText::containMarkup(&root);
        root.resize(320, 200);
        root.grab();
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
