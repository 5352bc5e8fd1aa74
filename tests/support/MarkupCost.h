#pragma once

#include <QtGlobal>

class QString;
class QTextDocument;
class QTextFrame;

namespace vutest {

// What Qt built from markup, weighed as laying it out costs: each character of text and each place of
// a table's grid (as many characters' worth as MarkupTables::CellWork) twice for each table
// around it; each list by the square of its items. Counted from the document, not timed, so
// that a busy machine does not move it. Also its floating frames, the deepest indent of a
// list and its pictures.
struct MarkupCost
{
    qint64 work = 0;
    qint64 listWork = 0;
    int tableDepth = 0;
    int floating = 0;
    int deepestList = 0;
    int pictures = 0;

    explicit MarkupCost(const QTextDocument& document);
    // Of markup as a stock document reads it (a label's or a tip's text).
    static MarkupCost ofMarkup(const QString& markup);

    // The most that markup of the given length may build.
    static qint64 allowedWork(int markupLength);
    static qint64 allowedListWork(int markupLength);

private:
    void visit(QTextFrame* frame, int depth);
};

} // namespace vutest
