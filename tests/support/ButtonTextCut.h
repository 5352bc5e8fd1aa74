#pragma once

#include "base/WindowTextFit.h"

#include <QFontMetrics>
#include <QPushButton>
#include <QRect>
#include <QString>

namespace vutest {

// How a push button's text is cut, or nothing where its contents hold it whole: as wide
// as its advance (a glyph may overhang that by a pixel), as high as its ink.
inline QString buttonTextCut(const QPushButton* button)
{
    const QRect contents = WindowTextFit::buttonContents(button);
    const QFontMetrics metrics = button->fontMetrics();
    const int width = metrics.size(Qt::TextShowMnemonic, button->text()).width();
    const int height = metrics.tightBoundingRect(button->text()).height();
    if (contents.width() >= width && contents.height() >= height)
        return QString();
    return QStringLiteral("\"%1\" is %2 x %3, has %4 x %5")
        .arg(button->text())
        .arg(width)
        .arg(height)
        .arg(contents.width())
        .arg(contents.height());
}

} // namespace vutest
