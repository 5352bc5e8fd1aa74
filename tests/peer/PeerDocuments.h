#pragma once

#include <QByteArray>
#include <QString>

// Small real documents for the scripted server, made without a GUI (the standalone server
// runs as a console program): each is valid for its format's readers.
namespace PeerDocuments {

// A PDF of pages pages (US Letter), each saying "<heading> - page <n> of <pages>", with
// the title in its information dictionary when one is given.
QByteArray pdf(int pages, const QString& title = QString(), const QString& heading = QStringLiteral("Report"));
// A 4 x 4 GIF of two colours.
QByteArray gif();
// A small SVG drawing with a circle and a caption.
QByteArray svg();

} // namespace PeerDocuments
