// Real documents through the markup roads, each beside stock Qt's reading of the same markup:
// the text box's and the text viewer's road (what the box's document holds after its markup
// setter) and the label's and tip's road (the markup a label is given, read back by a
// document). For each document: is the plain text the same, are the list items the same (with
// their numbering and text), the tables as many, the blocks as many; and apart from those, are
// the formats the user sees the same, run by run? Prints a line for each document that
// differs and a summary. The roads leave pictures out (a stand-in holds their place): a
// document that differs only by its pictures is compared again with a stock reading of the
// same markup with its pictures left out the same way, and counted apart. The documents are
// named one a line in a list file:
// With --pixels, each road's first screen is also compared, pixel for pixel, with the same
// stock widget given the markup as it came (or its twin without pictures): the text box's at
// 800 x 600, and a label's of that width.
//   QT_QPA_PLATFORM=offscreen bench_realdocs LIST [--detail] [--pixels]

#include "base/BoundedMarkup.h"
#include "base/ContainedTextEdit.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCodec>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <cstdio>
#include <cstring>

namespace {

// What is compared of a document.
struct Shape
{
    QString text;
    QStringList items; // "list/number/text" for each list item, in order
    int tables = 0;
    int tableDepth = 0;
    int blocks = 0;
    // The formats the user sees, run by run (links all alike: the roads point them at the
    // document itself); told apart from the four above.
    QStringList formats;
};

QString colour(const QBrush& brush)
{
    return brush.style() == Qt::NoBrush ? QString() : brush.color().name(QColor::HexArgb);
}

QString blockLook(const QTextBlockFormat& format)
{
    return QStringLiteral("B%1 %2 %3 %4 %5 %6 %7 %8 %9")
        .arg(int(format.alignment()))
        .arg(format.topMargin())
        .arg(format.bottomMargin())
        .arg(format.leftMargin())
        .arg(format.rightMargin())
        .arg(format.indent())
        .arg(format.textIndent())
        .arg(format.headingLevel())
        .arg(colour(format.background()) + (format.nonBreakableLines() ? QStringLiteral(" pre") : QString()));
}

QString charLook(const QTextCharFormat& format)
{
    return QStringLiteral("C%1 %2 %3 %4 %5 %6 %7 %8 %9")
        .arg(format.fontWeight())
        .arg(format.fontItalic())
        .arg(format.fontUnderline() * 2 + format.fontStrikeOut())
        .arg(format.fontPointSize())
        .arg(format.intProperty(QTextFormat::FontPixelSize))
        .arg(format.fontFamilies().toStringList().join(QLatin1Char(',')))
        .arg(int(format.verticalAlignment()))
        .arg(colour(format.foreground()) + QLatin1Char('/') + colour(format.background()))
        .arg(format.isAnchor());
}

void countTables(QTextFrame* frame, int depth, Shape& shape)
{
    const QList<QTextFrame*> children = frame->childFrames();
    for (QTextFrame* child : children) {
        const bool table = qobject_cast<QTextTable*>(child) != nullptr;
        if (table) {
            ++shape.tables;
            shape.tableDepth = std::max(shape.tableDepth, depth + 1);
        }
        countTables(child, depth + (table ? 1 : 0), shape);
    }
}

// What a road adds for the layout of long runs is not the document's text.
QString withoutAdded(QString text)
{
    text.remove(QChar(0x200b));
    text.remove(QChar(0x034f));
    return text;
}

Shape shapeOf(const QTextDocument& document, const QString& plainText)
{
    Shape shape;
    shape.text = withoutAdded(plainText);
    shape.blocks = document.blockCount();
    QHash<QTextList*, int> lists;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        shape.formats += blockLook(block.blockFormat());
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QString look = charLook(fragment.fragment().charFormat());
            const QString text = withoutAdded(fragment.fragment().text());
            if (text.isEmpty())
                continue;
            if (shape.formats.last().startsWith(look + QLatin1Char('|')))
                shape.formats.last() += text;
            else
                shape.formats += look + QLatin1Char('|') + text;
        }
        QTextList* list = block.textList();
        if (!list)
            continue;
        const int id = lists.value(list, lists.size());
        lists.insert(list, id);
        shape.items += QStringLiteral("%1/%2/%3/%4")
                           .arg(id)
                           .arg(list->format().style())
                           .arg(list->itemNumber(block))
                           .arg(withoutAdded(block.text()).left(40));
    }
    countTables(document.rootFrame(), 0, shape);
    return shape;
}

