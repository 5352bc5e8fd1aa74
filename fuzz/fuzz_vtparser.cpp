// A terminal process's bytes into the screen model, once whole and once cut at a point
// the fuzzer chooses. Either way the screen must be the same, no line may be wider than
// the screen, the cursor must stay on it, the buffer within its line limit, and the
// parameters of a sequence within their clamp.

#include "FuzzSupport.h"

#include "terminal/QVTLayout.h"
#include "terminal/QVTParser.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

void checkBounds(const QVTParser& parser, const QVTLayout& layout)
{
    if (layout.lineCount() < QVTLayout::MinLines || layout.lineCount() > QVTLayout::MaxLines)
        vufuzz::fail("the buffer left its line limits");
    for (int i = 0; i < layout.lineCount(); ++i) {
        if (layout.lineAt(i).size() > QVTLayout::Columns)
            vufuzz::fail("a line is wider than the screen");
    }
    const QPoint cursor = parser.cursorPos();
    if (cursor.x() < 0 || cursor.x() >= QVTLayout::Columns || cursor.y() < 0 || cursor.y() >= layout.lineCount())
        vufuzz::fail("the cursor left the screen");
    const QVector<int> params = parser.params();
    if (params.size() > QVTParser::MaxParams)
        vufuzz::fail("more parameters kept than the limit");
    for (int value : params) {
        if (value < 0 || value > QVTParser::MaxParamValue)
            vufuzz::fail("a parameter escaped its clamp");
    }
}

bool sameScreen(const QVTParser& a, const QVTLayout& la, const QVTParser& b, const QVTLayout& lb)
{
    if (a.cursorPos() != b.cursorPos() || a.state() != b.state() || a.params() != b.params()
        || a.insertMode() != b.insertMode() || a.cursorKeysMode() != b.cursorKeysMode()
        || a.pendingWrap() != b.pendingWrap() || !(a.currentFormat() == b.currentFormat())
        || la.lineCount() != lb.lineCount())
        return false;
    for (int i = 0; i < la.lineCount(); ++i) {
        const QVector<QVTChar>& x = la.lineAt(i).chars();
        const QVector<QVTChar>& y = lb.lineAt(i).chars();
        if (x.size() != y.size())
            return false;
        for (int j = 0; j < x.size(); ++j) {
            if (x.at(j).c() != y.at(j).c() || !(x.at(j).format() == y.at(j).format()))
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vufuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    FuzzedDataProvider in(bytes, size);
    const size_t cut = in.ConsumeIntegral<uint16_t>();
    const std::string rest = in.ConsumeRemainingBytesAsString();
    const QByteArray data(rest.data(), int(rest.size()));
    const int at = int(cut % (size_t(data.size()) + 1));

    QVTLayout wholeLayout;
    QVTParser whole(wholeLayout);
    whole.feed(data);
    checkBounds(whole, wholeLayout);

    QVTLayout splitLayout;
    QVTParser split(splitLayout);
    split.feed(data.left(at));
    checkBounds(split, splitLayout);
    split.feed(data.mid(at));
    checkBounds(split, splitLayout);

    if (!sameScreen(whole, wholeLayout, split, splitLayout))
        vufuzz::fail("input cut in two drew another screen than the same input whole");
    return 0;
}
