#pragma once

#include "menu.pb.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

namespace vufuzz {

// Menu trees as a menu server sends them, built from the fuzzer's bytes: titles from
// pieces the title rule cuts ("menu" endings, colons, blanks) and from bytes, paths, long
// descriptions and access-code hashes, a few levels deep.
class MenuTreeMaker
{
public:
    static std::string someTitle(FuzzedDataProvider& in);
    // Fills data and, below it, at most budget further entries (counted down).
    static void build(Menu::MenuData& data, FuzzedDataProvider& in, int depth, int& budget);
};

} // namespace vufuzz
