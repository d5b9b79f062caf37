// Chest loot of placed buildings: the table built once at load from the items then registered,
// and the draws that fill each chest, in a fixed order so that one seed gives the same chests.
#include <algorithm>
#include <array>
#include <stdexcept>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/serialize.h"
#include "engine/core/value.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/handle_schematics/handle_schematics.h"

namespace tessera::handle_schematics {

using HS = HandleSchematics;

namespace {

// Building types first, then chest types; a flag's bit is its place here.
constexpr std::array<std::string_view, 22> FLAG_NAMES = {
    "forge",         "church",        "library", "shed",           "lumberjack",    "hut",
    "farm_tiny",     "farm_full",     "guard",   "ship",           "wreck",         "beekeeper",
    "tavern",        "inn",           "bakery",  "miner",          "chest_default", "chest_work",
    "chest_private", "chest_storage", "shelf",   "chest_bookshelf"};

// init_fill_chest picks from this list by index, so the order here must match the order of its
// package tests.
constexpr const char* ROPE_ROWS[] = {"ropes:rope", "farming:string", "moreblocks:rope"};
constexpr int MAX_FLAGS = 8;

bool is_rope_row(std::string_view item) {
    return std::find(std::begin(ROPE_ROWS), std::end(ROPE_ROWS), item) != std::end(ROPE_ROWS);
}

[[noreturn]] void bad_row(size_t n, const LootRowSpec& row, const std::string& what) {
    throw std::runtime_error("[handle_schematics] loot row " + std::to_string(n) + " (\"" +
                             row.item + "\"): " + what);
}

// The entry as the error lines show it.
std::string serialized(const ExtraCalls::Chest& chest) {
    Value v = Value::table();
    v["x"] = chest.pos.x;
    v["y"] = chest.pos.y;
    v["z"] = chest.pos.z;
    v["typ"] = unsigned{chest.typ};
    v["bpos_i"] = chest.bpos_i;
    if (!chest.typ_name.empty()) v["typ_name"] = chest.typ_name;
    return serialize(v);
}

bool given(const std::optional<std::string>& typ) {
    return typ && !typ->empty();
}

}  // namespace

// The place in FLAG_NAMES becomes the bit: "wreck" is the eleventh name, so it gives 1 << 10, or
// 1024. An unknown or empty name gives 0, which build_loot_table reports as an error and
// fill_one_chest_random takes as serving no row.
LootFlags loot_flag(std::string_view name) {
    for (size_t i = 0; i < FLAG_NAMES.size(); ++i)
        if (FLAG_NAMES[i] == name) return LootFlags{1} << i;
    return 0;
}

// All range and flag checks come before the two tests that skip a row, so a bad row stops the load
// with an exception even when its item is not registered. Kept rows stay in the order of specs, on
// which the random draws depend.
std::vector<LootRow> build_loot_table(const std::vector<LootRowSpec>& specs,
                                      const std::function<bool(std::string_view)>& registered,
                                      std::string_view rope_item) {
    const LootFlags wreck = loot_flag("wreck");
    const LootFlags bookshelf = loot_flag("chest_bookshelf");
    std::vector<LootRow> table;
    for (size_t n = 1; n <= specs.size(); ++n) {
        const LootRowSpec& spec = specs[n - 1];
        LootRow row{spec.item, spec.chance, spec.max_amount, spec.repeats, 0};
        for (const char* flag : spec.flags) {
            const LootFlags bit = loot_flag(flag);
            if (bit == 0) bad_row(n, spec, std::string("unknown flag ") + flag);
            row.flags |= bit;
        }
        // Books meant for bookshelves may be drawn up to 12 times per chest, other rows up to 5.
        const bool shelf_books = row.item == "default:book" && (row.flags & bookshelf);
        if (row.chance < 1 || row.chance > 100) bad_row(n, spec, "chance outside 1 to 100");
        if (row.max_amount < 1 || row.max_amount > 99) bad_row(n, spec, "amount outside 1 to 99");
        if (row.repeats < 1 || row.repeats > (shelf_books ? 12 : 5))
            bad_row(n, spec, "repeats outside their range");
        if (spec.flags.size() > static_cast<size_t>(MAX_FLAGS)) bad_row(n, spec, "too many flags");
        // A wreck row must stand alone, because below it is the one kind that does not get the
        // chest_default flag.
        if ((row.flags & wreck) && row.flags != wreck) bad_row(n, spec, "wreck with other flags");
        // At most one kind of rope gets into the table. With an empty rope_item every rope row is
        // skipped.
        if (is_rope_row(row.item) && row.item != rope_item) continue;
        if (!registered(row.item)) continue;
        // Adding this bit lets a default chest draw from every row except the wreck ones, whatever
        // building types the row names.
        if (!(row.flags & wreck)) row.flags |= loot_flag("chest_default");
        table.push_back(std::move(row));
    }
    return table;
}

// The first package present decides the rope: with both ropes and farming loaded, "ropes:rope" is
// kept and "farming:string" is left out. With none of the three, rope stays empty.
void HS::init_fill_chest() {
    std::string_view rope;
    if (game().has_package("ropes"))
        rope = ROPE_ROWS[0];
    else if (game().has_package("farming"))
        rope = ROPE_ROWS[1];
    else if (game().has_package("moreblocks"))
        rope = ROPE_ROWS[2];
    random_chest_content = build_loot_table(
        loot_row_specs(),
        [this](std::string_view item) { return registered_node(item) || registered_item(item); },
        rope);
}

// Each row that shares a flag with the chest gets its repeats one after another. A lost draw uses
// one random number and a won one three, so adding, moving or removing a row shifts the loot of
// everything drawn later from the same generator.
void HS::fill_one_chest_random(Pos, RandomGenerator& rng, std::string_view chest_type,
                               std::string_view second_type, Inventory& inv, size_t list_size,
                               std::string_view listname) const {
    InventoryList* list = inv.find_list(listname);
    if (!list || list_size < 1) return;
    const LootFlags serves = loot_flag(chest_type) | loot_flag(second_type);
    if (serves == 0) return;
    // Slots are drawn within the real list, even if the caller names a larger size.
    const int slots = static_cast<int>(std::min<size_t>(list_size, list->size()));
    for (const LootRow& row : random_chest_content) {
        if (!(row.flags & serves)) continue;
        for (int k = 0; k < row.repeats; ++k) {
            const int r = rng.next(1, random_chest_probability_factor);
            // A draw wins only when it is below the chance: with chance 30, r from 1 to 29 wins
            // and 30 loses.
            if (row.chance <= r) continue;
            const int slot = rng.next(1, slots);
            const int amount = rng.next(1, row.max_amount);
            // Slots are drawn from 1 but stored from 0. A slot drawn twice keeps only the later
            // stack, so a chest can hold fewer stacks than there were wins.
            list->set_stack(static_cast<size_t>(slot - 1),
                            ItemStack(row.item, static_cast<uint32_t>(amount)));
        }
    }
}

void HS::fill_chest_random(const ExtraCalls::Chest& chest, RandomGenerator& rng,
                           const std::optional<std::string>& typ) {
    World& world = server().world();
    const Registry& reg = registry();
    // A recorded typ_name goes before the block's own name. That way a cottages chest placed as a
    // default chest still gets its own kind of loot.
    const std::string kind = !chest.typ_name.empty() ? chest.typ_name : reg.name_of(chest.typ);
    std::string_view listname = "main";
    std::string chest_type;
    if (kind == "default:bookshelf") {
        chest_type = "chest_bookshelf";
        listname = "books";
    } else if (kind == "default:chest") {
        chest_type = "chest_default";
    } else if (kind == "cottages:shelf" || kind == "cottages:chest_work" ||
               kind == "cottages:chest_storage" || kind == "cottages:chest_private") {
        // The part after the prefix is already a flag name: "cottages:chest_work" gives
        // "chest_work" and "cottages:shelf" gives "shelf".
        chest_type = kind.substr(std::string_view("cottages:").size());
    } else if (typ) {
        // For a block of another kind the building type alone chooses the loot.
        chest_type = *typ;
    }
    // A cell without the list gets it from its block's construct callback, if any.
    auto list_of = [&]() -> Inventory* {
        const NodeMeta* meta = world.find_meta(chest.pos);
        if (!meta || !meta->inventory().find_list(listname)) return nullptr;
        return &world.get_meta(chest.pos).inventory();
    };
    Inventory* inv = list_of();
    if (!inv) {
        // The callback is that of the block now standing in the world, which need not be the kind
        // recorded in the entry. The list is looked for once more afterwards, as the callback may
        // not have made it.
        const NodeDef* def = registered_node(world.get_node(chest.pos).name);
        if (def && def->on_construct) {
            def->on_construct(chest.pos);
            inv = list_of();
        }
    }
    if (!inv) {
        server().log().warning(
            "[handle_schematics, fill_chest] ERROR: Failed to get inventory for filling of "
            "chest-like item at " +
            serialized(chest));
        return;
    }
    // Only work chests and default chests add the building's type to their own: a chest_work in a
    // forge draws rows flagged chest_work or forge, while a private chest draws by its own flag
    // alone.
    const std::string second =
        (chest_type == "chest_work" || chest_type == "chest_default") && given(typ) ? *typ
                                                                                    : std::string();
    if (chest_type.empty()) {
        server().log().warning("[handle_schematics, fill_chest] ERROR: UNKOWN typ for chest at " +
                               serialized(chest));
        return;
    }
    fill_one_chest_random(chest.pos, rng, chest_type, second, *inv, inv->get_size(listname),
                          listname);
}

// One generator runs through the whole list, so the contents of a chest depend on the chests
// before it. Without a generator from the caller, the seed is x times y of the first chest: 12 and
// 5 give 60. A negative product wraps to a large unsigned seed, which is well defined.
void HS::fill_chests(const std::vector<ExtraCalls::Chest>& chests, RandomGenerator* rng,
                     const std::optional<std::string>& typ) {
    if (chests.empty()) return;
    std::optional<PcgRandom> own;
    if (!rng) {
        // The product in 64 bits: two large coordinates must not overflow.
        const int64_t seed = int64_t{chests.front().pos.x} * int64_t{chests.front().pos.y};
        own.emplace(static_cast<uint64_t>(seed));
        // rng now points into own, which therefore has to live outside the if block, until the
        // loop is done.
        rng = &*own;
    }
    for (const ExtraCalls::Chest& chest : chests) fill_chest_random(chest, *rng, typ);
}

}  // namespace tessera::handle_schematics
