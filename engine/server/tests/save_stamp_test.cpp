// Saving keeps the time at which a section out of play was last current, so that it makes up
// for the whole absence when it comes back into play.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "engine/content/registry.h"
#include "engine/core/settings.h"
#include "engine/env/env.h"
#include "engine/server/server.h"
#include "engine/world/map.h"
#include "engine/world/world.h"

namespace tessera {
namespace {

namespace fs = std::filesystem;

std::unique_ptr<Server> open_server(const fs::path& dir) {
    ServerOptions o;
    o.capture_log = true;
    auto s = std::make_unique<Server>(o);
    s->settings().set("fixed_map_seed", "7");
    s->settings().set("mg_name", "singlenode");
    std::string err;
    EXPECT_TRUE(s->open_world(dir, &err)) << err;
    return s;
}

TEST(SaveStamp, SectionsOutOfPlayKeepTheirTimeAcrossASave) {
    std::random_device rd;
    fs::path dir = fs::temp_directory_path() / ("tessera-stamp-" + std::to_string(rd()));
    const Pos away{0, 0, 0}, fresh{10, 0, 0};
    {
        auto s = open_server(dir);
        s->emerge_area(Pos{0, 0, 0}, Pos{15, 15, 15});
        s->emerge_area(Pos{160, 0, 0}, Pos{175, 15, 15});
        MapSection* left = s->world().map().section(away);
        ASSERT_NE(left, nullptr);
        left->set_timestamp(5);  // last in play at 5 s
        left->set_dirty();
        s->clocks().game_time = 100;
        ASSERT_TRUE(s->save());
        EXPECT_EQ(left->timestamp(), 5);
        // A section that was never in play is current now.
        EXPECT_EQ(s->world().map().section(fresh)->timestamp(), 100);
    }
    {
        auto s = open_server(dir);
        s->emerge_area(Pos{0, 0, 0}, Pos{15, 15, 15});
        EXPECT_EQ(s->world().map().section(away)->timestamp(), 5);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace tessera