struct Verdict
{
    bool text = true, items = true, tables = true, blocks = true;
    bool formats = true;
    bool same() const { return text && items && tables && blocks; }
};

Verdict compare(const Shape& stock, const Shape& road)
{
    Verdict verdict;
    verdict.text = stock.text == road.text;
    verdict.items = stock.items == road.items;
    verdict.tables = stock.tables == road.tables;
    verdict.blocks = stock.blocks == road.blocks;
    verdict.formats = stock.formats == road.formats;
    return verdict;
}

QString describe(const Verdict& verdict, const Shape& stock, const Shape& road, bool detail)
{
    QStringList parts;
    if (!verdict.text) {
        int at = 0;
        while (at < stock.text.size() && at < road.text.size() && stock.text.at(at) == road.text.at(at))
            ++at;
        parts += QStringLiteral("text %1/%2 chars").arg(stock.text.size()).arg(road.text.size());
        if (detail) {
            parts += QStringLiteral("\n    stock: [%1]\n    road:  [%2]")
                         .arg(stock.text.mid(std::max(0, at - 40), 120).replace(QLatin1Char('\n'), QChar(0x2424)),
                              road.text.mid(std::max(0, at - 40), 120).replace(QLatin1Char('\n'), QChar(0x2424)));
        }
    }
    if (!verdict.items) {
        parts += QStringLiteral("items %1/%2").arg(stock.items.size()).arg(road.items.size());
        if (detail) {
            int at = 0;
            while (at < stock.items.size() && at < road.items.size() && stock.items.at(at) == road.items.at(at))
                ++at;
            parts += QStringLiteral("\n    first differing item %1: stock [%2] road [%3]")
                         .arg(at)
                         .arg(stock.items.value(at), road.items.value(at));
        }
    }
    if (!verdict.tables)
        parts += QStringLiteral("tables %1/%2 (depth %3/%4)")
                     .arg(stock.tables)
                     .arg(road.tables)
                     .arg(stock.tableDepth)
                     .arg(road.tableDepth);
    if (!verdict.blocks)
        parts += QStringLiteral("blocks %1/%2").arg(stock.blocks).arg(road.blocks);
    if (!verdict.formats) {
        int at = 0;
        while (at < stock.formats.size() && at < road.formats.size() && stock.formats.at(at) == road.formats.at(at))
            ++at;
        parts += QStringLiteral("formats from run %1 of %2").arg(at).arg(stock.formats.size());
        if (detail)
            parts += QStringLiteral("\n    stock: [%1]\n    road:  [%2]")
                         .arg(stock.formats.value(at).left(100), road.formats.value(at).left(100));
    }
    return parts.join(QStringLiteral("; "));
}

// A loader of nothing, as the roads' documents: a stock edit would draw a picture it does not
// find as a stand-in of its own.
struct Unloading : QTextEdit
{
    QVariant loadResource(int, const QUrl&) override { return QVariant(); }
};

