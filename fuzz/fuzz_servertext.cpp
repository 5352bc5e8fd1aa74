// Markup of the server's that is shown formatted (a form description's labels and tips),
// in whatever shape it comes: the first byte chooses the format the label was given
// (plain, rich, automatic, Markdown or a number Qt does not know) and whether it wraps;
// the rest, read as UTF-8, is the label's text and the tip of the widget around it. The
// helper that contains markup goes over both; then a stock label shows what it left, a
// tool tip shows the contained tip, and stock text documents, which load what markup
// names from the disk, lay out and paint both where the widgets read them as markup.
// None of this may open a file: every open of the process is watched meanwhile
// (FileOpenWatch), and the first one stops the run.

#include "FileOpenWatch.h"
#include "FuzzSupport.h"

#include "base/ServerText.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTextDocument>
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    vufuzz::startApplication();
    static const int formats[] = { Qt::PlainText, Qt::RichText, Qt::AutoText, Qt::MarkdownText, 7 };
    const int format = formats[(data[0] & 7) % 5];
    const QString markup = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), int(size - 1));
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
    }
    vufuzz::settle();
    return 0;
}
