#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Small real documents for the scripted server, made without a GUI (the standalone server
// runs as a console program): each is valid for its format's readers.
namespace PeerDocuments {

// A PDF of pages pages (US Letter), each saying "<heading> - page <n> of <pages>", with
// the title in its information dictionary when one is given.
QByteArray pdf(int pages, const QString& title = QString(), const QString& heading = QStringLiteral("Report"));
// A PDF of one page for each entry of pages, written as a server may write it: the entry
// is what stands in the page's dictionary besides its type and parent ("/MediaBox [0 0
// 612 792]", a crop box, a rotation), numbers the PDF engine reads as infinite, huge or
// empty included. Its pages draw nothing.
QByteArray pdfOfPages(const QList<QByteArray>& pages);
// A PDF whose page tree names one node fanOut times at each of levels levels, over one page
// (US Letter): a few hundred bytes that the PDF engine counts as fanOut^levels pages (at most
// a million). With counted, each node states its count of pages, else the engine counts them.
// With padding, the file holds an object of that many bytes besides, which nothing names.
QByteArray pdfOfSharedTree(int fanOut, int levels, bool counted = true, int padding = 0);
// A number too large for the PDF engine's floating point: it reads it as infinite.
QByteArray pdfInfinity();
// A 4 x 4 GIF of two colours.
QByteArray gif();
// A small SVG drawing with a circle and a caption.
QByteArray svg();

} // namespace PeerDocuments
