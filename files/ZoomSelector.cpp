/*
 * Fills a fixed list of zoom steps and turns each change of the current entry into signals for a
 * PDF view. The slots only move the index; onCurrentIndexChanged does the emitting, whether the
 * user or a slot made the change.
 */
#include "files/ZoomSelector.h"

namespace {

// Both indexes follow the order of the constructor's list: 0 and 1 are the fit modes, 2 is "12%",
// 8 is "100%". An entry added before them shifts them.
const int firstPercentIndex = 2;
const int resetIndex = 8;

} // namespace

ZoomSelector::ZoomSelector(QWidget* parent)
    : QComboBox(parent)
{
    setEditable(false);
    for (const char* text :
         { "Fit Width", "Fit Page", "12%", "25%", "33%", "50%", "66%", "75%", "100%", "125%", "150%", "200%", "400%" })
        addItem(QString::fromLatin1(text));
    // Connected only now, so that filling the list emits nothing.
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &ZoomSelector::onCurrentIndexChanged);
}

void ZoomSelector::zoomIn()
{
    const int index = currentIndex();
    // A fit mode has no neighbouring percentage, so stepping from it goes to 100%.
    if (index < firstPercentIndex)
        setCurrentIndex(resetIndex);
    else if (index < count() - 1)
        setCurrentIndex(index + 1);
}

void ZoomSelector::zoomOut()
{
    const int index = currentIndex();
    if (index < firstPercentIndex)
        setCurrentIndex(resetIndex);
    else if (index > firstPercentIndex)
        setCurrentIndex(index - 1);
}

void ZoomSelector::reset()
{
    setCurrentIndex(resetIndex);
}

void ZoomSelector::onCurrentIndexChanged(int index)
{
    const QString text = itemText(index);
    if (text == QLatin1String("Fit Width")) {
        emit zoomModeChanged(QPdfView::FitToWidth);
    } else if (text == QLatin1String("Fit Page")) {
        emit zoomModeChanged(QPdfView::FitInView);
    } else {
        QString digits = text;
        digits.remove(QLatin1Char('%'));
        bool ok = false;
        const int percent = digits.toInt(&ok, 10);
        const double factor = ok ? percent / 100.0 : 1.0;
        // The mode goes first, because QPdfView uses the factor only in CustomZoom; "66%" gives
        // 0.66.
        emit zoomModeChanged(QPdfView::CustomZoom);
        emit zoomFactorChanged(factor);
    }
}
