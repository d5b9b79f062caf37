#pragma once
// The hunger package (table `tzo_hunger`): hunger, saturation and exhaustion per player, kept
// in the player record; actions add exhaustion, which uses up saturation and then hunger; a
// well-fed player regains health, a starving one loses it. It also owns eating: every food's
// eat action goes through its routine, which pauses between meals, refuses a full stomach,
// feeds, gives back an item and may poison.
//
// Active only when `enable_damage` is on while it loads; inactive, the reads answer the
// new-player values, the writes store nothing and answer false.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera {
class ObjectRef;
class ItemStack;
class PcgRandom;
struct PointedThing;
}  // namespace tessera

namespace tessera::tzo_hunger {

// A food's record (`food_def`); `saturation` holds the hunger points it gives.
struct FoodDef {
    double saturation = 0;
    std::string replace;
    std::optional<double> poisontime;    // present: poisonous
    double poison = 0;                   // health per tick
    double exhaust = 0;                  // exhaustion per tick
    std::optional<double> poisonchance;  // percent; absent: always
    std::string sound;
};

class TzoHunger : public Package {
public:
    static constexpr double EXHAUST_DIG = 100;
    static constexpr double EXHAUST_ATTACK = 100;
    static constexpr double EXHAUST_DAMAGE = 400;
    static constexpr double EXHAUST_REGEN = 6000;
    static constexpr double EXHAUST_LVL = 4000;
    static constexpr double EXHAUST_JUMP = 50;
    static constexpr double EXHAUST_SPRINT_JUMP = 200;
    static constexpr double EXHAUST_SWIM = 10;
    static constexpr double EXHAUST_SPRINT = 100;
    static constexpr double SATURATION_INIT = 5;
    static constexpr double HUD_TICK = 0.1;
    static constexpr double HUNGER_MAX = 20;
    // Whole wall-clock seconds between two meals.
    static constexpr int64_t MEAL_PAUSE = 2;

    static constexpr const char* KEY_HUNGER = "tzo_hunger:hunger";
    static constexpr const char* KEY_SATURATION = "tzo_hunger:saturation";
    static constexpr const char* KEY_EXHAUSTION = "tzo_hunger:exhaustion";

    explicit TzoHunger(Game& game);
    ~TzoHunger() override;
    void load() override;

    // --- state, kept in the player record ---------------------------------------------------
    void init_player(const ObjectRef& player);
    double get_hunger(const ObjectRef& player) const;
    double get_saturation(const ObjectRef& player) const;
    double get_exhaustion(const ObjectRef& player) const;
    bool set_hunger(const ObjectRef& player, double hunger, bool update_gaugerows = true);
    bool set_saturation(const ObjectRef& player, double saturation, bool update_gaugerow = true);
    bool set_exhaustion(const ObjectRef& player, double exhaustion, bool update_gaugerow = true);
    // Adds exhaustion; at EXHAUST_LVL one saturation point goes, or a hunger point once
    // saturation is gone (what lies beyond the threshold is lost). false without a connected
    // player of that name.
    bool exhaust(const std::string& player_name, double increase);
    bool saturate(const std::string& player_name, double increase, bool update_gaugerow = true);
    // Ends every poisoning of the player now: no tick of a running one acts again.
    void stop_poison(const ObjectRef& player);
    void reset_bars_poison_damage(const ObjectRef& player);
    void reset_bars_poison_hunger(const ObjectRef& player);
    void update_saturation_hud(const ObjectRef& player, double saturation, double hunger);
    void update_exhaustion_hud(const ObjectRef& player, double exhaustion);

    // --- eating -----------------------------------------------------------------------------
    // The routine installed in place of the platform's eating routine.
    std::optional<ItemStack> eating_routine(int hp_change, const std::string& replace,
                                            ItemStack stack, const ObjectRef& user,
                                            const PointedThing& pointed);
    // The meal itself, after the routine's checks. A `hunger_change` that is not a number
    // counts as 1 (logged).
    ItemStack eat(double hunger_change, const std::string& replace, ItemStack stack,
                  const ObjectRef& user, const PointedThing& pointed);
    using EatAction = std::function<std::optional<ItemStack>(ItemStack, const ObjectRef& user,
                                                             const PointedThing&)>;
    // The eat action of a food record: its meal, straight, without the routine's checks.
    EatAction item_eat(FoodDef food);
    // The meal of a food record on the stack, for the player who eats it.
    ItemStack meal(const FoodDef& food, ItemStack stack, const ObjectRef& user);
    void register_food(const std::string& name, const FoodDef& food);

    bool active = false;
    bool debug = false;
    std::map<std::string, int64_t, std::less<>> last_eat;  // -1: none since join or respawn
    std::map<std::string, int, std::less<>> poison_damage;
    std::map<std::string, int, std::less<>> poison_hunger;
    std::map<std::string, FoodDef, std::less<>> registered_foods;

    Translator S{"tzo_hunger"};

private:
    struct Poisoning {
        std::string player;
        double length = 0, damage = 0, exhaust = 0;
        int elapsed = 0;
        uint64_t generation = 0;
    };
    double read_value(const ObjectRef& player, const char* key, double fallback) const;
    void write_value(const ObjectRef& player, const char* key, double value);
    void register_bars();
    void install_handlers();
    void on_join(const ObjectRef& player);
    bool on_respawn(const ObjectRef& player);
    void regeneration_job(double dtime);
    void treat(const ObjectRef& player);
    void meal_effects(const FoodDef& food, const ItemStack& eaten, const ObjectRef& user);
    void start_poisoning(const FoodDef& food, const ObjectRef& user);
    void poison_tick(Poisoning p);
    void give_back(const std::string& replace, ItemStack& stack, const ObjectRef& user);
    void register_food_list();

    // Seeded from the wall clock at load; draws the poison chances.
    std::unique_ptr<PcgRandom> poison_rng_;
    // A player's poisonings: stop_poison (and join) start a new generation, and a tick of an
    // older one ends, whatever the counters say by then.
    std::map<std::string, uint64_t, std::less<>> poison_generation_;
    double loop_timer_ = 0;
    double half_second_timer_ = 0;
    int phase_ = 1;
};

}  // namespace tessera::tzo_hunger
