// The configuration: the world's "armor.conf" read as data, the settings, the material switches.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "mods/PLAYER/plated/plated/plated.h"
#include "tests/support/test_game.h"

namespace tessera::plated {
namespace {

namespace fs = std::filesystem;
using Conf = std::vector<std::pair<std::string, std::string>>;

// Starts a whole game in a temporary world, or runs the text reader alone, and checks what becomes
// of the configuration. The text of "armor.conf" and the settings go in when a Loaded is built;
// the tests then look at the resulting Config, materials and fire nodes, at the registered items
// and recipes, and at the log. ConfRead skips the game and hands its text straight to
// Plated::read_conf_text, which suits the many malformed inputs. Each Loaded owns its world
// directory and removes it at the end, so tests share nothing but the directory counter.
struct Loaded {
    Loaded(Conf settings, const std::string& conf_file = "") {
        dir = fs::temp_directory_path() /
              ("plated_conf_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the game below starts and reads it. An empty text means no file at all, not an empty
        // one.
        if (!conf_file.empty()) std::ofstream(dir / "armor.conf") << conf_file;
        g = std::make_unique<TestGame>(
            TestGameOptions{.packages = {"player_api", "default", "plated"},
                            .mg_name = "singlenode",
                            .world_dir = dir,
                            .settings = std::move(settings)});
    }
    ~Loaded() {
        // The game must go first, since its world lives in the directory removed next.
        g.reset();
        fs::remove_all(dir);
    }
    Plated& armor() { return g->game().get<Plated>(); }
    // Looks in the server's captured lines first and then asks the test game, so a message counts
    // wherever it was kept.
    bool logged(const std::string& s) {
        for (const std::string& l : g->server().log().captured_text())
            if (l.find(s) != std::string::npos) return true;
        return g->logged(s);
    }
    // Together with the process id it gives every Loaded its own directory, also when two exist in
    // one test or test programs run side by side.
    static inline int serial = 0;
    fs::path dir;
    std::unique_ptr<TestGame> g;
};

TEST(ArmourConfig, TheWorldFileIsReadAsDataAndBadLinesAreSkipped) {
    Loaded l({}, R"(-- older settings
ARMOR_INIT_DELAY = 5 -- seconds
ARMOR_DROP = false
ARMOR_SET_ELEMENTS = "head torso"
ARMOR_LEVEL_MULTIPLIER = os.exit(1)
ARMOR_HEAL_MULTIPLIER = "two"
armor_set_multiplier = 3
ARMOR_NO_SUCH_KEY = 4
ARMOR_MATERIALS = {
  steel = "default:steel_ingot", -- the only metal
  wood = "group:wood--planks",
}
ARMOR_FIRE_NODES = {{"default:lava_source", 5, 8}}
just some words
)");
    const Config& c = l.armor().config;
    EXPECT_EQ(c.init_delay, 5);
    EXPECT_FALSE(c.drop);
    EXPECT_EQ(c.set_elements, (std::vector<std::string>{"head", "torso"}));
    // The call is not evaluated, and the text in quotes given for the next number is not
    // converted: both keep their default of 1.
    EXPECT_EQ(c.level_multiplier, 1);
    EXPECT_EQ(c.heal_multiplier, 1);
    // Keys are case-sensitive, so the lower-case assignment of 3 leaves the default.
    EXPECT_DOUBLE_EQ(c.set_multiplier, 1.1);
    EXPECT_EQ(l.armor().materials.size(), 2u);
    // The "--" stands inside quotes and therefore starts no comment.
    EXPECT_EQ(l.armor().materials["wood"], "group:wood--planks");
    ASSERT_EQ(l.armor().fire_nodes.size(), 1u);
    EXPECT_EQ(l.armor().fire_nodes[0].protection, 5);
    const std::string file = (l.dir / "armor.conf").string();
    for (int line : {5, 6, 7, 14})
        EXPECT_TRUE(l.logged(file + ":" + std::to_string(line) + ":")) << line;
    EXPECT_FALSE(l.logged(file + ":8:"));  // an unknown key is ignored
    const Registry& reg = l.g->server().registry();
    EXPECT_NE(reg.find_item("plated:helmet_steel"), nullptr);
    EXPECT_EQ(reg.find_item("plated:helmet_bronze"), nullptr);
    EXPECT_EQ(reg.find_item("plated:helmet_leather"), nullptr);  // the table replaced them all
}

// The reader alone, over hand-made texts.
struct ConfRead {
    explicit ConfRead(const std::string& text) {
        // Capturing has to be on before the reader runs, or its messages could not be searched
        // afterwards.
        log.set_capture(true);
        Plated::read_conf_text(text, "armor.conf", log, config, materials, fire_nodes);
    }
    bool logged(const std::string& part) const {
        for (const std::string& l : log.captured_text())
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    Logger log;
    Config config;
    std::map<std::string, std::string, std::less<>> materials;
    std::vector<FireNode> fire_nodes;
};

// A table opened and never closed is an error naming the key and its line; the next assignment
// ends it and is read. Before, every added line rescanned the whole value: the many lines here
// took minutes.
TEST(ArmourConfig, AnUnclosedTableIsAnErrorAndTheRestOfTheFileIsRead) {
    std::string many;
    // Each line is a well-formed entry with balanced braces, so only the outer table stays open
    // while the text grows to 100000 lines.
    for (int i = 0; i < 100000; ++i) many += "  {\"default:torch\", 1, 1},\n";
    struct Row {
        std::string text;
        double init_delay;  // what the later line set
    };
    // In turn: a long table ended by an assignment, the same ended by the end of the text, an
    // inner brace that closes only its own entry, and a closing brace in quotes that does not
    // count. With nothing after the table, the second row expects the default delay.
    for (const Row& r : {Row{"ARMOR_FIRE_NODES = {\n" + many + "ARMOR_INIT_DELAY = 7\n", 7},
                         Row{"ARMOR_FIRE_NODES = {\n" + many, Config{}.init_delay},
                         Row{"ARMOR_FIRE_NODES = {{\"a\", 1, 1}\nARMOR_INIT_DELAY = 7\n", 7},
                         Row{"ARMOR_FIRE_NODES = { \"}\"\nARMOR_INIT_DELAY = 7\n", 7}}) {
        // Cut short, as two of the texts run to megabytes.
        SCOPED_TRACE(r.text.substr(0, 60));
        ConfRead c("ARMOR_DROP = false\n" + r.text);
        EXPECT_TRUE(c.logged("error: [plated] armor.conf:2: the table of ARMOR_FIRE_NODES is not "
                             "closed, ARMOR_FIRE_NODES skipped"));
        // Nothing is kept of an unclosed table, not even its complete entries.
        EXPECT_TRUE(c.fire_nodes.empty());
        EXPECT_FALSE(c.config.drop);
        EXPECT_EQ(c.config.init_delay, r.init_delay);
    }
    // Closed over several lines, with braces inside quotes and comments, it reads.
    ConfRead closed(
        "ARMOR_FIRE_NODES = {\n  {\"a}\", 1, 2}, -- }}\n  {\"b\", 3}\n}\nARMOR_INIT_DELAY = 7\n");
    ASSERT_EQ(closed.fire_nodes.size(), 2u);
    EXPECT_EQ(closed.fire_nodes[0].node, "a}");
    // An entry may leave out its third value, which then reads as 0.
    EXPECT_EQ(closed.fire_nodes[1].damage_per_second, 0);
    EXPECT_EQ(closed.config.init_delay, 7);
}

// Hostile numbers and bytes: nothing undefined, a damage out of int range counts as 0 with a
// warning, and a line that does not read is skipped naming its line.
TEST(ArmourConfig, HostileValuesAreSkippedOrTakenAsTheirDefault) {
    struct Row {
        std::string dps;
        int taken;
        bool warned;
    };
    // 2147483648 is one more than the largest 32-bit int, 2147483647, so it falls to 0 with a
    // warning, while -3 fits and stays negative. 0/0 is not a number and has no int value either.
    for (const Row& r : {Row{"1e300", 0, true}, Row{"-1e300", 0, true}, Row{"math.huge", 0, true},
                         Row{"-math.huge", 0, true}, Row{"0/0", 0, true},
                         Row{"2147483648", 0, true}, Row{"40000", 40000, false},
                         Row{"-3", -3, false}}) {
        SCOPED_TRACE(r.dps);
        ConfRead c("ARMOR_FIRE_NODES = {{\"default:lava_source\", 5, " + r.dps + "}}\n");
        // Only the damage falls back; the node itself stays in the list.
        ASSERT_EQ(c.fire_nodes.size(), 1u);
        EXPECT_EQ(c.fire_nodes[0].damage_per_second, r.taken);
        EXPECT_EQ(c.logged("armor.conf:1: the damage per second"), r.warned);
    }
    // In turn: a very long number spoilt by a letter, raw bytes with a zero byte among them (hence
    // the explicit length of 4), raw bytes as a value, and a table opened under a very long
    // unknown name.
    for (const std::string& line :
         {"ARMOR_INIT_DELAY = " + std::string(30000, '9') + "x", std::string("\x01\xff\x00=", 4),
          std::string("ARMOR_INIT_DELAY = \x01\xff"), "ARMOR_" + std::string(30000, 'A') + " = {"}) {
        SCOPED_TRACE(line.substr(0, 40));
        ConfRead c("\n" + line + "\nARMOR_DROP = false\n");
        EXPECT_TRUE(c.logged("armor.conf:2:"));
        EXPECT_EQ(c.config.init_delay, Config{}.init_delay);
        EXPECT_FALSE(c.config.drop);
    }
}

TEST(ArmourConfig, SettingsOverrideByTheTypeOfTheKey) {
    // The file sets the delay to 4 and the settings come on top, so a setting that cannot be used
    // shows as the file's value, not as the default.
    Loaded l({{"armor_init_delay", "soon"},
              {"armor_init_times", "3"},
              {"armor_punch_damage", "false"},
              {"armor_set_elements", "head"},
              {"armor_material_diamond", "false"},
              {"armor_material_leather", "false"}},
             "ARMOR_INIT_DELAY = 4\n");
    const Config& c = l.armor().config;
    EXPECT_EQ(c.init_delay, 4);  // a number that does not parse keeps the value
    EXPECT_EQ(c.init_times, 3);
    EXPECT_FALSE(c.punch_damage);
    EXPECT_EQ(c.set_elements, std::vector<std::string>{"head"});
    const Registry& reg = l.g->server().registry();
    // Switching diamond off removes its items, and further down its recipes too. The same switch
    // for leather changes nothing, and the admin pieces are there as well.
    EXPECT_EQ(reg.find_item("plated:boots_diamond"), nullptr);
    EXPECT_NE(reg.find_item("plated:boots_leather"), nullptr);
    EXPECT_NE(reg.find_item("plated:boots_admin"), nullptr);
    EXPECT_TRUE(l.g->server().crafting().get_all_craft_recipes("plated:helmet_diamond").empty());
    EXPECT_FALSE(l.g->server().crafting().get_all_craft_recipes("plated:helmet_gold").empty());
}

TEST(ArmourConfig, TheGameHasSevenMaterialsAndItsCatalogueHoldsTogether) {
    Loaded l({});
    Plated& armor = l.armor();
    EXPECT_EQ(armor.materials.size(), 7u);
    EXPECT_FALSE(armor.materials.count("mithril"));
    EXPECT_FALSE(armor.materials.count("crystal"));
    const Registry& reg = l.g->server().registry();
    for (const auto& [name, piece] : armor.pieces) {
        const ItemDef* item = reg.find_item(name);
        ASSERT_NE(item, nullptr) << name;
        EXPECT_EQ(item->type, ItemType::Tool) << name;
        EXPECT_TRUE(armor.get_element(name).has_value()) << name;
        // "plated:" has 7 characters, so "plated:boots_bone" gives "plated_inv_boots_bone.png".
        EXPECT_EQ(item->inventory_image, "plated_inv_" + name.substr(7) + ".png");
        const bool admin = name.ends_with("_admin");
        // Admin pieces must have no recipe and all the others at least one; comparing with the
        // flag checks both directions.
        EXPECT_EQ(l.g->server().crafting().get_all_craft_recipes(name).empty(), admin) << name;
    }
    // Four pieces for each of the 7 materials and 4 admin pieces make 7 * 4 + 4 = 32.
    EXPECT_EQ(armor.pieces.size(), 32u);
    EXPECT_EQ(reg.resolve("adminboots"), "plated:boots_admin");
    EXPECT_EQ(reg.find_item("plated:chestplate_steel")->description, "Steel Chestplate");
    // The fuels among them.
    EXPECT_EQ(l.g->burn("plated:boots_bone"), 13);
    EXPECT_EQ(l.g->burn("plated:chestplate_bone"), 16);
    EXPECT_EQ(l.g->burn("plated:helmet_leather"), 6);
    EXPECT_EQ(l.g->burn("plated:helmet_steel"), 0);
}

}  // namespace
}  // namespace tessera::plated
