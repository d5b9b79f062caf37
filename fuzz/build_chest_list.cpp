// The build chest's list file, read from the package folder at start-up: every line gives a
// menu path from "main" down to the building's own name, without line breaks, and the menu
// tree holds each path the store names.
#include "fuzz/fuzz_check.h"
#include "mods/handle_schematics/build_chest.h"

using namespace tessera;
using namespace tessera::handle_schematics;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BuildChest chest;
    chest.add_entry({"main"});
    for (const std::string& line : list_file_lines(fuzz::text_of(data, size))) {
        fuzz::check(!line.empty(), "lines are never empty");
        fuzz::check(line.find_first_of("\r\n") == std::string::npos, "lines hold no line break");
        const auto e = list_file_entry(line, "");
        if (!e) {
            // Only a line that is nothing but an ending names no building.
            fuzz::check(line == ".qdf" || line == ".we" || line == ".schematic",
                        "every other line names a building");
            continue;
        }
        fuzz::check(e->path.size() >= 3 && e->path.front() == "main", "paths start at the menu's top");
        fuzz::check(e->path.back() == e->building_name, "paths end at the building");
        chest.add_entry(e->path);
        chest.add_building(e->building_name, BuildingEntry{});
        const MenuNode* node = &chest.menu;
        for (const std::string& label : e->path) {
            node = node->child(label);
            fuzz::check(node != nullptr, "the menu holds every path added");
        }
        fuzz::check(chest.building.count(e->building_name) == 1, "the store holds the building");
    }
    return 0;
}
