#pragma once

#include "base/LayoutRuns.h"

#include <QString>

#include <functional>

class QMimeData;
class QTextCursor;
class QTextDocument;

// LayoutRuns for a document that is shown and may be copied, saved or printed: what its
// layout needs is added to the document itself, in characters marked by their format, and
// what leaves the document (its plain text, its markup, a copied selection) leaves without
// them, as the text came.
class DocumentRuns
{
public:
    // Sets the content of a text box's document (setContent fills it) and, where the content
    // may need it (mayNeed: LayoutRuns::markupMayNeed of markup, or whether the plan of a plain
    // text needs anything), adds what its layout needs, as one change: the layout of a
    // document that is shown lays the content out once, after the additions; neither is
    // kept for undoing. Other content is set as it is.
    static void fill(QTextDocument* document, bool mayNeed, const std::function<void()>& setContent);

    // Gives every paragraph what its layout needs; the number of characters added.
    static int addTo(QTextDocument* document, LayoutRuns::Words words);
    // Takes out every character added; the number taken out.
    static int removeFrom(QTextDocument* document);

    // The document's plain text and markup, as QTextDocument gives them, without what was
    // added.
    static QString plainText(const QTextDocument& document);
    static QString html(const QTextDocument& document);

    // What copying the selection gives (plain text, markup and an OpenDocument text, as a
    // text edit gives them) without what was added; null when the selection holds nothing
    // added, so that the edit's own copy applies.
    static QMimeData* mimeData(const QTextCursor& selection);
};
