#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/env/env.h"
#include "engine/objects/object_ref.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/default/sounds.h"
#include "mods/dwellkit_modpack/dwellkit_common/dwellkit.h"

namespace tessera::dwellkit_common {

namespace {

constexpr const char* LOCK_SUFFIX = "_locked";
constexpr const char* IDLE_FLAME = "default_furnace_fire_bg.png";

// What a cooking recipe gives for one item of a kind: what every stack of that kind gives,
// since recipes match by name and groups only.
struct Cooking {
    bool matched = false;
    double time = 0;
    ItemStack item;  // the result
    ItemStack left;  // what a last item leaves in the slot (a container given back, or nothing)
};

// What one registered appliance's action needs.
struct Oven {
    std::string kind;         // "dwellkit:" + name, the inactive kind
    std::string description;  // the inactive kind's
    std::string fire_fg, fire_bg;
    int output_slots = 4, output_width = 2;
    double cook_speed = 1;
    // The four kinds by [locked][active].
    std::string kinds[2][2];
    // Cooking results and burn seconds by item name, so that an oven asks the recipe lists
    // only when it meets a kind for the first time; emptied whenever a recipe is registered
    // or the registry changes (aliases and groups decide what matches).
    mutable std::map<std::string, Cooking, std::less<>> cooking;
    mutable std::map<std::string, double, std::less<>> burn_seconds;
    mutable uint64_t registry_revision = 0;
    // The screen for each flame percentage, made once.
    mutable std::array<std::string, 101> screens;
    // The status lines, plain [0] and locked [1], made once each: burning at each
    // percentage, and the three idle ones.
    enum Idle { OutOfFuel, Empty, Full };
    mutable std::array<std::string, 101> burning_status[2];
    mutable std::array<std::string, 3> idle_status[2];

