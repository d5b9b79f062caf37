// Eating: the routine every food's eat action goes through, the meal, poisoning and the food
// list.
#include <algorithm>
#include <cmath>

#include "engine/content/inventory.h"
#include "engine/content/item_stack.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/setting_table.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/media/particles.h"
#include "engine/media/sound.h"
#include "engine/objects/health.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/server/callbacks.h"
#include "engine/server/players.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "mods/HUD/gaugerows/gaugerows.h"
#include "mods/PLAYER/tzo_hunger/tzo_hunger.h"

namespace tessera::tzo_hunger {

namespace {

using gaugerows::GaugerowChange;
using gaugerows::Gaugerows;

// One row of FOOD_LIST. The rows are filled by position, so the order of these fields must stay
// that of the table's columns. Poison and exhaust are amounts per tick: 4 s at 1 health makes four
// ticks and takes at most 4 health.
struct FoodRow {
    const char* name;
    double hunger;
    double poisontime, poison, exhaust;
    std::optional<double> chance;  // absent: always
};

// clang-format off
// item                              hunger poison s  health/tick  exhaustion/tick  chance %
const FoodRow FOOD_LIST[] = {
    {"tzo_farming:potato_item_poison", 2,    4,        1,           0,               60},
    {"tzo_mobitems:rotten_flesh",      4,    30,       0,           100,             80},
    {"tzo_mobitems:chicken",           2,    30,       0,           100,             30},
    {"tzo_mobitems:spider_eye",        2,    4,        1,           0,               std::nullopt},
    {"tzo_fishing:pufferfish_raw",     1,    30,       1,           300,             std::nullopt},
};
// clang-format on

double custom_number(const ItemDef* def, const char* key, double fallback) {
    // An unknown item and an item without the key both give the fallback, so callers need no check
    // of their own.
    if (!def) return fallback;
    auto it = def->custom.find(key);
    return it == def->custom.end() ? fallback : it->second.as_number(fallback);
}

}  // namespace

void TzoHunger::register_food(const std::string& name, const FoodDef& food) {
    // Without damage the table stays empty, and eat() then builds every meal from the arguments of
    // its call.
    if (!active) return;
    // A second registration under the same name replaces the first one whole.
    registered_foods.insert_or_assign(name, food);
}

void TzoHunger::register_food_list() {
    for (const FoodRow& row : FOOD_LIST) {
        FoodDef f;
        // The saturation field of a FoodDef carries hunger points. The saturation a meal adds
        // comes from the item's own _tzo_saturation value, read in meal().
        f.saturation = row.hunger;
        f.poisontime = row.poisontime;
        f.poison = row.poison;
        f.exhaust = row.exhaust;
        f.poisonchance = row.chance;
        register_food(row.name, f);
    }
}

std::optional<ItemStack> TzoHunger::eating_routine(int hp_change, const std::string& replace,
                                                   ItemStack stack, const ObjectRef& user,
                                                   const PointedThing& pointed) {
    if (!user.is_valid() || !user.is_player()) return stack;
    Server& s = server();
    // The pointed-at thing gets its right-click before the meal. An outer value means the click
    // was used up; if it holds no stack, the player's stack goes back unchanged.
    if (auto taken = s.routines().pass_rightclick(stack, user, pointed))
        return taken->value_or(stack);
    const bool creative = s.setting_table().get_bool("creative_mode");
    const ItemDef* def = s.registry().find_item(stack.name());
    // The group value must be exactly 1; a rating of 2 does not count.
    auto rated = [def](const char* group) { return def && def->group(group) == 1; };
    const std::string name = user.get_player_name();
    const int64_t now = s.clocks().wall_seconds;
    auto last = last_eat.find(name);
    // -1 stands for no meal yet, both for a name missing from the map and for the value that
    // joining and respawning store, so the first meal has no pause to wait for.
    const int64_t last_meal = last == last_eat.end() ? -1 : last->second;
    const bool may_start =
        creative || rated("no_eat_delay") || last_meal == -1 || now - last_meal >= MEAL_PAUSE;
    if (!may_start) return stack;
    // The test of active is needed here: get_hunger() answers HUNGER_MAX while hunger is off, so
    // without it nobody could eat outside creative mode except food rated can_eat_when_full.
    if (creative || !active || rated("can_eat_when_full") || get_hunger(user) < HUNGER_MAX) {
        stack = eat(hp_change, replace, std::move(stack), user, pointed);
        // The callbacks get the stack as the meal left it, and a stack they answer with replaces
        // it.
        if (auto other = s.callbacks().run_on_item_eat(hp_change, replace, stack, user, pointed))
            return other;
        last_eat[name] = now;
    }
    return stack;
}

ItemStack TzoHunger::eat(double hunger_change, const std::string& replace, ItemStack stack,
                         const ObjectRef& user, const PointedThing&) {
    // A registered food wins over the call: its definition is used whole, and both hunger_change
    // and replace of the call are ignored.
    if (auto it = registered_foods.find(stack.name()); it != registered_foods.end())
        return meal(it->second, std::move(stack), user);
    FoodDef food;
    // NaN would pass through the arithmetic of the meal, so it is logged and the food counts as 1
    // hunger point.
    if (std::isnan(hunger_change)) {
        server().log().error("tzo_hunger: the use definition of " + stack.name() +
                             " is wrong: its hunger points are not a number");
        hunger_change = 1;
    }
    food.saturation = hunger_change;
    food.replace = replace;
    return meal(food, std::move(stack), user);
}

TzoHunger::EatAction TzoHunger::item_eat(FoodDef food) {
    // The returned action goes straight to meal(), without the pause and the full-stomach test of
    // eating_routine(). It holds its own copy of the food but a plain pointer to this package,
    // which must outlive it.
    return [this, food = std::move(food)](ItemStack stack, const ObjectRef& user,
                                          const PointedThing&) -> std::optional<ItemStack> {
        return meal(food, std::move(stack), user);
    };
}

ItemStack TzoHunger::meal(const FoodDef& food, ItemStack stack, const ObjectRef& user) {
    if (!user.is_valid() || !user.is_player()) return stack;
    const bool creative = server().setting_table().get_bool("creative_mode");
    // Kept from before the item is taken: eating the last one empties the stack, and the effects
    // and the saturation lookup still need its name.
    const ItemStack eaten = stack;
    if (!creative) stack.take_item(1);
    meal_effects(food, eaten, user);
    if (active) {
        const double n = food.saturation;
        const ItemDef* def = server().registry().find_item(eaten.name());
        // Runs before hunger rises, so the gain is capped by the hunger before the meal. With
        // hunger 10, saturation 8 and a gain of 6, saturation stops at 10 even if the meal then
        // lifts hunger to 15.
        saturate(user.get_player_name(), custom_number(def, "_tzo_saturation", 0), false);
        const double hunger = get_hunger(user);
        // Hunger 18 plus 5 points stops at HUNGER_MAX. The bar is left alone here and set once
        // below from the stored value.
        if (hunger < HUNGER_MAX) set_hunger(user, std::min(HUNGER_MAX, hunger + n), false);
        GaugerowChange c;
        c.new_value = get_hunger(user);
        game().get<Gaugerows>().change_gaugerow(user, "hunger", c);
        update_saturation_hud(user, get_saturation(user), get_hunger(user));
        if (food.poisontime) {
            // A chance is a percentage the draw must stay below, so 60 poisons on a draw of 59 but
            // not on 60. Without a chance no draw is made.
            const bool poisons =
                !food.poisonchance || poison_rng_->next(0, 100) < *food.poisonchance;
            if (poisons) start_poisoning(food, user);
        }
    }
    // Runs last, because it needs the stack after the eaten item is gone. In creative mode nothing
    // was taken, so nothing is given back.
    if (!creative) give_back(food.replace, stack, user);
    return stack;
}

// The sound of the meal and, for food that is not a drink, crumbs at the mouth.
void TzoHunger::meal_effects(const FoodDef& food, const ItemStack& eaten, const ObjectRef& user) {
    Server& s = server();
    const ItemDef* def = s.registry().find_item(eaten.name());
    const Vec3 pos = user.get_pos().value_or(Vec3{});
    SoundParams params;
    params.pos = pos;
    params.max_hear_distance = 12;
    params.gain = 1.0;
    // Shifts the pitch by at most 0.05 either way, so it stays within 0.95 to 1.05.
    params.pitch = 1 + s.random().next(-10, 10) * 0.005;
    // A food rating of 3 marks a drink, which has its own sound and returns before the crumbs.
    if (def && def->group("food") == 3) {
        s.sounds().play({"survival_thirst_drink"}, params, true);
        return;
    }
    std::string image = def ? def->inventory_image : "";
    if (image.empty() && def) image = def->wield_image;
    bool particles = !image.empty();
    // Only a real boolean false turns the crumbs off; a missing key or a value of another type
    // leaves them on.
    if (def)
        if (auto it = def->custom.find("_food_particles");
            it != def->custom.end() && it->second.is_bool() && !it->second.as_bool())
            particles = false;
    if (particles) {
        const Vec3 mouth = pos + Vec3{0, 1.5, 0};
        const Vec3 vel = user.get_velocity().value_or(Vec3{});
        ParticleSpawnerDef d;
        // Twice the hunger points, held within 8 to 25: 2 points give 8 crumbs, 6 give 12 and 20
        // give 25.
        d.amount = static_cast<int>(std::min(std::max(8.0, 2 * food.saturation), 25.0));
        d.time = 0.1;
        d.minpos = d.maxpos = mouth;
        // The player's velocity is added so that the crumbs keep up with someone eating on the
        // run.
        d.minvel = vel + Vec3{-1, 1, -1};
        d.maxvel = vel + Vec3{1, 2, 1};
        d.minacc = {0, -5, 0};
        d.maxacc = {0, -9, 0};
        d.minexptime = d.maxexptime = 1;
        d.minsize = 1;
        d.maxsize = 2;
        d.collisiondetection = true;
        d.vertical = false;
        d.texture = image;
        s.particles().add_particlespawner(d);
    }
    s.sounds().play({"tzo_hunger_bite"}, params, true);
}

// Places what remains of a food, trying three places in turn: the emptied hand, the main list,
// then the ground. Eating the last of a stack puts the remainder in the hand; with some food left,
// it goes to the inventory or, if that has no room, is dropped.
void TzoHunger::give_back(const std::string& replace, ItemStack& stack, const ObjectRef& user) {
    if (replace.empty()) return;
    const ItemStack item = ItemStack::from_string(replace);
    if (item.empty()) return;
    if (stack.empty()) {
        stack = item;
        return;
    }
    Inventory* inv = user.get_inventory();
    if (inv && inv->room_for_item("main", item)) {
        inv->add_item("main", item);
        return;
    }
    Vec3 pos = user.get_pos().value_or(Vec3{});
    // Brings the drop to a whole height: 4.4 becomes 4 and 4.5 becomes 5.
    pos.y = std::round(pos.y);
    server().objects().spawn_item(pos, item);
}

// Changes the bars, counts the poisoning and runs its first tick at once. The counts must rise
// before that tick, since poison_tick() gives up when both are zero.
void TzoHunger::start_poisoning(const FoodDef& food, const ObjectRef& user) {
    const std::string name = user.get_player_name();
    Gaugerows& gq = game().get<Gaugerows>();
    if (food.poison > 0) {
        GaugerowChange c;
        c.new_icon = "gaugemeal_icon_health_poison.png";
        c.new_bar = "gaugemeal_bar_health_poison.png";
        gq.change_gaugerow(user, "health", c);
        // Counts running poisonings instead of setting a flag, so when two overlap the bar keeps
        // its poisoned look until the later one ends.
        ++poison_damage[name];
    }
    if (food.exhaust > 0) {
        GaugerowChange c;
        c.new_icon = "tzo_hunger_icon_foodpoison.png";
        c.new_bar = "tzo_hunger_bar_foodpoison.png";
        gq.change_gaugerow(user, "hunger", c);
        if (debug) {
            GaugerowChange e;
            e.new_bar = "tzo_hunger_bar_foodpoison.png";
            gq.change_gaugerow(user, "exhaustion", e);
        }
        ++poison_hunger[name];
    }
    Poisoning p;
    p.player = name;
    p.length = *food.poisontime;
    p.damage = food.poison;
    p.exhaust = food.exhaust;
    // Remembers the current generation; stop_poison() and on_join() raise it, which makes ticks
    // already scheduled for this poisoning void.
    p.generation = poison_generation_[name];
    poison_tick(std::move(p));
}

// One second of one poisoning, which reschedules itself with its own copy of the state. A length
// of 4 runs at elapsed 1, 2, 3 and 4, the first without delay, so it ends three seconds after the
// meal.
void TzoHunger::poison_tick(Poisoning p) {
    Server& s = server();
    ObjectRef player = s.players().get(p.player);
    // A player who has left ends the chain here without lowering the counts; on_join() sets them
    // back to zero.
    if (!player.is_valid()) return;
    if (poison_generation_[p.player] != p.generation) return;
    int& damage_count = poison_damage[p.player];
    int& hunger_count = poison_hunger[p.player];
    if (damage_count == 0 && hunger_count == 0) return;
    ++p.elapsed;
    if (p.elapsed < p.length) {
        s.env().after(1, [this, p] { poison_tick(p); });
    } else {
        // Each poisoning lowers just the counts it raised in start_poisoning(), so these
        // conditions must match the ones there.
        if (p.damage > 0) --damage_count;
        if (p.exhaust > 0) --hunger_count;
        if (damage_count <= 0) reset_bars_poison_damage(player);
        if (hunger_count <= 0) reset_bars_poison_hunger(player);
    }
    // Read on the last tick too, which still does its harm. At 2 health a damage of 1 leaves 1; at
    // 1 health the loss is skipped, but the exhaustion below is still charged.
    const int hp = player.get_hp();
    // Poison never kills.
    if (p.damage > 0 && hp - p.damage > 0)
        player.set_hp(static_cast<int>(hp - p.damage), HpChangeReason::of("set_hp"));
    if (p.exhaust != 0) exhaust(p.player, p.exhaust);
}

}  // namespace tessera::tzo_hunger
