#pragma once

#include "terminal/QVTLayout.h"

#include <QString>
#include <QStringList>

namespace vutest {

// The text of every line of a layout, "|" between lines, empty lines at the end left out:
// a screen reads as one short string in a test table.
inline QString screenText(const QVTLayout& layout)
{
    QStringList lines;
    for (int i = 0; i < layout.lineCount(); ++i) {
        QString text;
        for (const QVTChar& cell : layout.lineAt(i).chars())
            text.append(cell.c());
        lines.append(text);
    }
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(QLatin1Char('|'));
}

// Text and format of every cell, for comparing two screens exactly.
inline QString screenDump(const QVTLayout& layout)
{
    QString dump;
    for (int i = 0; i < layout.lineCount(); ++i) {
        for (const QVTChar& cell : layout.lineAt(i).chars()) {
            const QVTCharFormat& f = cell.format();
            dump += QStringLiteral("%1/%2/%3/%4/%5 ")
                        .arg(cell.c())
                        .arg(f.foreground().name(), f.background().name())
                        .arg(f.font().weight())
                        .arg(f.font().underline());
        }
        dump += QLatin1Char('\n');
    }
    return dump;
}

} // namespace vutest
