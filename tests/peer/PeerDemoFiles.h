#pragma once

class PeerMenuServer;
class QUrl;

// The user's files, printers, menu history and web page of the standalone scripted server:
// folders with a text, PNG, JPEG, GIF and SVG images and a multi-page PDF to view, a
// menu-history file, two printers, and the demo menu's web entry opening webPage inside
// the client.
namespace PeerDemoFiles {

// Files the user's own tree already holds (kept from an earlier run) are left as they are.
void setUp(PeerMenuServer& menu, const QUrl& webPage);

} // namespace PeerDemoFiles
