// A purchase from a trader, every package loaded, on a stone floor in an empty world.
//
// BM_TraderPurchase/N: one whole purchase as the buyer's client sends it: the price button's
// field ("prices#1#<id>") through Screens::accept_fields (the shown-screen and size checks),
// the traders' handler (the field split, the shop this player was shown, the trader found by
// its identity among the loaded objects, the reach, the trade read, the price looked for and
// taken from the main list, the goods added). N is the number of loaded objects in all: the
// buyer, the trader beside him, and the rest an even mix of sheep, chickens, dropped items
// and other traders (each of those shown to a second player once, so they hold identities
// too), spread over 60 x 60 cells. The price (one gold ingot for one glass) is refilled
// outside the timing every 90 purchases (state.PauseTiming), and each refill checks that
// every one of those purchases bought.
//
// Measured by hand (RelWithDebInfo, shared machine under a load of 12 to 14; median of three
// runs): 2.6 us a purchase among 1,000 objects (goal under 20 us), 2.6 us among 10.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/loaded_world.h"
#include "engine/content/inventory.h"
#include "engine/objects/object_table.h"
#include "engine/server/players.h"
#include "engine/ui/screens.h"
#include "mods/MOB/mobs/mob.h"
#include "mods/MOB/mobs_npc/mobs_npc.h"

namespace tessera {
namespace {

constexpr int BATCH = 90;  // purchases between two refills (a stack of glass is 99)

Value one_trade() {
    Value t = Value::table();
    t.push_back(Value::list({"default:glass 1", "default:gold_ingot 1"}));
    return t;
}

void BM_TraderPurchase(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    bench::LoadedWorld w;
    w.fill({-35, -1, -35}, {35, -1, 35}, "default:stone");
    Server& s = w.server;
    const ObjectRef ann = s.players().join("ann");
    ann.set_pos({0, 0.5, 0});
    const ObjectRef bob = s.players().join("bob");
    bob.set_pos({30, 0.5, 30});
    const ObjectRef trader = s.objects().add_entity({1, 0.5, 0}, "mobs_npc:traderboy");
    auto* mob = dynamic_cast<mobs::Mob*>(trader.entity());
    if (!mob) {
        state.SkipWithError("no trader");
        return;
    }
    mob->set("trades", one_trade());
    // The others, until the table holds `objects`.
    static const char* const kinds[] = {"mobs_zq:sheep", "mobs_zq:chicken", "",
                                        "mobs_npc:tradergirl"};
    for (int i = 0; static_cast<int>(s.objects().all_objects().size()) < objects && i < 4 * objects;
         ++i) {
        const Vec3 at{double(i % 60) - 30, 0.5, double((i / 60) % 60) - 30};
        const char* kind = kinds[i % 4];
        if (!*kind) {
            s.objects().spawn_item(at, ItemStack("default:dirt", 1));
            continue;
        }
        const ObjectRef o = s.objects().add_entity(at, kind);
        if (auto* other = dynamic_cast<mobs::Mob*>(o.entity()); other && i % 4 == 3) {
            other->set("trades", one_trade());
            other->on_rightclick(bob);
        }
    }
    mob->on_rightclick(ann);  // ann is shown this trader's shop
    state.counters["objects"] = static_cast<double>(s.objects().all_objects().size());

    const Fields fields{{"prices#1#" + mob->text("id"), ""}};
    Inventory& inv = *ann.get_inventory();
    const size_t slots = inv.get_list("main").size();
    auto refill = [&] {
        std::vector<ItemStack> main(slots);
        main[0] = ItemStack("default:gold_ingot", BATCH);
        inv.set_list("main", main);
    };
    refill();
    int done = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.screens().accept_fields("ann", mobs_npc::SHOP_SCREEN, fields));
        if (++done == BATCH) {
            state.PauseTiming();
            if (!inv.contains_item("main", ItemStack("default:glass", BATCH)) ||
                inv.contains_item("main", ItemStack("default:gold_ingot", 1))) {
                state.SkipWithError("a purchase did not buy");
                break;
            }
            refill();
            done = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_TraderPurchase)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
