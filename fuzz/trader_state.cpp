// The saved state of a trader (identity, first name, trades, and every creature field): the
// first byte picks the trader and the purchase tried, the rest is the state it comes back from.
// What comes back holds only well-formed trades and an identity a shop button can carry; a
// right-click shows a screen that reads back element by element with the trader's buttons;
// a purchase moves exactly the price and the goods; and the state saved then brings the same
// trader back.
#include <string>
#include <vector>

#include "engine/content/inventory.h"
#include "engine/objects/dropped_item.h"
#include "engine/objects/object_table.h"
#include "engine/server/players.h"
#include "engine/ui/screen.h"
#include "engine/ui/screens.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/game_server.h"
#include "mods/MOB/mobs/mob.h"
#include "mods/MOB/mobs_npc/mobs_npc.h"

using namespace tessera;

namespace {

const char* const KINDS[] = {"mobs_npc:traderboy", "mobs_npc:tradergirl"};
const Vec3 BUYER_AT{0, 0.5, 0}, TRADER_AT{1, 0.5, 0};

// A trade as the shop reads it: a pair of stack strings naming something.
bool is_pair(const Value& t) {
    return t.is_table() && t.list_size() == 2 && t.get(Value(1)).is_string() &&
           t.get(Value(2)).is_string() &&
           !ItemStack::from_string(t.get(Value(1)).as_string()).empty() &&
           !ItemStack::from_string(t.get(Value(2)).as_string()).empty();
}

// Every trade kept is a pair, in a list without holes; the identity is missing or usable.
void check_restored(const mobs::Mob& m) {
    const Value& trades = m.get("trades");
    if (!trades.is_nil()) {
        fuzz::check(trades.is_table(), "the trades are a list");
        fuzz::check(trades.table_ptr()->size() == trades.list_size(), "the trades have no holes");
        for (size_t i = 1; i <= trades.list_size(); ++i)
            fuzz::check(is_pair(trades.get(Value(static_cast<double>(i)))),
                        "every trade kept is a pair of stack strings");
    }
    const Value& id = m.get("id");
    fuzz::check(id.is_nil() || (id.is_string() && !id.as_string().empty() &&
                                id.as_string().find('#') == std::string::npos),
                "a kept identity is a text without #");
}

// Of item `name`: what the buyer's main list holds and what lies dropped near them.
uint64_t held_and_dropped(Server& s, const ObjectRef& buyer, const std::string& name) {
    uint64_t n = 0;
    for (const ItemStack& st : buyer.get_inventory()->get_list("main"))
        if (st.name() == name) n += st.count();
    for (const ObjectRef& o : s.objects().objects_inside_radius(*buyer.get_pos(), 4))
        if (auto* item = dynamic_cast<DroppedItem*>(o.entity()))
            if (const ItemStack st = item->stack(); st.name() == name) n += st.count();
    return n;
}

void clear_around(Server& s) {
    for (const ObjectRef& o : s.objects().objects_inside_radius({0, 0, 0}, 12))
        if (!o.is_player()) o.remove();
    s.step(0.05);  // removals take effect
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    fuzz::GameServer& g = fuzz::game_server();
    Server& s = *g.server;
    static const ObjectRef buyer = s.players().join("p");
    fuzz::check(buyer.is_valid(), "the buyer joins");
    buyer.set_pos(BUYER_AT);
    Inventory& inv = *buyer.get_inventory();
    const size_t slots = inv.get_size("main");
    for (size_t i = 0; i < slots; ++i) inv.set_stack("main", i, ItemStack());

    const uint8_t pick = data[0];
    const char* kind = KINDS[pick & 1];
    const int trade = ((pick >> 1) & 3) + 1;  // one of the four shown
    const bool full = pick & 8;               // the main list full of dirt: goods are dropped
    const std::string state(fuzz::text_of(data + 1, size - 1));

    ObjectRef trader = s.objects().add_entity(TRADER_AT, kind, state);
    auto* m = dynamic_cast<mobs::Mob*>(trader.entity());
    if (!trader.is_valid() || !m) {
        clear_around(s);
        return 0;
    }
    check_restored(*m);

    // The shop: the trader's identity, name and stock made where missing, its screen shown.
    m->on_rightclick(buyer);
    check_restored(*m);
    const std::string id = m->text("id");
    fuzz::check(!id.empty(), "a shown trader has an identity");
    const ShownScreen* shown = s.screens().shown("p");
    fuzz::check(shown && shown->name == mobs_npc::SHOP_SCREEN, "the shop is shown");
    const Value trades = m->get("trades");
    fuzz::check(trades.is_table(), "a shown trader has a stock");
    const size_t rows = std::min<size_t>(trades.list_size(), mobs_npc::SHOWN_TRADES);
    const std::vector<ScreenElement> elements = parse_screen(shown->text);
    fuzz::check(elements.size() == 8 + 3 * rows, "the shop has its elements and a row a trade");
    for (const ScreenElement& e : elements) fuzz::check(!e.malformed(), "every element reads");
    for (size_t r = 1; r <= rows; ++r) {
        const Value& t = trades.get(Value(static_cast<double>(r)));
        const ScreenElement& price = elements[2 + 3 * (r - 1)];
        const ScreenElement& goods = elements[3 + 3 * (r - 1)];
        const std::string n = std::to_string(r);
        fuzz::check(price.arg(2) == t.get(Value(2)).as_string() &&
                        price.arg(3) == "prices#" + n + "#" + id,
                    "a price button shows the price and names its trade");
        fuzz::check(goods.arg(2) == t.get(Value(1)).as_string() &&
                        goods.arg(3) == "goods#" + n + "#" + id,
                    "a goods button shows the goods and names its trade");
    }

    // A purchase of a trade shown, with the price in hand: the price goes, the goods come.
    const Value& t = trades.get(Value(trade));
    if (static_cast<size_t>(trade) <= rows) {
        const ItemStack goods = ItemStack::from_string(t.get(Value(1)).as_string());
        const ItemStack price = ItemStack::from_string(t.get(Value(2)).as_string());
        if (full)
            for (size_t i = 1; i < slots; ++i)
                inv.set_stack("main", i, ItemStack("default:dirt", 99));
        inv.set_stack("main", 0, price);
        if (inv.contains_item("main", price)) {
            const uint64_t goods_before = held_and_dropped(s, buyer, goods.name());
            const uint64_t price_before = held_and_dropped(s, buyer, price.name());
            s.screens().accept_fields("p", mobs_npc::SHOP_SCREEN,
                                      {{"prices#" + std::to_string(trade) + "#" + id, ""}});
            const uint64_t goods_after = held_and_dropped(s, buyer, goods.name());
            const uint64_t price_after = held_and_dropped(s, buyer, price.name());
            if (goods.name() != price.name()) {
                fuzz::check(price_before - price_after == price.count(), "the price is taken");
                fuzz::check(goods_after - goods_before == goods.count(),
                            "the goods are given or dropped");
            } else {
                fuzz::check(goods_after + price.count() == goods_before + goods.count(),
                            "the price is taken and the goods given");
            }
        }
    }
    // A trade never shown sells nothing.
    const std::vector<ItemStack> before = inv.get_list("main");
    s.screens().accept_fields("p", mobs_npc::SHOP_SCREEN, {{"prices#5#" + id, ""}});
    fuzz::check(inv.get_list("main") == before, "a fifth trade sells nothing");
    s.screens().close("p");

    // Saved and restored (the first one gone), the trader is the same trader.
    const std::string saved = m->get_staticdata(StaticReason::Unload);
    const std::string name = m->text("game_name");
    trader.remove();
    const ObjectRef back = s.objects().add_entity(TRADER_AT, kind, saved);
    auto* b = dynamic_cast<mobs::Mob*>(back.entity());
    fuzz::check(back.is_valid() && b, "a saved trader comes back");
    check_restored(*b);
    fuzz::check(b->text("id") == id, "it keeps its identity");
    fuzz::check(b->text("game_name") == name, "it keeps its name");
    fuzz::check(b->get("trades") == trades, "it keeps its trades");
    clear_around(s);
    return 0;
}
