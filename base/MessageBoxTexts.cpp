#include "base/MessageBoxTexts.h"

#include "base/ContainedTextEdit.h"
#include "base/LayoutRuns.h"
#include "base/ServerText.h"

#include <QAbstractTextDocumentLayout>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>
#include <QStringList>
#include <QTextEdit>

#include <algorithm>

namespace {

// The start of a text, at most so many lines and characters of it, with an ellipsis when
// that is not the whole text.
QString startOf(const QString& text, int lines, int characters)
{
    int end = 0;
    for (int line = 0; line < lines && end >= 0; ++line)
        end = text.indexOf(QLatin1Char('\n'), end + (line > 0 ? 1 : 0));
    int cut = end < 0 ? text.size() : end;
    cut = std::min(cut, characters);
    return cut >= text.size() ? text : text.left(cut) + QChar(0x2026);
}

// A layout that lays out nothing, for a document that is never shown.
class NoLayout : public QAbstractTextDocumentLayout
{
public:
    using QAbstractTextDocumentLayout::QAbstractTextDocumentLayout;
    void draw(QPainter*, const PaintContext&) override { }
    int hitTest(const QPointF&, Qt::HitTestAccuracy) const override { return -1; }
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override { return {}; }
    QRectF frameBoundingRect(QTextFrame*) const override { return {}; }
    QRectF blockBoundingRect(const QTextBlock&) const override { return {}; }

protected:
    void documentChanged(int, int, int) override { }
};

// The box's details shown by a text box of ours in place of the box's own, which copies what
// it holds and which the box copies from, so that nothing may be added to its text: ours adds
// what the layout of long runs needs (DocumentRuns) and copies the text as it came. The box's
// own stays, hidden, with the details as they came, for the box to copy, and is not laid out
// (a hidden widget is still resized, and lays out its text).
void showDetailsContained(QMessageBox* box, const QString& details)
{
    auto* own = box->findChild<QTextEdit*>();
    QWidget* holder = own ? own->parentWidget() : nullptr;
    if (!holder || !holder->layout()) {
        box->setDetailedText(details);
        return;
    }
    auto* shown = new ContainedTextEdit(holder);
    shown->setReadOnly(true);
    shown->setMinimumSize(own->minimumSize());
    shown->setMaximumSize(own->maximumSize());
    shown->setSizePolicy(own->sizePolicy());
    shown->setPlainText(details);
    delete holder->layout()->replaceWidget(own, shown);
    own->hide();
    own->document()->setDocumentLayout(new NoLayout(own->document()));
    // Through the document's own setter, which lays nothing out (the edit's would lay out
    // the paragraph its cursor is in).
    own->document()->setPlainText(details);
}

} // namespace

void MessageBoxTexts::set(QMessageBox* box, const QString& text, const QString& informativeText)
{
    const QWidget* parent = box->parentWidget();
    const QScreen* screen = parent ? parent->screen() : box->screen();
    const int screenHeight = screen ? screen->availableGeometry().height() : 768;
    // The third of the screen is shared between the texts that are given.
    const int texts = (text.isEmpty() ? 0 : 1) + (informativeText.isEmpty() ? 0 : 1);
    const int lines
        = std::max(4, screenHeight / 3 / std::max(1, box->fontMetrics().lineSpacing()) / std::max(1, texts));
    const int characters = lines * CharactersPerLine;
    const QString shownText = startOf(text, lines, characters);
    const QString shownInformative = startOf(informativeText, lines, characters);
    box->setText(ServerText::forAutoText(shownText));
    box->setInformativeText(ServerText::forAutoText(shownInformative));
    QStringList whole;
    if (shownText != text)
        whole << text;
    if (shownInformative != informativeText)
        whole << informativeText;
    if (whole.isEmpty())
        return;
    const QString details = whole.join(QStringLiteral("\n\n"));
    if (LayoutRuns::plan(details, LayoutRuns::Words::Broken).isEmpty()) {
        box->setDetailedText(details);
        return;
    }
    // The box makes its details and their button for any text; the text itself goes to
    // them once they lay nothing out.
    box->setDetailedText(QStringLiteral(" "));
    showDetailsContained(box, details);
}
