// The set's own items and the cooking of its meats.
#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/server/server.h"
#include "mods/MOB/mobs_zq/mobs_zq.h"

namespace tessera::mobs_zq {

namespace {

// One plain item of the table. `key` serves both the item's name and its picture, so it must be
// unique among the rows. A row without a third value leaves `cooked` null, which means no cooking
// recipe.
struct ItemRow {
    const char* key;  // the item is "mobs_zq:" + key
    const char* description;
    const char* cooked = nullptr;  // the key of what it cooks to
};

// key                description              cooked
const ItemRow kItems[] = {
    {"chicken_raw",       "Raw Chicken", "chicken_cooked"},
    {"chicken_cooked",    "Cooked Chicken"},
    {"feather",           "Feather"},
    {"beef_raw",          "Raw Beef", "beef_cooked"},
    {"beef_cooked",       "Steak"},
    {"bowl",              "Bowl"},
    {"mushroom_stew",     "Mushroom Stew"},
    {"egg",               "Egg"},
    {"iron_horse_armor",  "Iron Horse Armor"},
    {"gold_horse_armor",  "Gold Horse Armor"},
    {"diamond_horse_armor", "Diamond Horse Armor"},
    {"porkchop_raw",      "Raw Porkchop", "porkchop_cooked"},
    {"porkchop_cooked",   "Cooked Porkchop"},
    {"carrot_on_a_stick", "Carrot on a Stick"},
    {"rabbit_raw",        "Raw Rabbit", "rabbit_cooked"},
    {"rabbit_cooked",     "Cooked Rabbit"},
    {"rabbit_hide",       "Rabbit Hide"},
    {"mutton_raw",        "Raw Mutton", "mutton_cooked"},
    {"mutton_cooked",     "Cooked Mutton"},
    {"spider_eye",        "Spider Eye"},
    {"snowball",          "Snowball"},
    {"totem",             "Totem"},
    {"rotten_flesh",      "Rotten Flesh"},
    {"bone",              "Bone"},
    {"rabbit_foot",       "Rabbit's Foot"},
};

}  // namespace

// Registers each row in one pass. The recipe for a raw meat is entered before its result is:
// "chicken_raw" names "mobs_zq:chicken_cooked", which the next row registers.
void MobsZq::register_items() {
    Server& s = server();
    for (const ItemRow& row : kItems) {
        // Kept apart from `def`, which is moved away before the cooking recipe needs the name.
        const std::string name = std::string("mobs_zq:") + row.key;
        ItemDef def;
        def.name = name;
        def.description = S(row.description);
        // The picture has an underscore where the item name has a colon: "beef_raw" gives
        // "mobs_zq_beef_raw.png".
        def.inventory_image = std::string("mobs_zq_") + row.key + ".png";
        s.registry().register_craftitem(std::move(def));
        if (row.cooked)
            s.crafting().register_cooking(std::string("mobs_zq:") + row.cooked, name);
    }
    // The milk bucket stands outside the table because a row has no column for a stack limit, and
    // full buckets do not stack.
    ItemDef milk;
    milk.name = "mobs_zq:milk_bucket";
    milk.description = S("Bucket of Milk");
    milk.inventory_image = "mobs_zq_milk_bucket.png";
    milk.stack_max = 1;
    s.registry().register_craftitem(std::move(milk));
}

}  // namespace tessera::mobs_zq
