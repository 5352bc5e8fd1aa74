#pragma once

#include <QString>

class QMessageBox;

// A warning about what a web page did that stands on its own: it has no parent, since the
// page that tells may close at once (after its download), and it opens without waiting for
// an answer, so that no nested event loop runs inside the web engine's signals. It deletes
// itself when closed. Its texts show as plain text (MessageBoxTexts).
class WebNotice
{
public:
    static QMessageBox* open(const QString& title, const QString& text, const QString& informativeText = QString());
};
