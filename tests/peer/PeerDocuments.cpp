/*
 * Writes small PDF, GIF and SVG files as bytes. The PDF functions each build a list of object
 * bodies and leave the numbering, offsets and trailer to pdfFile(). An object's number is its
 * place in that list plus one, so the references written into the bodies hold as long as the order
 * of appending does.
 */
#include "peer/PeerDocuments.h"

#include <QList>

namespace PeerDocuments {

namespace {

    // Backslashes are doubled first; done last, this would also double the ones put before the
    // brackets. The text a(b) becomes (a\(b\)).
    QByteArray pdfString(const QString& text)
    {
        QByteArray out = text.toLatin1();
        out.replace('\\', "\\\\").replace('(', "\\(").replace(')', "\\)");
        return '(' + out + ')';
    }

    // The file of these objects, numbered from 1 (the first the catalog), with its
    // cross-reference table and what the trailer adds to its size and root.
    QByteArray pdfFile(const QList<QByteArray>& objects, const QByteArray& trailer)
    {
        QByteArray out = "%PDF-1.4\n";
        QList<int> offsets;
        for (int i = 0; i < objects.size(); ++i) {
            // The offset is taken before the object is written, since the cross-reference table
            // must name the byte where "1 0 obj" and its like begin.
            offsets << out.size();
            out += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
        }
        const int xref = out.size();
        // The table counts object 0, the head of the free list, so three objects give "0 4" here
        // and /Size 4 below. Each entry must be exactly 20 bytes, which is why there is a space
        // before its newline.
        out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
        for (int offset : offsets)
            out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
        out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R " + trailer
            + ">>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        return out;
    }

} // namespace

QByteArray pdf(int pages, const QString& title, const QString& heading)
{
    // Zero or a negative count still gives a document of one page.
    pages = qMax(1, pages);
    // Objects: 1 catalog, 2 page tree, 3 font, 4 info, then a page and its content each.
    QList<QByteArray> objects;
    QByteArray kids;
    // Page i is object 5 + 2i and its content 6 + 2i: with two pages, the pages are 5 and 7 and
    // the contents 6 and 8. The loop below must append them in that order.
    for (int i = 0; i < pages; ++i)
        kids += QByteArray::number(5 + 2 * i) + " 0 R ";
    objects << "<< /Type /Catalog /Pages 2 0 R >>";
    objects << "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    objects << "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    objects << (title.isEmpty() ? QByteArray("<< /Producer (vupeer) >>")
                                : "<< /Title " + pdfString(title) + " /Producer (vupeer) >>");
    for (int i = 0; i < pages; ++i) {
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                   "/Contents "
                + QByteArray::number(6 + 2 * i) + " 0 R >>";
        const QByteArray stream = "BT /F1 24 Tf 72 700 Td "
            + pdfString(QStringLiteral("%1 - page %2 of %3").arg(heading).arg(i + 1).arg(pages)) + " Tj ET";
        // The length covers the stream alone, not the newline added before endstream.
        objects << "<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream + "\nendstream";
    }

    return pdfFile(objects, "/Info 4 0 R ");
}

QByteArray pdfOfPages(const QList<QByteArray>& pages)
{
    // Pages start at object 3, right after the catalog and the page tree. An empty list gives a
    // tree with no kids and a count of 0.
    QByteArray kids;
    for (int i = 0; i < pages.size(); ++i)
        kids += QByteArray::number(3 + i) + " 0 R ";
    QList<QByteArray> objects { "<< /Type /Catalog /Pages 2 0 R >>",
                                "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size())
                                    + " >>" };
    for (const QByteArray& page : pages)
        objects << "<< /Type /Page /Parent 2 0 R " + page + " >>";
    return pdfFile(objects, QByteArray());
}

QByteArray pdfOfSharedTree(int fanOut, int levels, bool counted, int padding)
{
    fanOut = qBound(1, fanOut, 1000);
    levels = qBound(1, levels, 20);
    // Objects: 1 the catalog, 2 to levels + 1 the nodes (each naming the next fanOut times),
    // then the one page.
    QList<QByteArray> objects { "<< /Type /Catalog /Pages 2 0 R >>" };
    // Works out the count of the root first. The cap at each step also keeps the product small, at
    // most 1000000 * 1000 before it is cut.
    qint64 pages = 1;
    for (int level = 0; level < levels; ++level)
        pages = qMin<qint64>(pages * fanOut, 1000000);
    // The node of a level is object 2 + level and names object 3 + level, so with three levels the
    // nodes are 2, 3 and 4 and the page is 5. With a fanOut of 10 they state 1000, 100 and 10
    // pages. After a capped root the division can reach zero early, hence the lower bound of 1.
    for (int level = 0; level < levels; ++level) {
        const QByteArray kid = QByteArray::number(3 + level) + " 0 R ";
        QByteArray node = "<< /Type /Pages /Kids [" + kid.repeated(fanOut) + "]";
        if (counted)
            node += " /Count " + QByteArray::number(pages);
        if (level > 0)
            node += " /Parent " + QByteArray::number(1 + level) + " 0 R";
        objects << node + " >>";
        pages = qMax<qint64>(1, pages / fanOut);
    }
    objects << "<< /Type /Page /Parent " + QByteArray::number(1 + levels) + " 0 R /MediaBox [0 0 612 792] >>";
    // Appended last, so the numbers of the tree's objects do not shift.
    if (padding > 0)
        objects << "<< /Length " + QByteArray::number(padding) + " >>\nstream\n" + QByteArray(padding, 'x')
                + "\nendstream";
    return pdfFile(objects, QByteArray());
}

QByteArray pdfInfinity()
{
    // Sixty nines are close to 1e60, far above the largest single-precision value of about 3.4e38.
    // It is written out in digits because PDF numbers have no exponent form.
    return QByteArray(60, '9') + ".0";
}

QByteArray gif()
{
    // GIF89a, 4 x 4, a two-entry colour table (teal, white) and a teal square with a white
    // centre, coded with a clear code before every pixel so the codes stay three bits wide.
    static const unsigned char bytes[]
        = { 0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x04, 0x00, 0x04, 0x00, 0x80, 0x00, 0x00, 0x2a, 0x7f, 0x80,
            0xff, 0xff, 0xff, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x04, 0x00, 0x00, 0x02, 0x0d, 0x04,
            0x41, 0x10, 0x04, 0xc3, 0x10, 0x04, 0xc3, 0x10, 0x04, 0x41, 0x10, 0x05, 0x00, 0x3b };
    // The size is passed explicitly because the data contains zero bytes, at which a plain C
    // string would end.
    return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

QByteArray svg()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"240\" height=\"160\" viewBox=\"0 0 240 160\">\n"
           "  <rect width=\"240\" height=\"160\" fill=\"#f4f1e8\"/>\n"
           "  <circle cx=\"80\" cy=\"80\" r=\"50\" fill=\"#2a7f80\"/>\n"
           "  <text x=\"140\" y=\"86\" font-family=\"sans-serif\" font-size=\"20\" fill=\"#333\">Crest</text>\n"
           "</svg>\n";
}

} // namespace PeerDocuments
