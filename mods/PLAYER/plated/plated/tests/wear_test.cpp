// Armour wear from hits and other losses of health, the heal chance, fire and water protection
// and the armour at death.
#include <gtest/gtest.h>

#include "engine/content/definitions.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/host/game.h"
#include "engine/objects/health.h"
#include "engine/objects/object_table.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/detached.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/PLAYER/plated/plated/plated.h"
#include "tests/support/test_game.h"

namespace tessera::plated {
namespace {

using Conf = std::vector<std::pair<std::string, std::string>>;

struct Wearer {
    explicit Wearer(Conf settings = {})
        : g({.packages = {"player_api", "default", "plated"},
             .mg_name = "singlenode",
             .settings = std::move(settings)}) {
        g.server().log().set_capture(true);
        player = g.arena("default:stone", 2, "p").player;
        g.step(0.05);
    }
    Plated& armor() { return g.game().get<Plated>(); }
    Inventory& list() { return g.server().world().detached().find("p_armor")->inventory(); }
    void wear(std::initializer_list<const char*> items) {
        for (const char* item : items) armor().equip(player, ItemStack(item));
    }
    int count_chat(const std::string& part) {
        int n = 0;
        for (const std::string& line : g.chat_lines("p")) n += line.find(part) != std::string::npos;
        return n;
    }
    TestGame g;
    ObjectRef player;
};

TEST(ArmourWear, HitsUntilWarnedAndDestroyed) {
    struct Case {
        std::vector<const char*> pieces;
        int first_warning;
        int destroyed;
    };
    const Case cases[] = {
        {{"plated:helmet_steel"}, 31, 33},
        {{"plated:helmet_steel", "plated:chestplate_steel", "plated:leggings_steel",
          "plated:boots_steel"},
         121,
         132},
        {{"plated:helmet_wood"}, 8, 9},
    };
    for (const Case& c : cases) {
        Wearer w;
        for (const char* piece : c.pieces) w.wear({piece});
        const size_t n = c.pieces.size();
        for (int hit = 1; hit < c.first_warning; ++hit) w.armor().punch(w.player);
        EXPECT_EQ(w.count_chat("almost broken"), 0) << c.pieces[0];
        w.armor().punch(w.player);
        EXPECT_EQ(w.count_chat("almost broken"), static_cast<int>(n)) << c.pieces[0];
        for (int hit = c.first_warning + 1; hit < c.destroyed; ++hit) w.armor().punch(w.player);
        EXPECT_EQ(w.armor().def("p").count, static_cast<double>(n));
        EXPECT_EQ(w.count_chat("got destroyed"), 0);
        w.armor().punch(w.player);
        EXPECT_EQ(w.count_chat("got destroyed"), static_cast<int>(n)) << c.pieces[0];
        EXPECT_TRUE(w.list().is_empty("armor"));
        EXPECT_EQ(w.armor().def("p").count, 0);
        EXPECT_EQ(w.player.get_armor_groups()["fleshy"], 100);
    }
}

TEST(ArmourWear, MessagesNameThePieceAndSoundToTheWearerAlone) {
    Wearer w;
    w.g.join("q");
    w.wear({"plated:helmet_wood"});
    for (int hit = 0; hit < 9; ++hit) w.armor().punch(w.player);
    EXPECT_EQ(w.count_chat("Your Wood Helmet is almost broken!"), 1);
    EXPECT_EQ(w.count_chat("Your Wood Helmet got destroyed!"), 1);
    EXPECT_TRUE(w.g.chat_lines("q").empty());
    std::vector<std::string> sounds = w.g.seen("p", "sound");
    int breaks = 0;
    for (const std::string& s : sounds)
        breaks += s.find("default_tool_breaks") != std::string::npos;
    EXPECT_EQ(breaks, 2);
    for (const std::string& s : w.g.seen("q", "sound"))
        EXPECT_EQ(s.find("default_tool_breaks"), std::string::npos);
}

TEST(ArmourWear, ToolsWearArmourOnlyWhenTheirGroupsPass) {
    ToolCapabilities sword;
    sword.groupcaps["snappy"] = GroupCap{{{1, 1.9}, {2, 0.9}, {3, 0.35}}, 40, 2};
    ToolCapabilities fist;  // damage kinds only, as creatures hit
    fist.damage_groups = {{"fleshy", 2}};
    struct Case {
        const char* piece;
        const ToolCapabilities* caps;
        double since_last;
        bool worn;
    };
    const Case cases[] = {
        {"plated:helmet_steel", &sword, 0.36, true},
        {"plated:helmet_steel", &sword, 0.35, false},
        {"plated:helmet_diamond", &sword, 5, false},  // level 3 beyond the sword's 2
        {"plated:helmet_diamond", &fist, 0, true},
        {"plated:helmet_admin", &fist, 0, false},  // never wears
    };
    for (const Case& c : cases) {
        Wearer w;
        w.wear({c.piece});
        w.armor().punch(w.player, {}, c.since_last, c.caps);
        EXPECT_EQ(w.list().get_stack("armor", 0).wear() > 0, c.worn)
            << c.piece << " " << c.since_last;
    }
}

TEST(ArmourWear, ReciprocatingPiecesWearTheHittersToolOncePerHit) {
    Wearer w;
    ToolCapabilities caps;
    caps.groupcaps["snappy"] = GroupCap{{{1, 0.1}}, 10, 2};
    ItemDef pick;
    pick.name = "test:pick";
    pick.tool_capabilities = caps;
    w.g.define_tool(pick);
    for (const char* name : {"plated:helmet_thorn", "plated:boots_thorn"}) {
        ArmorItemDef def;
        def.item.groups = {
            {std::string(name).find("helmet") != std::string::npos ? "armor_head" : "armor_feet",
             1},
            {"armor_use", 100}};
        def.damage_groups = Groups{{"snappy", 1}, {"level", 1}};
        def.reciprocate_damage = true;
        PackageScope scope(w.g.server().registry(), "plated");
        w.armor().register_armor(name, std::move(def));
    }
    w.wear({"plated:helmet_thorn", "plated:boots_thorn"});
    ObjectRef q = w.g.join("q");
    q.set_wielded_item(ItemStack("test:pick"));
    w.armor().punch(w.player, {q}, 1.0, &caps);
    EXPECT_EQ(q.get_wielded_item().wear(), 65535 / 30);  // uses 10 x 3 for one level above
    EXPECT_EQ(w.list().get_stack("armor", 0).wear(), 50);
    EXPECT_EQ(w.list().get_stack("armor", 1).wear(), 50);
}

TEST(ArmourWear, ThePunchHandlerNotesTheTimeAndSkipsProtectedPlayerHits) {
    Wearer w;
    ObjectRef q = w.g.join("q");
    q.set_pos(*w.player.get_pos() + Vec3{1, 0, 0});
    w.wear({"plated:helmet_wood"});
    w.g.step(1.0, 3);
    w.player.punch(q, 5, ToolCapabilities{});
    EXPECT_EQ(w.list().get_stack("armor", 0).wear(), 8000);
    EXPECT_EQ(w.armor().last_punch_time["p"], 3);
    w.g.server().routines().is_protected = [](Pos, const std::string& n) { return n.empty(); };
    w.player.punch(q, 5, ToolCapabilities{});
    EXPECT_EQ(w.list().get_stack("armor", 0).wear(), 8000);
}

TEST(ArmourWear, OtherLossesWearWhenTheLastPunchIsTwoSecondsBack) {
    Wearer w;
    w.wear({"plated:helmet_wood"});
    w.armor().last_punch_time["p"] = 0;
    w.g.step(1.0, 1);  // game time 1: the punch is only one second back
    w.player.set_hp(15, HpChangeReason::of("fall"));
    EXPECT_EQ(w.list().get_stack("armor", 0).wear(), 0);
    w.g.step(1.0, 1);
    w.player.set_hp(10, HpChangeReason::of("fall"));
    EXPECT_EQ(w.list().get_stack("armor", 0).wear(), 8000);
    // Drowning and hunger neither wear nor get the heal chance.
    w.player.set_hp(8, HpChangeReason::of("drown"));
    HpChangeReason hunger = HpChangeReason::of("set_hp");
    hunger.fields["hunger"] = true;
    w.player.set_hp(6, hunger);
    EXPECT_EQ(w.list().get_stack("armor", 0).wear(), 8000);
    EXPECT_EQ(w.player.get_hp(), 6);
}

TEST(ArmourWear, AdminPiecesCancelEveryLossButDrowningAndKeepBreath) {
    Wearer w;
    w.wear({"plated:helmet_admin"});
    const int hp = w.player.get_hp();
    w.player.set_hp(hp - 5, HpChangeReason::of("fall"));
    w.player.set_hp(hp - 5);
    EXPECT_EQ(w.player.get_hp(), hp);
    w.player.set_hp(hp - 5, HpChangeReason::of("drown"));
    EXPECT_EQ(w.player.get_hp(), hp - 5);
    w.player.set_breath(3);
    w.g.step(2.1);
    EXPECT_EQ(w.player.get_breath(), 10);
}

struct FireWearer : Wearer {
    FireWearer()
        : Wearer(Conf{{"armor_fire_protect", "true"}, {"armor_fire_protect_torch", "true"}}) {}
};

TEST(ArmourFire, TorchesBurnAndOnlyFlammablePiecesWearInFire) {
    FireWearer w;
    const NodeDef* torch = w.g.server().registry().find_node("default:torch");
    ASSERT_NE(torch, nullptr);
    EXPECT_EQ(torch->damage_per_second, 1);
    w.wear({"plated:helmet_wood", "plated:boots_steel"});
    w.armor().last_punch_time["p"] = 1e9;  // keep the heal modifier's own wear out
    w.player.set_hp(10, HpChangeReason::node_damage("default:torch"));
    EXPECT_GT(w.list().get_stack("armor", 0).wear(), 0);
    EXPECT_EQ(w.list().get_stack("armor", 1).wear(), 0);
    EXPECT_EQ(w.player.get_hp(), 10);
}

TEST(ArmourFire, TheSwitchesDecideWhichRowsStay) {
    struct Case {
        Conf settings;
        bool torch_row;
        bool disabled_line;
    };
    const Case cases[] = {
        {{}, true, true},
        {{{"armor_fire_protect", "true"}}, false, false},
        {{{"armor_fire_protect", "true"}, {"armor_fire_protect_torch", "true"}}, true, false},
    };
    for (const Case& c : cases) {
        Wearer w(c.settings);
        bool torch = false;
        for (const FireNode& row : w.armor().fire_nodes) torch |= row.node == "default:torch";
        EXPECT_EQ(torch, c.torch_row);
        EXPECT_EQ(w.g.logged("[plated] Fire Nodes disabled"), c.disabled_line);
    }
}

// The bones package's block as the death handler finds it.
void define_bones(TestGame& g) {
    NodeDef bones;
    bones.name = "bones:bones";
    PackageScope scope(g.server().registry(), "bones");
    g.server().registry().register_node(bones);
}

struct Dying : Wearer {
    Dying() : Wearer(Conf{{"armor_drop", "true"}}) {
        define_bones(g);
        wear({"plated:helmet_steel", "plated:boots_wood"});
    }
    Pos death() { return player.get_pos()->round(); }
    std::vector<std::string> dropped() {
        std::vector<std::string> out;
        for (const ObjectRef& o : g.server().objects().all_objects())
            if (o.get_entity_name() == "__builtin:item")
                if (auto* e = o.entity()) (void)e, out.push_back(std::to_string(o.id()));
        return out;
    }
    NodeMeta& place_bones(Pos at, const std::string& owner, size_t slots) {
        g.server().world().set_node(at, Node{"bones:bones"});
        NodeMeta& meta = g.server().world().get_meta(at);
        meta.set_string("owner", owner);
        meta.inventory().set_size("main", slots);
        return meta;
    }
};

TEST(ArmourDeath, PiecesGoIntoTheOwnersBonesAtOnce) {
    Dying d;
    d.place_bones(d.death() + Pos{0, 0, 2}, "somebody", 4);
    NodeMeta& mine = d.place_bones(d.death() + Pos{1, 0, 0}, "p", 4);
    d.player.set_hp(0);
    EXPECT_EQ(mine.inventory().get_stack("main", 0).name(), "plated:helmet_steel");
    EXPECT_EQ(mine.inventory().get_stack("main", 1).name(), "plated:boots_wood");
    EXPECT_TRUE(d.list().is_empty("armor"));
    EXPECT_EQ(d.armor().def("p").count, 0);
    EXPECT_TRUE(d.dropped().empty());
}

TEST(ArmourDeath, FullBonesTakeWhatFitsAndTheRestIsDropped) {
    Dying d;
    NodeMeta& mine = d.place_bones(d.death() + Pos{1, 0, 0}, "p", 1);
    d.player.set_hp(0);
    EXPECT_EQ(mine.inventory().get_stack("main", 0).name(), "plated:helmet_steel");
    EXPECT_EQ(d.dropped().size(), 1u);
}

TEST(ArmourDeath, WithoutBonesThePiecesAreThrownUpward) {
    Dying d;
    d.player.set_hp(0);
    ASSERT_EQ(d.dropped().size(), 2u);
    for (const ObjectRef& o : d.g.server().objects().all_objects())
        if (o.get_entity_name() == "__builtin:item") {
            EXPECT_EQ(o.get_velocity()->y, 5);
        }
}

TEST(ArmourDeath, DestroyOnLosesThePiecesAndNeitherOnKeepsThem) {
    {
        Wearer w(Conf{{"armor_destroy", "true"}});
        w.wear({"plated:helmet_steel"});
        w.player.set_hp(0);
        EXPECT_TRUE(w.list().is_empty("armor"));
        for (const ObjectRef& o : w.g.server().objects().all_objects())
            EXPECT_NE(o.get_entity_name(), "__builtin:item");
    }
    {
        Wearer w(Conf{{"armor_drop", "false"}});
        w.wear({"plated:helmet_steel"});
        w.player.set_hp(0);
        w.g.server().objects().respawn_player(w.player);
        EXPECT_EQ(w.armor().def("p").count, 1);
        EXPECT_EQ(w.player.get_armor_groups()["fleshy"], 90);
    }
}

}  // namespace
}  // namespace tessera::plated
