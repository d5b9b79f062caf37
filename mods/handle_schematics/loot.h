#pragma once
// The loot of chests in placed buildings: rows of items with a chance, an amount and a number
// of tries, each serving some building types and chest types.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessera::handle_schematics {

// One bit per building type or chest type a row can serve.
using LootFlags = uint32_t;
// The bit of a building type or chest type; 0 for a type no row can name.
LootFlags loot_flag(std::string_view name);

// A row as written in the table: flag names in text.
struct LootRowSpec {
    const char* item;
    int chance, max_amount, repeats;
    std::vector<const char*> flags;
};

struct LootRow {
    std::string item;
    int chance = 0, max_amount = 0, repeats = 0;
    LootFlags flags = 0;
};

// The rows in the order they are drawn, every rope row included.
const std::vector<LootRowSpec>& loot_row_specs();

// The rows whose item `registered` knows, the rope rows reduced to `rope_item` (the one rope
// considered; none when it is empty); every row without `wreck` gains `chest_default`. A row
// out of its pattern (chance 1 to 100, amount 1 to 99, 1 to 5 tries, 12 for the bookshelf
// row, at most 8 flags, `wreck` alone) throws, naming the row.
std::vector<LootRow> build_loot_table(const std::vector<LootRowSpec>& specs,
                                      const std::function<bool(std::string_view)>& registered,
                                      std::string_view rope_item);

}  // namespace tessera::handle_schematics
