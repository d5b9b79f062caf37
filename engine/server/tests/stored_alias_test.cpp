// A saved world's blocks of an old name whose aliases lead to a name no block kind has any more
// read as that last name: a load-time action listing it converts them, and the section keeps
// the rest under it when written back.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "engine/content/registry.h"
#include "engine/core/settings.h"
#include "engine/env/env.h"
#include "engine/server/server.h"
#include "engine/world/world.h"

namespace tessera {
namespace {

namespace fs = std::filesystem;

std::unique_ptr<Server> open_server(const fs::path& dir, std::initializer_list<const char*> kinds) {
    ServerOptions o;
    o.capture_log = true;
    auto s = std::make_unique<Server>(o);
    // No player is online: every section is in play, so the load-time action runs at once.
    s->set_all_sections_active(true);
    s->settings().set("fixed_map_seed", "7");
    s->settings().set("mg_name", "singlenode");
    for (const char* name : kinds) {
        NodeDef def;
        def.name = name;
        s->registry().register_node(def);
    }
    std::string err;
    EXPECT_TRUE(s->open_world(dir, &err)) << err;
    return s;
}

TEST(StoredAliases, OldNamesReadAsTheirChainsEndConvertAndAreWrittenBack) {
    std::random_device rd;
    const fs::path dir = fs::temp_directory_path() / ("tessera-stored-alias-" + std::to_string(rd()));
    const Pos converted{1, 1, 1}, kept{2, 1, 1};
    {
        auto s = open_server(dir, {"old:shutter_purple", "test:stone"});
        s->emerge_area(Pos{0, 0, 0}, Pos{15, 15, 15});
        for (Pos p : {converted, kept}) ASSERT_TRUE(s->world().set_node(p, Node{"old:shutter_purple"}));
        ASSERT_TRUE(s->save());
    }
    {
        auto s = open_server(dir, {"test:stone"});
        Registry& reg = s->registry();
        ASSERT_TRUE(reg.register_alias("old:shutter_purple", "older:shutter_lilac"));
        ASSERT_TRUE(reg.register_alias("older:shutter_lilac", "gone:shutter_violet"));
        std::vector<std::pair<Pos, std::string>> seen;
        LoadAction convert;
        convert.name = "test:convert_shutters";
        convert.nodenames = {"gone:shutter_violet"};
        convert.run_at_every_load = true;
        convert.action = [&](Pos p, const Node& n, double) {
            seen.emplace_back(p, n.name);
            if (p == converted) s->world().set_node(p, Node{"test:stone"});
        };
        s->env().register_lbm(convert);
        s->emerge_area(Pos{0, 0, 0}, Pos{15, 15, 15});
        s->step(0.1);
        EXPECT_EQ(seen, (std::vector<std::pair<Pos, std::string>>{
                            {converted, "gone:shutter_violet"}, {kept, "gone:shutter_violet"}}));
        EXPECT_EQ(s->world().get_node(converted).name, "test:stone");
        EXPECT_EQ(s->world().get_node(kept).name, "gone:shutter_violet");
        ASSERT_TRUE(s->save());
    }
    {
        // Without the aliases the cell still reads as the name it was written back under.
        auto s = open_server(dir, {"test:stone"});
        s->emerge_area(Pos{0, 0, 0}, Pos{15, 15, 15});
        EXPECT_EQ(s->world().get_node(kept).name, "gone:shutter_violet");
        EXPECT_EQ(s->world().get_node(converted).name, "test:stone");
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace tessera