QImage firstScreen(QWidget& widget)
{
    widget.setFixedSize(800, 600);
    widget.show();
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_realdocs LIST [--detail]\n");
        return 2;
    }
    bool detail = false, pixels = false;
    for (int index = 2; index < argc; ++index) {
        detail = detail || std::strcmp(argv[index], "--detail") == 0;
        pixels = pixels || std::strcmp(argv[index], "--pixels") == 0;
    }
    QFile list(QString::fromLocal8Bit(argv[1]));
    if (!list.open(QIODevice::ReadOnly))
        return 2;
    int documents = 0, rich = 0, boxSame = 0, labelSame = 0, labelRich = 0, boxPictures = 0, labelPictures = 0,
        boxFormats = 0, labelFormats = 0, boxPixels = 0, labelPixels = 0;
    const QRegularExpression picture(QStringLiteral("<img\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    qint64 largest = 0;
    QString largestName;
    ContainedTextEdit edit;
    while (!list.atEnd()) {
        const QString path = QString::fromLocal8Bit(list.readLine().trimmed());
        QFile file(path);
        if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        const QString markup = QTextCodec::codecForHtml(bytes, QTextCodec::codecForName("UTF-8"))->toUnicode(bytes);
        ++documents;
        if (bytes.size() > largest) {
            largest = bytes.size();
            largestName = path;
        }

        QTextDocument stockDocument;
        stockDocument.setHtml(markup);
        const Shape stock = shapeOf(stockDocument, stockDocument.toPlainText());

        const bool boxRich = BoundedMarkup::contain(markup).markup;
        rich += boxRich;
        edit.setMarkup(markup);
        const Shape box = shapeOf(*edit.document(), edit.toPlainText());

        const BoundedMarkup::Contained contained = BoundedMarkup::contain(markup, {}, BoundedMarkup::Runs::InMarkup);
        labelRich += contained.markup;
        QTextDocument labelDocument;
        if (contained.markup)
            labelDocument.setHtml(contained.text);
        else
            labelDocument.setPlainText(contained.text);
        const Shape label = shapeOf(labelDocument, labelDocument.toPlainText());

        Verdict boxVerdict = compare(stock, box);
        Verdict labelVerdict = compare(stock, label);
        boxSame += boxVerdict.same();
        labelSame += labelVerdict.same();
        // Against the twin without pictures, where the pictures are what differs.
        Shape reference = stock;
        if (markup.contains(picture)) {
            QTextDocument withoutPictures;
            withoutPictures.setHtml(QString(markup).replace(picture, QStringLiteral("<span></span>")));
            reference = shapeOf(withoutPictures, withoutPictures.toPlainText());
            const Verdict boxTwin = compare(reference, box);
            const Verdict labelTwin = compare(reference, label);
            boxPictures += !boxVerdict.same() && boxTwin.same();
            labelPictures += !labelVerdict.same() && labelTwin.same();
            boxVerdict = boxTwin;
            labelVerdict = labelTwin;
        }
        if (pixels) {
            const QString shownMarkup
                = markup.contains(picture) ? QString(markup).replace(picture, QStringLiteral("<span></span>")) : markup;
            Unloading stockEdit;
            stockEdit.setFont(edit.font());
            stockEdit.setHtml(shownMarkup);
            ContainedTextEdit shownEdit;
            shownEdit.setMarkup(markup);
            const bool boxLooks = firstScreen(stockEdit) == firstScreen(shownEdit);
            QLabel stockLabel(shownMarkup);
            stockLabel.setWordWrap(true);
            stockLabel.setTextFormat(Qt::RichText);
            QLabel shownLabel;
            shownLabel.setWordWrap(true);
            shownLabel.setTextFormat(contained.markup ? Qt::RichText : Qt::PlainText);
            shownLabel.setText(contained.text);
            const bool labelLooks = firstScreen(stockLabel) == firstScreen(shownLabel);
            boxPixels += boxLooks;
            labelPixels += labelLooks;
            if (!boxLooks || !labelLooks)
                std::printf("%s: first screen differs:%s%s\n", qPrintable(path), boxLooks ? "" : " box",
                            labelLooks ? "" : " label");
        }
        boxFormats += boxVerdict.formats;
        labelFormats += labelVerdict.formats;
        const auto shown = [&](const Verdict& verdict) { return verdict.same() && verdict.formats; };
        if (!shown(boxVerdict) || !shown(labelVerdict)) {
            std::printf("%s (%lld bytes%s)\n", qPrintable(path), qint64(bytes.size()),
                        boxRich ? "" : ", past the bound");
            if (!shown(boxVerdict))
                std::printf("  box:   %s\n", qPrintable(describe(boxVerdict, reference, box, detail)));
            if (!shown(labelVerdict))
                std::printf("  label: %s\n", qPrintable(describe(labelVerdict, reference, label, detail)));
            std::fflush(stdout);
        }
    }
    std::printf(
        "\n%d documents, %d read as rich text on the box's road and %d on the label's; the box's road "
        "identical in %d, the label's in %d; identical but for the pictures left out: the box's %d, the label's %d; "
        "formats the same (pictures aside): the box's %d, the label's %d; the largest %lld bytes (%s)\n",
        documents, rich, labelRich, boxSame, labelSame, boxPictures, labelPictures, boxFormats, labelFormats, largest,
        qPrintable(largestName));
    if (pixels)
        std::printf("first screens the same (pictures aside): the box's %d, the label's %d\n", boxPixels, labelPixels);
    return 0;
}