    void forget() const {
        cooking.clear();
        burn_seconds.clear();
    }
    void check_registry(const Registry& reg) const {
        if (reg.revision() != registry_revision) {
            forget();
            registry_revision = reg.revision();
        }
    }
    const Cooking& cooking_of(const Crafting& c, const std::string& name) const {
        auto it = cooking.find(name);
        if (it == cooking.end()) {
            CraftResult r = c.get_craft_result(CraftMethod::Cooking, 1, {ItemStack(name)});
            Cooking k;
            k.matched = r.matched();
            k.time = r.time;
            k.item = std::move(r.item);
            if (!r.decremented_input.empty()) k.left = std::move(r.decremented_input[0]);
            it = cooking.emplace(name, std::move(k)).first;
        }
        return it->second;
    }
    // Seconds of cooking, or of burning, of the stack (0: none, or no stack).
    double cook_seconds(const Crafting& c, const ItemStack* stack) const {
        return !stack || stack->empty() ? 0 : cooking_of(c, stack->name()).time;
    }
    double burn_seconds_of(const Crafting& c, const ItemStack* stack) const {
        if (!stack || stack->empty()) return 0;
        auto it = burn_seconds.find(stack->name());
        if (it == burn_seconds.end())
            it = burn_seconds
                     .emplace(stack->name(),
                              c.get_craft_result(CraftMethod::Fuel, 1, {ItemStack(stack->name())})
                                  .time)
                     .first;
        return it->second;
    }
};

std::string build_screen(const Oven& o, int percent) {
    const std::string flame =
        percent > 0 ? o.fire_bg + "^[lowpart:" + std::to_string(100 - percent) + ":" + o.fire_fg
                    : std::string(IDLE_FLAME);
    const int width = std::max(1, o.output_width);
    const int rows = (std::max(0, o.output_slots) + width - 1) / width;
    return "size[10,8.5]"
           "image[3.75,1.5;1,1;" +
           flame +
           "]"
           "bgcolor[#080808BB;true]listcolors[#00000069;#38362c50;#141318;#30434C;#FFF]"
           "background[5,5;1,1;gui_formbg_furnace.png;true]"
           "list[current_name;fuel;3.75,2.5;1,1;]list[current_name;src;3.75,0.5;1,1;]"
           "list[current_name;dst;5.75,0.96;" +
           std::to_string(width) + "," + std::to_string(rows) +
           ";]"
           "list[current_player;main;2.5,7.37;5,1;]list[current_player;main;1,4.25;8,3;5]"
           "listring[current_name;dst]listring[current_player;main]"
           "listring[current_name;src]listring[current_player;main]"
           "image_button_exit[9.1,0.5;1.2,1.2;btn_x.png;quit;]";
}

const std::string& screen(const Oven& o, int percent) {
    const int p = std::clamp(percent, 0, 100);
    if (o.screens[p].empty()) o.screens[p] = build_screen(o, p);
    return o.screens[p];
}

// Fills the two "%s" of a tile format.
std::string format_tile(const std::string& format, const std::string& face,
                        const std::string& suffix) {
    std::string out = format;
    for (const std::string* part : {&face, &suffix}) {
        const size_t at = out.find("%s");
        if (at == std::string::npos) break;
        out.replace(at, 2, *part);
    }
    return out;
}

double burn_time(const Crafting& c, const ItemStack& stack) {
    return c.get_craft_result(CraftMethod::Fuel, 1, {stack}).time;
}

bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A stored time as the action reads it: text that is no number, a negative or a non-finite
// value count as 0.
double stored_seconds(const NodeMeta* meta, const char* key) {
    if (!meta) return 0;
    const double t = meta->get_float(key);
    return std::isfinite(t) && t > 0 ? t : 0;
}

// The longest burn time any fuel recipe gives (a stored burn time beyond it was not written by
// an oven).
double longest_burn(const Crafting& c) {
    double longest = 0;
    for (const CraftRecipe* r : c.all_recipes())
        if (r->kind == CraftKind::Fuel) longest = std::max(longest, r->burntime);
    return longest;
}

// Writes a number or text only when it differs from what is stored, so that an oven whose
// state does not change leaves its section clean. Reads compare in place, without copies.
class MetaWriter {
public:
    MetaWriter(World& w, Pos pos) : w_(w), pos_(pos) {}
    void number(const char* key, double value) {
        const NodeMeta* m = w_.find_meta(pos_);
        if (m && m->contains(key) && m->get_float(key) == value) return;
        w_.get_meta(pos_).set_float(key, value);
    }
    void text(const char* key, const std::string& value) {
        if (const NodeMeta* m = w_.find_meta(pos_)) {
            const auto& fields = m->fields();
            const auto it = fields.find(std::string_view(key));
            if (it == fields.end() ? value.empty() : it->second == value) return;
        } else if (value.empty()) {
            return;
        }
        w_.get_meta(pos_).set_string(key, value);
    }

private:
    World& w_;
    Pos pos_;
};

void swap_to(World& w, Pos pos, const Node& node, const std::string& kind) {
    if (node.name != kind) w.swap_node(pos, Node{kind, node.param1, node.param2});
}

// The fuel slot after one fuel item: what the recipe leaves, or the container it gives back
// when nothing is left; a container that finds the slot taken goes to the output, and what the
// output cannot take is dropped above the oven.
void use_fuel(Server& s, Pos pos, Inventory& inv, const CraftResult& fuel) {
    ItemStack left = fuel.decremented_input.empty() ? ItemStack() : fuel.decremented_input[0];
    std::vector<ItemStack> given_back = fuel.replacements;
    if (left.empty() && !given_back.empty()) {
        left = given_back.front();
        given_back.erase(given_back.begin());
    }
    inv.set_stack("fuel", 0, left);
    for (const ItemStack& extra : given_back) {
        const ItemStack rest = inv.add_item("dst", extra);
        if (!rest.empty()) s.routines().item_drop(rest, ObjectRef(), Vec3(pos.above()));
    }
}

// The first stack of a list of the cell's block inventory, read in place (null: no such
// list, or no metadata); valid until the cell's metadata is written.
const ItemStack* first_stack(const World& w, Pos pos, std::string_view list) {
    const NodeMeta* m = w.find_meta(pos);
    const InventoryList* l = m ? m->inventory().find_list(list) : nullptr;
    return l && l->size() > 0 ? &l->stacks()[0] : nullptr;
}

// One second of an oven: burn, cook, then report and show the state.
void oven_action(Dwellkit& dk, const Oven& o, std::shared_ptr<double> longest, Pos pos,
                 const Node& node) {
    Server& s = dk.server();
    World& w = s.world();
    const Crafting& c = s.crafting();
    o.check_registry(s.registry());
    MetaWriter out(w, pos);

    // 1. Missing times become 0.
    static constexpr const char* TIMES[] = {"fuel_totaltime", "fuel_time", "src_totaltime",
                                            "src_time"};
    const NodeMeta* stored = w.find_meta(pos);
    for (const char* key : TIMES)
        if (!stored || !stored->contains(key)) {
            NodeMeta& meta = w.get_meta(pos);
            for (const char* k : TIMES)
                if (!meta.contains(k)) meta.set_float(k, 0);
            stored = &meta;
            break;
        }
    double fuel_time = stored_seconds(stored, "fuel_time");
    double fuel_totaltime = stored_seconds(stored, "fuel_totaltime");
    double src_time = stored_seconds(stored, "src_time");

    if (*longest < 0) *longest = longest_burn(c);
    if (fuel_totaltime > *longest) {
        const ItemStack* fuel = first_stack(w, pos, "fuel");
        const double now = fuel ? burn_time(c, *fuel) : 0;
        fuel_totaltime = now > 0 ? now : *longest;
    }

    // 2, 3. The burning step.
    const double cook_time = o.cook_seconds(c, first_stack(w, pos, "src"));
    bool burnt = false;
    if (fuel_time < fuel_totaltime) {
        burnt = true;
        fuel_time += 1;
        src_time += o.cook_speed;
        if (src_time >= cook_time) {
            if (cook_time > 0) {
                // A cooking time above 0 means "src" holds a cookable stack.
                ItemStack rest = *first_stack(w, pos, "src");
                const Cooking& cooked = o.cooking_of(c, rest.name());
                Inventory& inv = w.get_meta(pos).inventory();
                if (cooked.matched && inv.room_for_item("dst", cooked.item)) {
                    inv.add_item("dst", cooked.item);
                    rest.take_item(1);
                    inv.set_stack("src", 0, rest.empty() ? cooked.left : rest);
                }
            }
            src_time = 0;
        }
    }
    out.number("fuel_time", fuel_time);
    out.number("fuel_totaltime", fuel_totaltime);
    out.number("src_time", src_time);

    // 4. The status names the lock.
    const bool locked = ends_with(node.name, LOCK_SUFFIX);
    auto d = [&] {
        return locked ? dk.S("@1 (Locked)", {o.description}) : o.description;
    };
    auto idle = [&](Oven::Idle why) {
        std::string& status = o.idle_status[locked][why];
        if (status.empty()) {
            static constexpr const char* LINES[] = {"@1 (out of fuel)", "@1 (empty)",
                                                    "@1 (output bins are full)"};
            status = dk.S(LINES[why], {d()});
        }
        out.text("infotext", status);
        swap_to(w, pos, node, o.kinds[locked][0]);
        out.text("uidesc", screen(o, 0));
    };

    // 5. Still burning.
    if (fuel_time < fuel_totaltime) {
        const int p = std::clamp(static_cast<int>(std::floor(fuel_time / fuel_totaltime * 100)),
                                 0, 100);
        std::string& status = o.burning_status[locked][p];
        if (status.empty()) status = dk.S("@1 (active: @2%)", {d(), std::to_string(p)});
        out.text("infotext", status);
        swap_to(w, pos, node, o.kinds[locked][1]);
        out.text("uidesc", screen(o, p));
        return;
    }

    // 6, 7. The next fuel.
    if (o.burn_seconds_of(c, first_stack(w, pos, "fuel")) <= 0) {
        idle(Oven::OutOfFuel);
        return;
    }
    // 8. Fuel is not started for nothing.
    const ItemStack* src = first_stack(w, pos, "src");
    if (o.cook_seconds(c, src) <= 0) {
        if (burnt) idle(Oven::Empty);
        return;
    }
    const ItemStack result = o.cooking_of(c, src->name()).item;
    const CraftResult fuel =
        c.get_craft_result(CraftMethod::Fuel, 1, {*first_stack(w, pos, "fuel")});
    // 9.
    const NodeMeta* now = w.find_meta(pos);
    if (!now || !now->inventory().room_for_item("dst", result)) {
        idle(Oven::Full);
        return;
    }
    // 10. The status and kind follow at the next action.
    out.number("fuel_totaltime", fuel.time);
    out.number("fuel_time", 0);
    use_fuel(s, pos, w.get_meta(pos).inventory(), fuel);
}

}  // namespace

void Dwellkit::register_furnace(const std::string& name, FurnaceDef& def) {
    Server& s = server();
    if (!def.description) def.description = "Furnace";
    if (!def.fire_fg) def.fire_fg = "default_furnace_fire_fg.png";
    if (!def.fire_bg) def.fire_bg = "default_furnace_fire_bg.png";
    if (!def.output_slots) def.output_slots = 4;
    if (!def.output_width) def.output_width = 2;
    if (!def.cook_speed) def.cook_speed = 1;
    if (def.tile_format) {
        static const char* const FACES[6] = {"top", "bottom", "side", "side", "side", "front"};
        def.tiles.clear();
        def.tiles_active.clear();
        for (int i = 0; i < 6; ++i) {
            def.tiles.emplace_back(format_tile(*def.tile_format, FACES[i], ""));
            def.tiles_active.emplace_back(
                format_tile(*def.tile_format, FACES[i], i == 5 ? "_active" : ""));
        }
    }

    auto oven = std::make_shared<Oven>();
    oven->kind = "dwellkit:" + name;
    oven->description = *def.description;
    oven->fire_fg = *def.fire_fg;
    oven->fire_bg = *def.fire_bg;
    oven->output_slots = *def.output_slots;
    oven->output_width = *def.output_width;
    oven->cook_speed = *def.cook_speed;
    for (int locked = 0; locked < 2; ++locked)
        for (int active = 0; active < 2; ++active)
            oven->kinds[locked][active] =
                oven->kind + (active ? "_active" : "") + (locked ? LOCK_SUFFIX : "");

    FurnitureDef base;
    base.infotext = *def.description;
    base.inventory = InventoryDef{.lockable = true};
    base.on_construct = [&s, oven](Pos pos) {
        NodeMeta& meta = s.world().get_meta(pos);
        meta.set_string("uidesc", screen(*oven, 0));
        meta.set_string("infotext", oven->description);
        Inventory& inv = meta.inventory();
        inv.set_size("fuel", 1);
        inv.set_size("src", 1);
        inv.set_size("dst", size_t(std::max(0, oven->output_slots)));
    };
    base.can_dig = [&s](Pos pos, const ObjectRef&) {
        const NodeMeta* meta = s.world().find_meta(pos);
        if (!meta) return true;
        const Inventory& inv = meta->inventory();
        return inv.is_empty("fuel") && inv.is_empty("src") && inv.is_empty("dst");
    };
    auto allow_put = [this, &s, oven](Pos pos, const std::string& list, const ItemStack& stack) {
        if (list == "src") return int(stack.count());
        if (list != "fuel" || burn_time(s.crafting(), stack) == 0) return 0;
        const NodeMeta* meta = s.world().find_meta(pos);
        if (!meta || meta->inventory().is_empty("src"))
            s.world().get_meta(pos).set_string("infotext",
                                               S("@1 (empty)", {oven->description}));
        return int(stack.count());
    };
    base.allow_metadata_inventory_put = [allow_put](Pos pos, const std::string& list, int,
                                                    const ItemStack& stack, const ObjectRef&) {
        return allow_put(pos, list, stack);
    };
    base.allow_metadata_inventory_move = [&s, allow_put](Pos pos, const std::string& from, int fi,
                                                         const std::string& to, int, int count,
                                                         const ObjectRef&) {
        const NodeMeta* meta = s.world().find_meta(pos);
        if (!meta) return 0;
        const ItemStack stack = meta->inventory().get_stack(from, size_t(std::max(0, fi)));
        return allow_put(pos, to, stack) > 0 ? count : 0;
    };

    FurnitureDef cold = base;
    cold.description = *def.description;
    cold.tiles = def.tiles;
    cold.groups = def.groups.value_or(Groups{{"cracky", 2}});
    cold.sounds = def.sounds.value_or(default_::node_sound_wood_defaults());

    FurnitureDef lit = base;
    lit.description = S("@1 (active)", {*def.description});
    lit.tiles = def.tiles_active;
    lit.light_source = 8;
    lit.drop = DropSpec::item(oven->kind);
    lit.groups = def.groups.value_or(Groups{{"cracky", 2}, {"not_in_creative_inventory", 1}});
    lit.sounds = def.sounds.value_or(default_::node_sound_stone_defaults());

    if (def.extra_nodedef_fields) {
        def.extra_nodedef_fields(cold);
        def.extra_nodedef_fields(lit);
    }
    register_(name, cold);
    register_(name + "_active", lit);
    // A burning locked oven gives back the locked oven, padlock and all.
    s.registry().override_node(oven->kind + "_active" + LOCK_SUFFIX, [&](NodeDef& d) {
        d.drop = DropSpec::item(oven->kind + LOCK_SUFFIX);
    });

    PeriodicAction action;
    action.label = "furnaces";
    action.nodenames = {oven->kind, oven->kind + "_active", oven->kind + LOCK_SUFFIX,
                        oven->kind + "_active" + LOCK_SUFFIX};
    action.interval = 1;
    action.chance = 1;
    auto longest = std::make_shared<double>(-1);
    s.crafting().on_register_craft([oven, longest](const CraftRecipe&) {
        oven->forget();
        *longest = -1;
    });
    action.action = [this, oven, longest](Pos pos, const Node& node, int, int) {
        oven_action(*this, *oven, longest, pos, node);
    };
    s.env().register_abm(std::move(action));
}

}  // namespace tessera::dwellkit_common
