#pragma once
// The fishing package (table `tzo_fishing`): the rod, the two objects of a cast line (the
// flying bobber and the bobber that waits on still water, dives now and then and is reeled
// in during a dive for a catch), six fish foods, and loot functions other packages may use.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/pos.h"
#include "engine/core/translate.h"
#include "engine/host/package.h"
#include "engine/objects/scripted_object.h"

namespace tessera {
class Inventory;
class RandomGenerator;
}  // namespace tessera

namespace tessera::tzo_fishing {

// An inclusive range of whole numbers.
struct Range {
    int min = 0, max = 0;
};

// One choice of a loot table.
struct LootItem {
    std::string itemstring;
    int weight = 1;
    std::optional<Range> amount;
    std::optional<Range> wear;  // drawn in steps of 10
};

// `fishing_loot_def`.
struct LootDef {
    std::vector<LootItem> items;
    int stacks_min = 1, stacks_max = 1;
};

class TzoFishing;

// What the rod and the leave and death handlers recognise as a fishing object
// (`objtype` "fishing"); `player` is the bobber's owner, `thrower` the caster of a flying one.
class FishingObject : public ScriptedObject {
public:
    explicit FishingObject(TzoFishing& fishing) : fishing_(fishing) {}
    const std::string objtype = "fishing";
    std::optional<std::string> player;
    std::optional<std::string> thrower;  // `_thrower`

protected:
    TzoFishing& fishing_;
};

// "tzo_fishing:flying_bobber_entity": flies until it meets a solid block or a liquid, then
// leaves a bobber where it was on the step before.
class FlyingBobber : public FishingObject {
public:
    using FishingObject::FishingObject;
    void on_activate(const std::string& staticdata, double dtime_s) override;
    void on_step(double dtime, const MoveResult& moveresult) override;
    std::string get_staticdata(StaticReason reason) override;

    std::optional<Vec3> lastpos;  // `_lastpos`: empty before the first step
};

// "tzo_fishing:bobber_entity": never stored; the bite timing counts steps.
class Bobber : public FishingObject {
public:
    static constexpr int DIVE_STEPS = 30;
    using FishingObject::FishingObject;
    void on_step(double dtime, const MoveResult& moveresult) override;

    bool dive = false;               // `_dive`
    std::optional<int> waittick;     // `_waittick`
    int tick = 0;                    // `_tick`
    std::optional<double> oldy;      // `_oldy`: the floating height

private:
    // Whether it removed itself.
    bool check_owner();
    void emit_bubbles(Vec3 pos);
};

class TzoFishing : public Package {
public:
    static constexpr const char* ROD = "tzo_fishing:fishing_rod";
    static constexpr const char* FLYING_BOBBER = "tzo_fishing:flying_bobber_entity";
    static constexpr const char* BOBBER = "tzo_fishing:bobber_entity";
    // A catch's wear, and twice it for a bobber reeled in over a solid cell.
    static constexpr uint32_t CATCH_WEAR = 65535 / 21;
    static constexpr uint32_t GROUND_WEAR = 2 * 65535 / 21;
    static constexpr double REACH = 125;       // own bobbers the rod finds
    static constexpr double CLEAR_REACH = 250;  // fishing objects a leaving player takes along
    static constexpr const char* LOOT_ERROR =
        "[tzo_fishing] INTERNAL ERROR! Failed to select random loot item!";

    explicit TzoFishing(Game& game);
    void load() override;

    // Creates "tzo_fishing:flying_bobber" (velocity 5 unless given) or "tzo_fishing:bobber"
    // (22) at pos, moving along dir, falling with `movement_gravity` and slowed sideways; the
    // null handle for any other kind or when nothing could be made.
    ObjectRef throw_(std::string_view item, Vec3 pos, Vec3 dir,
                     std::optional<double> velocity = std::nullopt,
                     std::optional<std::string> thrower = std::nullopt);
    // Stack strings in draw order (see loot.cpp for the draws).
    std::vector<std::string> get_loot(const LootDef& def, RandomGenerator& rng);
    std::vector<std::string> get_multi_loot(const std::vector<LootDef>& defs, RandomGenerator& rng);
    // The items onto the slots of a random order of the list, then what did not fit by the
    // ordinary add; what still does not fit, and items beyond the list's size, are left out.
    void fill_inventory(Inventory& inv, const std::string& listname,
                        const std::vector<ItemStack>& items);
    // The rod's right-click: reel in the player's bobber (a catch while it dives), wait for
    // the player's flying bobber, else cast. The rod's stack after a reel-in, else nothing.
    std::optional<ItemStack> fishing_action(ItemStack rod, const ObjectRef& player);

    // Set by the creature set's configuration; never read here.
    std::optional<std::map<std::string, std::string>> items;

    const LootDef fish_loot, junk_loot, treasure_loot;
    // `movement_gravity`, read once at load.
    double gravity = 9.81;

    Translator S{"tzo_fishing"};

private:
    void register_rod();
    void register_fish();
    void register_entities();
    void register_handlers();
    // Adds wear unless the creative query holds; the break sound when the rod breaks.
    void wear_rod(ItemStack& rod, const ObjectRef& player, uint32_t wear);
    void reel_in(Bobber& bobber, ItemStack& rod, const ObjectRef& player);
};

}  // namespace tessera::tzo_fishing
