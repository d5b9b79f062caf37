#pragma once
// The explosives package `tnt`: the one explosion routine `boom` of the system (blocks and
// scripted objects answer it through `on_blast`), explosive blocks made by `register_tnt`,
// gunpowder laid as a fuse, the TNT stick, and `burn`, which lights whatever lies at a cell.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/item_stack.h"
#include "engine/core/pos.h"
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera {
class ObjectRef;
}

namespace tessera::tnt {

// What an explosion does; `boom` writes the two radius defaults back into the record.
struct ExplosionDef {
    std::optional<double> radius;         // default 1
    std::optional<double> damage_radius;  // default 2 × radius
    bool explode_center = false;          // the centre counts as one explosive, no marker
    bool ignore_protection = false;       // no protection query; no marker either
    bool ignore_on_blast = false;         // block kinds' on_blast treated like any other
    bool disable_drops = false;
    std::string sound = "tnt_explode";

    // Explosive blocks' own fields (register_tnt).
    std::string name;
    std::string description;
    struct Tiles {
        std::optional<std::string> top, bottom, side, burning;
    } tiles;
};

// What an explosion destroyed and what blast callbacks handed over, one stack per name, wear
// and metadata in each part. A block's own drops pass the loss table and are thrown at most one
// stack's worth; what a callback hands over (a chest's contents) is thrown whole.
struct DropCollection {
    std::vector<ItemStack> own;
    std::vector<ItemStack> handed;
};

// The largest radius whose blast cube the explosion reads at once.
inline constexpr int MAX_BLAST_RADIUS = 79;

class Tnt : public Package {
public:
    explicit Tnt(Game& game);
    ~Tnt() override;
    void load() override;
    void on_mods_loaded() override;

    // Whether explosive blocks exist ("tnt:tnt", their recipes and the ignition action).
    bool enabled() const { return enabled_; }

    // Runs a whole explosion at `pos` (fractional positions allowed: the blocks go by the
    // rounded cell, objects by the position itself).
    void boom(Vec3 pos, ExplosionDef& def);
    // Registers the explosive block (only while explosives are enabled) and always its burning
    // twin; a record without `radius` stops the load.
    void register_tnt(ExplosionDef def);
    // Lights the block at the cell; `name`, when given, stands for the block there.
    void burn(Pos pos, std::optional<std::string> name = std::nullopt);

    // Replaceable for tests: the draw for the blast pass's generator seed (the wall clock's
    // whole seconds).
    std::function<uint64_t()> blast_seed;

    Translator S{"tnt"};

private:
    struct BlockInfo;
    struct Blast;
    std::pair<DropCollection, int> block_phase(Vec3 pos, const ExplosionDef& def,
                                               const std::string& owner);
    int merge_scan(Pos c, const ExplosionDef& def, const std::string& owner, int count);
    void destroy(Blast& b, Pos p, size_t i);
    void add_drop(DropCollection& drops, const ItemStack& stack, bool handed = false);
    void entity_physics(Vec3 pos, double damage_radius, DropCollection& drops);
    Vec3 calc_velocity(Vec3 from, Vec3 to, Vec3 old, double power);
    void eject_drops(const DropCollection& drops, Vec3 pos, int radius);
    Vec3 rand_pos(Vec3 center, int radius);
    void add_effects(Vec3 pos, int radius, const DropCollection& drops);

    void register_marker();
    void register_gunpowder();
    void register_items_and_recipes();
    void light_explosive(Pos pos);

    bool enabled_ = false;
    std::deque<ExplosionDef> records_;  // stable: callbacks keep references
    std::vector<BlockInfo> blocks_;     // by block id, built once everything has loaded
};

}  // namespace tessera::tnt
