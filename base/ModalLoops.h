#pragma once

// Ends what holds the user's input away from everything else: every modal dialog and
// popup open now, each answered as a user cancelling it would answer it, innermost first.
// A message box is answered with its escape button (the one Esc presses), or, having none,
// rejected; any other dialog is rejected; a popup, or another modal window, is closed. Each
// nested event loop returns once control comes back to it; the code after each exec()
// checks, as everywhere, what it still may use.
//
// Used when the link to the server is lost: a question the lost session asked (a print or
// Save As dialog, a file dialog, a box) is void then, and would otherwise hold the
// keyboard and the mouse away from the log-in dialog.
namespace ModalLoops {

// How many it ended.
int cancelAll();

} // namespace ModalLoops
