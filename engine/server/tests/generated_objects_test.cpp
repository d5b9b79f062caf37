// Objects added inside the chunk-generated event: they are made in sections that no object
// was active in yet, stay in play (a player stands near, so that the wagon's section is in the
// active area), are found by a later look-up and are stored with their section, so that a
// reopened world brings them back when a player comes near.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "engine/core/settings.h"
#include "engine/env/env.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/objects/scripted_object.h"
#include "engine/objects/player.h"
#include "engine/server/callbacks.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "engine/world/map.h"
#include "engine/world/world.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

namespace fs = std::filesystem;

class Wagon : public ScriptedObject {
public:
    void on_activate(const std::string& staticdata, double) override { data = staticdata; }
    std::string get_staticdata(StaticReason) override { return data.empty() ? "made" : data; }
    std::string data;
};

std::unique_ptr<Server> make_server() {
    ServerOptions o;
    o.capture_log = true;
    auto s = std::make_unique<Server>(o);
    s->settings().set("fixed_map_seed", "3");
    s->settings().set("mg_name", "singlenode");
    Registry& reg = s->registry();
    PackageScope scope(reg, "t");
    EntityDef wagon;
    wagon.name = "t:wagon";
    wagon.make = [] { return std::make_shared<Wagon>(); };
    reg.register_entity(wagon);
    return s;
}

constexpr Vec3 AT{10, 5, -7};

// A player floating beside the wagon.
void stand_near(Server& s, const std::string& name) {
    ObjectRef p = s.players().join(name);
    PhysicsOverride still;
    still.gravity = 0;
    p.player()->set_physics_override(still);
    p.set_pos(AT + Vec3{2, 0, 0});
}

TEST(GeneratedObjects, AnObjectMadeInTheEventIsKeptFoundAndStoredWithItsSection) {
    const fs::path dir =
        fs::temp_directory_path() / ("tessera-generated-" + std::to_string(std::random_device{}()));
    {
        auto s = make_server();
        ASSERT_TRUE(s->open_world(dir));
        int made = 0;
        s->callbacks().register_on_generated([&](Pos minp, Pos, uint32_t) {
            if (minp != Pos{-32, -32, -32}) return;
            EXPECT_FALSE(s->objects().is_section_active(section_of(Pos(10, 5, -7))));
            if (s->objects().add_entity(AT, "t:wagon").is_valid()) ++made;
        });
        std::vector<ObjectRef> found;
        s->env().after(3, [&] { found = s->objects().objects_inside_radius(AT, 1); });
        s->emerge_cell({0, 0, 0});
        ASSERT_EQ(made, 1);
        stand_near(*s, "ann");
        for (int i = 0; i < 31; ++i) s->step(0.1);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].get_entity_name(), "t:wagon");
        ASSERT_TRUE(s->save());
        const MapSection* sec = s->world().map().section(section_of(Pos(10, 5, -7)));
        ASSERT_NE(sec, nullptr);
        ASSERT_EQ(sec->objects().size(), 1u);
        EXPECT_EQ(sec->objects()[0].name, "t:wagon");
        EXPECT_EQ(sec->objects()[0].staticdata, "made");
    }
    auto s = make_server();
    ASSERT_TRUE(s->open_world(dir));
    s->emerge_cell({10, 5, -7});
    // Loaded with nobody near, the wagon stays stored until a player comes.
    EXPECT_TRUE(s->objects().objects_inside_radius(AT, 1).empty());
    stand_near(*s, "bob");
    s->step(0.1);
    const std::vector<ObjectRef> back = s->objects().objects_inside_radius(AT, 1);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].get_entity_name(), "t:wagon");
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace tessera
