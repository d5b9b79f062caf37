// Progressive mode: a recipe is visible once the player has held every ingredient. A poll
// collects what players hold, a notice in single-player games tells how many recipes a new
// item revealed, and the known items live in the player record.
#include <algorithm>
#include <set>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/serialize.h"
#include "engine/core/value.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/server/callbacks.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "engine/ui/hud.h"
#include "mods/HUD/guide/recipedex.h"
#include "mods/pockui/pockui.h"

namespace tessera::recipedex {

namespace {

// join_progressive reads under these keys what save_progress wrote, so changing one loses the
// progress stored in existing player records.
constexpr const char* KEY_INV_ITEMS = "inv_items";
constexpr const char* KEY_KNOWN = "known_recipes";
constexpr double NOTICE_MOVE = 0.0032;  // of the screen height, each server step
constexpr double NOTICE_TICK = 0.016;   // hold counter, each server step
constexpr int NOTICE_Z = 57005;

// Rest position 1; the notice stands `rise` moves above it.
double notice_y(double base, int rise) {
    return base - NOTICE_MOVE * rise;
}

}  // namespace

// Tells whether the player has held something that fits a recipe cell. For a group cell, one held
// item must carry all the listed groups; two items with one group each don't add up. Held names
// without a definition in the registry are passed over.
bool Recipedex::known_ingredient(std::string_view raw, const GuideState& st) const {
    std::string_view cell = raw;
    if (!cell.empty() && cell[0] == ':') cell.remove_prefix(1);
    if (cell.rfind("group:", 0) == 0) {
        const Registry& reg = server().registry();
        const std::string_view groups = cell.substr(6);
        return std::any_of(st.inv_items.begin(), st.inv_items.end(), [&](const std::string& n) {
            const ItemDef* def = reg.find_item(n);
            return def && in_all_groups(*def, groups);
        });
    }
    return std::find(st.inv_items.begin(), st.inv_items.end(), cell) != st.inv_items.end();
}

void Recipedex::load_progressive() {
    add_recipe_filter(
        "Default progressive filter", [this](const RecipeList& list, const ObjectRef& player) {
            const GuideState* st = state(player.get_player_name());
            RecipeList out;
            // A player without state or without any known item sees no recipes at all.
            if (!st || st->inv_items.empty()) return out;
            for (const GuideRecipe* r : list) {
                const bool visible = std::all_of(
                    r->items.begin(), r->items.end(),
                    [&](const std::string& c) { return c.empty() || known_ingredient(c, *st); });
                if (visible) out.push_back(r);
            }
            return out;
        });
    server().env().add_step_hook([this](double dtime) { step_notice(dtime); });
    // Progress is written at shutdown for the players then in pdata_.
    server().callbacks().register_on_shutdown([this] {
        for (auto& [name, st] : pdata_) save_progress(name, st);
    });
    // Starts a chain that renews itself, so this must run once; a second call would set up a
    // second chain of polls.
    poll_new_items();
}

// Restores a player's progress and, in single-player games, creates the notice. Names are appended
// to inv_items, so st should be fresh. A record that doesn't read costs the player the known items
// but doesn't stop the join.
void Recipedex::join_progressive(const ObjectRef& player, GuideState& st) {
    const std::string name = player.get_player_name();
    Players& players = server().players();
    const std::string items = players.get_record(name, KEY_INV_ITEMS);
    if (!items.empty()) {
        std::optional<Value> v = deserialize(items);
        if (v && v->is_table()) {
            // The stored list counts from 1, and entries that aren't strings are skipped.
            for (size_t i = 1; i <= v->list_size(); ++i)
                if (v->get(Value(static_cast<double>(i))).is_string())
                    st.inv_items.push_back(v->get(Value(static_cast<double>(i))).as_string());
        } else {
            server().log().warning("recipedex: the known items of player " + name +
                                   " do not read; starting from none");
        }
    }
    // This is the baseline for the next notice. With 40 stored and 43 after a new item, the poll
    // reports 3; starting from 0 it would report 43.
    if (std::optional<Value> k = deserialize(players.get_record(name, KEY_KNOWN)))
        st.known_recipes = static_cast<int>(k->as_int());
    if (!server().objects().is_singleplayer()) return;
    Hud& hud = server().hud();
    auto element = [&](HudType type, HudVec pos, HudVec scale, std::string text) {
        HudElement e;
        e.type = type;
        e.position = pos;
        e.alignment = {1, 1};
        e.scale = scale;
        e.text = std::move(text);
        e.z_index = NOTICE_Z;
        if (type == HudType::Text) e.number = 0xFFFFFF;
        return hud.add(name, e);
    };
    // step_notice addresses these by index as background, book and text, and repeats their
    // positions, so both places must change together. The heights 1, 1.02 and 1.04 are those of
    // notice_y at rise 0.
    st.hud = {element(HudType::Image, {0.78, 1}, {370, 112}, "recipedex_bg.png"),
              element(HudType::Image, {0.79, 1.02}, {4, 4}, "recipedex_book.png"),
              element(HudType::Text, {0.84, 1.04}, {}, "")};
}

void Recipedex::save_progress(const std::string& name, const GuideState& st) {
    std::vector<Value> items(st.inv_items.begin(), st.inv_items.end());
    Players& players = server().players();
    players.set_record(name, KEY_INV_ITEMS, serialize(Value::list(std::move(items))));
    players.set_record(name, KEY_KNOWN, serialize(Value(st.known_recipes)));
}

void Recipedex::poll_new_items() {
    for (const ObjectRef& player : server().objects().players()) {
        GuideState* st = state(player.get_player_name());
        Inventory* inv = player.get_inventory();
        if (!st || !inv) continue;
        std::set<std::string, std::less<>> known(st->inv_items.begin(), st->inv_items.end());
        std::vector<std::string> fresh;
        for (const char* list : {"main", "craft", "craftpreview"}) {
            const InventoryList* l = inv->find_list(list);
            if (!l) continue;
            for (const ItemStack& s : l->stacks())
                if (!s.empty() && server().registry().is_known(s.name()) &&
                    known.insert(s.name()).second)
                    fresh.push_back(s.name());
        }
        if (fresh.empty()) continue;
        // This must come before get_filtered_items, because the progressive filter reads inv_items
        // to decide what is visible. The newest items stand first.
        st->inv_items.insert(st->inv_items.begin(), fresh.begin(), fresh.end());
        // get_filtered_items overwrites known_recipes, so the old total has to be saved here.
        const int before = st->known_recipes;
        std::vector<std::string> filtered = get_filtered_items(player, st);
        st->discovered = st->known_recipes - before;
        // The test is whether show_hud holds a value, not whether it is true. A notice that is
        // holding or sinking has the value false and isn't restarted.
        if (!st->show_hud && st->discovered > 0) st->show_hud = true;
        if (page_mode_) {
            st->items_raw = std::move(filtered);
            search(*st);
            if (auto* ui = game().find<pockui::Pockui>()) ui->set_player_inventory_uidesc(player);
        }
    }
    // Sets up the next poll after the loop, so a player skipped above doesn't break the chain.
    server().env().after(POLL_FREQ, [this] { poll_new_items(); });
}

// Moves the notice through its states: show_hud true while it rises, false while it holds and
// sinks, unset at rest. It counts steps and ignores the elapsed time, so its speed follows the
// server's step rate.
void Recipedex::step_notice(double) {
    if (!server().objects().is_singleplayer()) return;
    Hud& hud = server().hud();
    for (auto& [name, st] : pdata_) {
        if (!st.show_hud || st.hud.size() != 3) continue;
        // 1 - 0.0032 * rise <= 0.9, counted in whole moves so that positions stay exact.
        if (st.hud_rise >= 32) {
            st.show_hud = false;
            ++st.hud_ticks;
            st.hud_timer = st.hud_ticks * NOTICE_TICK;
        }
        bool idle = false;
        if (*st.show_hud) {
            ++st.hud_rise;
            // Sent again on each rising step, so the number stays right if another poll changes
            // discovered during the climb.
            hud.change(name, st.hud[2], "text",
                       get_translator.translate_to(st.lang_code.value_or(""),
                                                   "@1 new recipe(s) discovered!",
                                                   {std::to_string(st.discovered)}));
        } else if (st.hud_timer >= HUD_TIMER_MAX) {
            // Tested before the decrement, so the last move goes from 0 to -1 and the next climb
            // starts from there. The timer stops growing below rise 32 but keeps its value, which
            // lets the descent go on.
            idle = st.hud_rise <= 0;
            --st.hud_rise;
        } else {
            continue;
        }
        hud.change(name, st.hud[0], "position", HudVec{0.78, notice_y(1, st.hud_rise)});
        hud.change(name, st.hud[1], "position", HudVec{0.79, notice_y(1.02, st.hud_rise)});
        hud.change(name, st.hud[2], "position", HudVec{0.84, notice_y(1.04, st.hud_rise)});
        if (idle) {
            // Clearing the value lets poll_new_items start the next notice, and the zeroed
            // counters give that one its full holding time.
            st.show_hud.reset();
            st.hud_timer = 0;
            st.hud_ticks = 0;
        }
    }
}

}  // namespace tessera::recipedex
