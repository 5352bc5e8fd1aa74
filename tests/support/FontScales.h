#pragma once

#include <QTest>

namespace vutest {

// The rows of a test run at every font scale the settings dialog offers (50 % to 200 %,
// its steps of 25), in the column "scale".
inline void addFontScaleRows()
{
    QTest::addColumn<int>("scale");
    for (int scale = 50; scale <= 200; scale += 25)
        QTest::addRow("%d %%", scale) << scale;
}

} // namespace vutest
