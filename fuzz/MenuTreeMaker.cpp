/*
 * Grows a menu tree depth first: each entry draws its own title and optional texts, then its
 * children, from one provider and one shared budget.
 */
#include "MenuTreeMaker.h"

namespace vufuzz {

std::string MenuTreeMaker::someTitle(FuzzedDataProvider& in)
{
    static const char* const pieces[] = { "Main", " Menu", " main menu", "MASTER MENU", ":",    "::",     " ",
                                          "\t",   "Sub",   "menu",       "\xa0",        "\xe9", "AR/LIST" };
    std::string title;
    const int count = in.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < count; ++i) {
        if (in.ConsumeBool())
            title += pieces[in.ConsumeIntegralInRange<size_t>(0, std::size(pieces) - 1)];
        else
            title += in.ConsumeRandomLengthString(12);
    }
    return title;
}

void MenuTreeMaker::build(Menu::MenuData& data, FuzzedDataProvider& in, int depth, int& budget)
{
    data.set_shortdesc(someTitle(in));
    if (in.ConsumeBool())
        data.set_menupath(in.ConsumeRandomLengthString(24));
    if (in.ConsumeBool())
        data.set_longdesc(in.ConsumeRandomLengthString(24));
    if (in.ConsumeBool())
        data.set_password(in.ConsumeRandomLengthString(16));
    // Entries at depth 8 get no children and draw no count, so a tree begun at depth 0 has at most
    // nine levels.
    const int children = depth < 8 ? in.ConsumeIntegralInRange(0, 6) : 0;
    // The budget is shared by reference, so a large first child can leave its later siblings
    // nothing. At zero, the entry's own fields are still filled.
    for (int i = 0; i < children && budget > 0; ++i) {
        --budget;
        build(*data.add_menudata(), in, depth + 1, budget);
    }
}

} // namespace vufuzz
