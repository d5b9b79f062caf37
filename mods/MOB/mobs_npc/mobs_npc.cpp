/*
 * Registers two trader creatures and runs their shop from the first right-click to the sale. A
 * right-click fills in whatever identity, name or stock the trader lacks, notes in shown_ which
 * shop the player was given, and sends a screen whose button names carry the trade number and the
 * identity. A submitted button name is taken apart again and checked against shown_, traders_ and
 * the trader's own fields before an item moves. The stock lives in the creature's fields as pairs
 * of goods and price, so it is saved with the creature, and after_activate checks it on return.
 */
#include "mods/MOB/mobs_npc/mobs_npc.h"

#include <cmath>
#include <fstream>
#include <utility>

#include "engine/content/inventory.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/host/game.h"
#include "engine/objects/object_table.h"
#include "engine/server/callbacks.h"
#include "engine/server/server.h"
#include "engine/ui/chat.h"
#include "engine/ui/screen.h"
#include "mods/MOB/mobs/mob.h"
#include "mods/MOB/mobs/mobs.h"

namespace tessera::mobs_npc {

namespace {

Value list_of(std::initializer_list<const char*> names) {
    Value v = Value::table();
    for (const char* n : names) v.push_back(n);
    return v;
}

// With wrap each name becomes a list of its own: ("mobs_girl", 2, true) gives {{"mobs_girl1.png"},
// {"mobs_girl2.png"}}, and without it the names form one flat list. Numbers start at 1, and n is
// the last one used.
Value numbered(const char* prefix, int n, bool wrap) {
    Value v = Value::table();
    for (int i = 1; i <= n; ++i) {
        Value name(std::string(prefix) + std::to_string(i) + ".png");
        v.push_back(wrap ? Value::list({std::move(name)}) : std::move(name));
    }
    return v;
}

// Reads the full set of properties, changes the two tag entries and writes the set back, so the
// others keep their values. The text comes from the nametag field, which therefore has to be set
// before this call. Without properties nothing happens.
void show_tag(mobs::Mob& self, const char* colour) {
    auto props = self.object().get_properties();
    if (!props) return;
    props->nametag = self.text("nametag");
    props->nametag_color = colour;
    self.object().set_properties(*props);
}

// A saved trade is a pair of stack strings.
bool is_trade(const Value& t) {
    // Entry 1 is the goods and entry 2 the price. The type tests stand first so that as_string is
    // reached for strings only, and both texts must then parse to a stack that is not empty.
    return t.list_size() == 2 && t.get(Value(1)).is_string() && t.get(Value(2)).is_string() &&
           !ItemStack::from_string(t.get(Value(1)).as_string()).empty() &&
           !ItemStack::from_string(t.get(Value(2)).as_string()).empty();
}

}  // namespace

// Needs the mobs framework to be present in the game, because its translator is set and both kinds
// are registered through it.
void MobsNpc::load() {
    // The traders' texts are this package's, published for whoever loads later; the framework
    // keeps its own.
    game().get<mobs::Mobs>().translator = S;
    std::ifstream spawn_file(game().package_folder("mobs_npc") / "spawn");
    // Whether the file can be opened is all that counts; its content is not read.
    if (spawn_file.is_open()) custom_spawn_npc = true;
    spawn_file.close();
    humanboy = boy_race();
    humangirl = girl_race();
    register_trader("mobs_npc:traderboy", false);
    register_trader("mobs_npc:tradergirl", true);
    Server& s = server();
    // A submission for another screen is answered with false and left alone. One for the shop is
    // answered with true even when on_shop_fields turns it down.
    s.screens().register_on_player_receive_fields(
        [this](const std::string& player, const std::string& screen, const Fields& fields) {
            if (screen != SHOP_SCREEN) return false;
            on_shop_fields(player, fields);
            return true;
        });
    // Entries are keyed by player name, so without this a returning player could still buy from
    // the shop shown before leaving. After it they must right-click the trader again.
    s.callbacks().register_on_leaveplayer(
        [this](const ObjectRef& player, bool) { shown_.erase(player.get_player_name()); });
    s.log().print(S("[MOD] Mobs Plenk NPCs loaded"));
}

// One body for both traders. The girl flag selects hit points (10 to 20 against 15 to 30),
// textures, race, egg and alias, while everything else is shared.
void MobsNpc::register_trader(const std::string& name, bool girl) {
    mobs::Mobs& m = game().get<mobs::Mobs>();
    mobs::MobDef d;
    Value& f = d.fields;
    f["type"] = "npc";
    f["passive"] = false;
    f["damage"] = 3;
    f["attack_type"] = "dogfight";
    f["attacks_monsters"] = true;
    f["attack_animals"] = false;
    f["attack_npcs"] = false;
    f["pathfinding"] = false;
    f["hp_min"] = girl ? 10 : 15;
    f["hp_max"] = girl ? 20 : 30;
    f["armor"] = 100;
    // The lower corner comes first and then the upper one, which makes a box 0.7 wide and 1.8 high
    // that reaches 1.0 below the object's position.
    f["collisionbox"] = Value::list({-0.35, -1.0, -0.35, 0.35, 0.8, 0.35});
    f["visual"] = "mesh";
    f["mesh"] = "mobs_trader.b3d";
    f["textures"] = girl ? numbered("mobs_girl", 6, true) : numbered("mobs_boy", 9, true);
    f["makes_footstep_sound"] = true;
    f["sounds"] = Value::table();
    f["drops"] = Value::table();
    f["walk_velocity"] = 2;
    f["run_velocity"] = 3;
    f["jump"] = true;
    f["water_damage"] = 0;
    f["lava_damage"] = 4;
    f["light_damage"] = 0;
    f["follow"] = list_of({"default:diamond"});
    f["view_range"] = 15;
    f["owner"] = "";
    f["order"] = "sit";
    f["fear_height"] = 3;
    f["animation"] = Value(Table{{"speed_normal", 30}, {"speed_run", 30}, {"stand_start", 0},
                                 {"stand_end", 79}, {"walk_start", 168}, {"walk_end", 187},
                                 {"run_start", 168}, {"run_end", 187}, {"punch_start", 200},
                                 {"punch_end", 219}});
    f["msg_textures"] = girl ? numbered("gmsg", 24, false) : numbered("bmsg", 21, false);
    // The hook below keeps this reference to a member of the package, not a copy. The package
    // therefore has to outlive the registered kinds, and a race changed at run time affects the
    // next stock drawn.
    const TraderRace& race = girl ? humangirl : humanboy;
    // The fight is dropped before mobs_trader looks at who clicked, so this happens for a clicker
    // that is not a player too.
    d.hooks.on_rightclick = [this, &race](mobs::Mob& self, const ObjectRef& clicker) {
        self.attack = ObjectRef();
        mobs_trader(self, clicker, race);
    };
    // The tag is white from the spawn on; mobs_trader turns it green when it gives the trader a
    // name.
    d.hooks.on_spawn = [](mobs::Mob& self) {
        show_tag(self, "#FFFFFF");
        return true;
    };
    // The saved text and the elapsed time are not needed here, since the check works on the fields
    // already restored to the creature.
    d.hooks.after_activate = [this](mobs::Mob& self, const std::string&, double) {
        after_activate(self);
    };
    m.register_mob(name, std::move(d));
    m.register_egg(name, girl ? S("Trader Girl") : S("Trader Boy"),
                   girl ? "default_fence_acacia_wood.png" : "default_water.png", 1);
    m.register_spawn(name,
                     {"default:dirt_with_snow", "default:dirt_with_grass", "default:desert_sand",
                      "default:dry_dirt_with_dry_grass"},
                     20, 10, 6000, 2, 31000, true);
    // Lets the names under the mobs: prefix still lead to these kinds.
    m.alias_mob(girl ? "mobs:tradergirl" : "mobs:traderboy", name);
}

// Trades that are nil stay nil, which mobs_trader reads as not yet drawn. A table counts as drawn
// even when it is empty, so a trader whose trades are all dropped here keeps an empty stock.
void MobsNpc::after_activate(mobs::Mob& self) {
    // A saved stock keeps only its well-formed trades; a saved identity that could not be
    // told apart in a shop button is made anew on the next right-click.
    const Value& trades = self.get("trades");
    if (!trades.is_nil()) {
        Value kept = Value::table();
        bool dropped = !trades.is_table();
        if (const Table* t = trades.table_ptr()) {
            const size_t n = trades.list_size();
            // A size that differs from the list's length means keys outside 1..n. Three trades
            // plus one named key give 4 against 3, and the table is then rebuilt without the stray
            // key.
            dropped = dropped || t->size() != n;
            for (size_t i = 1; i <= n; ++i) {
                const Value& e = trades.get(Value(static_cast<double>(i)));
                if (is_trade(e)) kept.push_back(e);
                else dropped = true;
            }
        }
        // An intact stock is not written back. In a rebuilt one the numbers close up: if trades 2
        // and 3 of four are unfit, the old trade 4 becomes trade 2.
        if (dropped) {
            server().log().warning("mobs_npc: " + self.kind().name +
                                   " had unfit saved trades; those are dropped");
            self.set("trades", std::move(kept));
        }
    }
    // A "#" inside the identity would add a part to the button name, as in prices#1#1#2, and
    // on_shop_fields accepts exactly three parts. Setting the field to nil makes mobs_trader draw
    // a new identity.
    const Value& id = self.get("id");
    if (!id.is_nil() && (!id.is_string() || id.as_string().find('#') != std::string::npos ||
                         id.as_string().empty()))
        self.set("id", Value());
    // The field is read afresh because the step above may just have cleared it.
    if (self.get("id").is_string()) {
        const std::string key = self.text("id");
        // The first loaded holder keeps the identity. A leftover entry whose object is gone makes
        // find_trader return null, so a trader that comes back takes its old entry over.
        if (find_trader(key) == nullptr) traders_[key] = self.object();
        else self.set("id", Value());  // another loaded trader holds it: a new one is drawn
    }
}

// An entry in traders_ may be out of date, since the object can have gone or its identity changed.
// A hit therefore counts only if the reference is valid, leads to a Mob and that creature still
// carries the same id.
mobs::Mob* MobsNpc::find_trader(const std::string& id) const {
    auto it = traders_.find(id);
    if (it == traders_.end()) return nullptr;
    auto* mob = dynamic_cast<mobs::Mob*>(it->second.entity());
    if (!mob || !it->second.is_valid() || mob->text("id") != id) return nullptr;
    return mob;
}

// Joins a product, the kind's name and a square: draws of 12, 345 and 7 for a trader boy give
// "4140mobs_npc:traderboy49". Different draws can give the same text, so the loop repeats while a
// loaded trader holds it.
std::string MobsNpc::new_id(const mobs::Mob& self) {
    RandomGenerator& r = server().random();
    std::string id;
    do {
        const int64_t a = r.next(1, 1000), b = r.next(1, 10000), c = r.next(1, 1000);
        id = std::to_string(a * b) + self.kind().name + std::to_string(c * c);
    } while (find_trader(id) != nullptr);
    return id;
}

// Picks up to ten different offers and then rolls for each one separately, so a stock has between
// none and ten trades. It replaces whatever stock the trader had.
void MobsNpc::add_goods(mobs::Mob& self, const TraderRace& race) {
    RandomGenerator& r = server().random();
    Value trades = Value::table();
    const size_t n = race.items.size();
    const size_t pool = std::min<size_t>(10, n);
    std::vector<bool> drawn(n, false);
    for (size_t i = 0; i < pool; ++i) {
        size_t pick = i;
        // With ten offers or fewer all of them are considered, in order and without a draw. With
        // more, an index already drawn is drawn again; the loop can end because fewer than n are
        // ever marked.
        if (n != pool) {
            do pick = static_cast<size_t>(r.next(1, static_cast<int>(n))) - 1;
            while (drawn[pick]);
            drawn[pick] = true;
        }
        const TradeOffer& o = race.items[pick];
        // The roll has 101 outcomes, 0 to 100, and must be above the rarity. A rarity of 5 is kept
        // on 95 of them and one of 30 on 70.
        if (r.next(0, 100) > o.rarity) trades.push_back(Value::list({o.goods, o.price}));
    }
    self.set("trades", std::move(trades));
}

std::string MobsNpc::shop_screen(const mobs::Mob& self) const {
    // A saved identity may hold the screen's own marks: escaped, the buttons still send it.
    const std::string id = escape(self.text("id"));
    std::string s = "size[10,9.1]";
    s += "label[3.5,-0.1;" + escape(S("@1's stock:", {self.text("game_name")})) + "]";
    const Value& trades = self.get("trades");
    // One height for each row. SHOWN_TRADES must not grow beyond these four entries, because Y[i -
    // 1] is read without a check.
    static const char* const Y[] = {"0.5", "1.5", "2.5", "3.5"};
    for (int i = 1; i <= SHOWN_TRADES; ++i) {
        const Value& t = trades.get(Value(i));
        // The stock is a list without gaps, so the first missing number ends it. An empty stock
        // gives a screen without rows.
        if (t.is_nil()) break;
        const std::string n = std::to_string(i), y = Y[i - 1];
        // The price stands on the left and the goods on the right, with the arrow between them.
        // Both buttons carry the same number and identity, and on_shop_fields ignores the word in
        // front, so either one buys.
        s += "item_image_button[3.5," + y + ";1,1;" + escape(t.get(Value(2)).as_string()) +
             ";prices#" + n + "#" + id + ";]";
        s += "item_image_button[5.5," + y + ";1,1;" + escape(t.get(Value(1)).as_string()) +
             ";goods#" + n + "#" + id + ";]";
        s += "image[4.5," + y + ";1,1;gui_arrow_blank.png]";
    }
    s += "list[current_player;main;2.5,8.33;5,1;]";
    s += "list[current_player;main;1,5.2;8,3;5]";
    s += "background[5,5;1,1;gui_formbg_trader.png;true]";
    s += "image_button_exit[9.1,0;1.2,1.2;btn_x.png;quit;]";
    s += "bgcolor[#080808BB;true]";
    s += "listcolors[#00000069;#5A5A5A;#141318;#30434C;#FFF]";
    return s;
}

// Each part is made only when it is missing, so later clicks show the same trader and stock. The
// identity has to exist before the screen is built, since the buttons and the shown_ entry both
// use it.
void MobsNpc::mobs_trader(mobs::Mob& self, const ObjectRef& clicker, const TraderRace& race) {
    if (!clicker.is_player()) return;
    if (!self.get("id").is_string()) {
        const std::string id = new_id(self);
        self.set("id", id);
        // after_activate enters only traders that arrive with an identity, so a newly drawn one is
        // entered here. Without it find_trader would not find this trader and no purchase would go
        // through.
        traders_[id] = self.object();
    }
    // A race without names leaves the trader unnamed, which also avoids a draw from the empty
    // range 1 to 0.
    if (!self.get("game_name").is_string() && !race.names.empty()) {
        const std::string& name = race.names[static_cast<size_t>(
            server().random().next(1, static_cast<int>(race.names.size()))) - 1];
        self.set("game_name", name);
        self.set("nametag", S("@1", {name}));
        show_tag(self, "#00FF00");
    }
    // The test is for nil, not for emptiness: a stock in which no offer survived its roll is not
    // drawn again.
    if (self.get("trades").is_nil()) add_goods(self, race);
    const std::string player = clicker.get_player_name();
    server().chat().send_player(
        player, S("[NPC] <Trader @1> Hello, have a look at my wares.", {self.text("game_name")}));
    // One entry per player, so opening a second trader's shop replaces the first and buttons of
    // the earlier screen stop working.
    shown_[player] = {self.text("id"), self.object()};
    server().screens().show(player, SHOP_SCREEN, shop_screen(self));
}

// Turns one submission into at most one purchase. Every check returns without a message and before
// the inventory is touched.
void MobsNpc::on_shop_fields(const std::string& player, const Fields& fields) {
    // Comes before the button is read, so a submission that also holds quit closes the shop and
    // buys nothing.
    if (fields.count("quit")) {
        shown_.erase(player);
        return;
    }
    if (fields.empty()) return;
    // Only the name of the last field is used. Its value is ignored.
    const std::string& name = fields.rbegin()->first;
    // kind # trade number # trader identity
    const size_t a = name.find('#');
    if (a == std::string::npos) return;
    // Exactly two "#" are allowed: prices#2#X gives number "2" and identity "X", while prices#2
    // and prices#2#X#y are refused.
    const size_t b = name.find('#', a + 1);
    if (b == std::string::npos || name.find('#', b + 1) != std::string::npos) return;
    const std::string number = name.substr(a + 1, b - a - 1), id = name.substr(b + 1);
    // One character from '1' to '4', so "5", "01" and "1.0" all fail and the later conversion
    // needs no error case.
    if (number.size() != 1 || number[0] < '1' || number[0] > '0' + SHOWN_TRADES) return;
    const int trade = number[0] - '0';
    // Only the shop this player was shown, near the trader still.
    auto seen = shown_.find(player);
    if (seen == shown_.end() || seen->second.id != id) return;
    mobs::Mob* trader = find_trader(id);
    // The object must be the same as well, in case another creature has come to hold this identity
    // since the screen was shown.
    if (!trader || !(trader->object() == seen->second.trader)) return;
    Server& s = server();
    const ObjectRef who = s.objects().find_player(player);
    const std::optional<Vec3> at = who.get_pos(), trader_at = trader->object().get_pos();
    // A distance of exactly SHOP_REACH still sells. A player or trader without a position does
    // not.
    if (!at || !trader_at || at->distance(*trader_at) > SHOP_REACH) return;
    // The trade is read from the trader's present stock, not from the screen. A number beyond the
    // end of the list yields nil, which is_trade refuses.
    const Value& t = trader->get("trades").get(Value(trade));
    if (!is_trade(t)) return;
    Inventory* inv = who.get_inventory();
    if (!inv) return;
    const ItemStack price = ItemStack::from_string(t.get(Value(2)).as_string());
    const ItemStack goods = ItemStack::from_string(t.get(Value(1)).as_string());
    // The whole price must lie in the main list, so a buyer who is short loses nothing. Payment is
    // taken before the goods are added, which lets them use a slot that the price has just freed.
    if (!inv->contains_item("main", price)) return;
    inv->remove_item("main", price);
    const ItemStack left = inv->add_item("main", goods);
    // Goods that found no room are dropped ahead of the buyer instead of being lost. Only the
    // horizontal part of the look direction is used, so the stack appears at the buyer's own
    // height.
    if (!left.empty()) {
        const Vec3 dir = who.get_look_dir();
        s.objects().spawn_item({at->x + dir.x, at->y, at->z + dir.z}, left);
    }
}

}  // namespace tessera::mobs_npc
