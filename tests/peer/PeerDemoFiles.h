#pragma once

class PeerMenuServer;
class QUrl;

// The users' files, printers, menu history and web page of the standalone scripted server:
// folders with a text, PNG, JPEG, GIF and SVG images and a multi-page PDF to view, a
// menu-history file, two printers, and the demo menu's web entry opening webPage inside
// the client.
namespace PeerDemoFiles {

// The files go into the tree every user's directory starts with, so it is called before
// anyone logs in; a user kept from an earlier run keeps the directory as it was left.
void setUp(PeerMenuServer& menu, const QUrl& webPage);

} // namespace PeerDemoFiles
