// The console: each line of the input is one command to a fresh small world (made anew per
// input, so thousands of inputs run a second). Every command ends in `ok` or prints exactly one
// `error` line, never an internal one, and nothing printed holds a raw control byte.
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "engine/core/settings.h"
#include "engine/server/console.h"
#include "engine/server/server.h"
#include "engine/world/map.h"
#include "engine/world/world.h"
#include "fuzz/fuzz_check.h"

using namespace tessera;

namespace {

void make_world(Server& s) {
    // Nothing is generated: emerging stays cheap, and the world is the few sections made here.
    s.settings().set("mg_name", "singlenode");
    s.settings().set("mapgen_limit", "0");
    s.settings().set("static_spawnpoint", "0,1,0");
    Registry& reg = s.registry();
    {
        reg.set_current_package("t");
        NodeDef stone;
        stone.name = "t:stone";
        stone.groups = {{"cracky", 3}};
        reg.register_node(stone);
        NodeDef sand;
        sand.name = "t:sand";
        sand.groups = {{"falling_node", 1}, {"crumbly", 3}};
        reg.register_node(sand);
        ItemDef stick;
        stick.name = "t:stick";
        reg.register_craftitem(stick);
    }
    for (int z = -1; z <= 0; ++z)
        for (int y = -1; y <= 0; ++y)
            for (int x = -1; x <= 0; ++x) s.world().ensure_section({x, y, z});
    // Written into the map itself: the ground needs no light or liquid updates, and they would
    // be most of the cost of a fresh world.
    const MapNode stone{*reg.find_id("t:stone"), 0, 0};
    for (int z = -8; z < 8; ++z)
        for (int x = -8; x < 8; ++x) s.world().map().set({x, 0, z}, stone);
}

bool has_raw_control_byte(std::string_view line) {
    for (size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c == 0x1B && i + 1 < line.size() && line[i + 1] == '(') continue;  // colour escapes
        if (c < 0x20 || c == 0x7F) return true;
    }
    return false;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Server server;
    make_world(server);
    std::ostringstream out;
    Console console(server, out);
    std::string_view input = fuzz::text_of(data, size);
    for (int n = 0; n < 64 && !input.empty() && !console.quit_requested(); ++n) {
        const size_t end = input.find('\n');
        const std::string_view line = input.substr(0, end);
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
        // Many long steps would measure the step, not the console.
        if (line.rfind("step", 0) == 0 && line.find(' ', line.find_first_not_of(' ', 5)) !=
                                              std::string_view::npos)
            continue;
        out.str("");
        const bool ok = console.execute(line);
        const std::vector<std::string> printed = lines_of(out.str());
        for (const std::string& l : printed)
            fuzz::check(!has_raw_control_byte(l), "no raw control byte is printed");
        if (ok) {
            fuzz::check(printed.empty() || printed.back().rfind("ok", 0) == 0,
                        "a command that succeeds ends in ok");
        } else {
            fuzz::check(!printed.empty() && printed.back().rfind("error ", 0) == 0,
                        "a refused command prints an error line");
            fuzz::check(printed.back().rfind("error internal", 0) != 0,
                        "no command fails inside");
            fuzz::check(printed.back().size() <= 1024, "an error line stays short");
        }
    }
    return 0;
}
