// The event lists' dispatch rules.
#include <gtest/gtest.h>

#include "engine/server/tests/server_fixture.h"
#include "engine/ui/chat.h"

namespace tessera::testing {
namespace {

// The first handler returns true and the second false, so the result can't be the last answer
// given, and the recorded {1, 2} shows that a true answer does not cut the dispatch short.
TEST(CallbacksRules, PlacenodeRunsAllInOrderAndAnyTrueKeeps) {
    Callbacks cb;
    std::vector<int> order;
    cb.register_on_placenode([&](Pos, const Node&, const ObjectRef&, const Node&, const ItemStack&,
                                 const PointedThing&) {
        order.push_back(1);
        return true;
    });
    cb.register_on_placenode([&](Pos, const Node&, const ObjectRef&, const Node&, const ItemStack&,
                                 const PointedThing&) {
        order.push_back(2);
        return false;
    });
    EXPECT_TRUE(cb.run_on_placenode({}, {}, {}, {}, {}, {}));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

// The outer handler registers 40 more into the list that is being dispatched, so that list must
// survive growing while one of its own handlers is still executing. The first run leaves late at
// 0. The second run calls each of the 40 once and gives 40.
TEST(CallbacksRules, HandlerRegisteredDuringDispatchRunsFromTheNext) {
    Callbacks cb;
    int late = 0, runs = 0;
    cb.register_on_dignode([&](Pos, const Node&, const ObjectRef&) {
        // Registers on the first run only. Without this guard the second dispatch would add
        // another 40 handlers to the list.
        if (runs++ == 0)
            for (int i = 0; i < 40; ++i)  // enough to grow the list storage
                cb.register_on_dignode([&](Pos, const Node&, const ObjectRef&) { ++late; });
    });
    cb.run_on_dignode({}, {}, {});
    EXPECT_EQ(late, 0);
    cb.run_on_dignode({}, {}, {});
    EXPECT_EQ(late, 40);
}

// Each pack has its own list, run in registration order; a pack number outside 0..7 is
// refused when registering and runs nothing, so no grant lands on a neighbouring pack.
TEST(CallbacksRules, ShopActionListsArePerPackAndRefuseOtherNumbers) {
    Callbacks cb;
    std::vector<std::pair<int, int>> ran;  // (pack, handler)
    // pack and h are captured by value because the loop variables are gone by the time the
    // handlers run. ran is captured by reference so that all sixteen handlers write to the one
    // vector.
    for (int pack = 0; pack < Callbacks::SHOP_PACKS; ++pack)
        for (int h = 1; h <= 2; ++h)
            cb.register_shop_action(pack,
                                    [&ran, pack, h](const ObjectRef&) { ran.push_back({pack, h}); });
    for (int bad : {-1, 8, 1000})
        EXPECT_THROW(cb.register_shop_action(bad, [](const ObjectRef&) {}), std::out_of_range)
            << bad;
    // Packs 7 and 0 are the two ends of the valid range. Each must run just its own two handlers,
    // so a list picked one off would show as a wrong pack number in ran.
    cb.run_shop_action(7, {});
    EXPECT_EQ(ran, (std::vector<std::pair<int, int>>{{7, 1}, {7, 2}}));
    ran.clear();
    cb.run_shop_action(0, {});
    EXPECT_EQ(ran, (std::vector<std::pair<int, int>>{{0, 1}, {0, 2}}));
    ran.clear();
    // Running is quieter than registering: the same bad numbers that throw std::out_of_range above
    // are ignored here without an exception.
    for (int bad : {-1, 8}) cb.run_shop_action(bad, {});
    EXPECT_TRUE(ran.empty());
}

TEST(CallbacksRules, ItemEatFirstResultStops) {
    Callbacks cb;
    std::vector<int> order;
    // id and answer are copied into the handler because they are parameters of add and end when it
    // returns. An empty answer means "not handled, ask the next".
    auto add = [&](int id, std::optional<ItemStack> answer) {
        cb.register_on_item_eat([&order, id, answer](int, const std::string&, const ItemStack&,
                                                     const ObjectRef&, const PointedThing&) {
            order.push_back(id);
            return answer;
        });
    };
    add(1, std::nullopt);
    add(2, ItemStack("x:a"));
    add(3, ItemStack("x:b"));
    // Handler 1 passes, handler 2 answers x:a, and handler 3 is never asked, so order stops at {1,
    // 2} and x:b does not appear.
    auto r = cb.run_on_item_eat(1, "", {}, {}, {});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->name(), "x:a");
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(CallbacksRules, OrderedListsRunInRegistrationOrder) {
    Callbacks cb;
    std::string seen;
    cb.register_on_shutdown([&] { seen += "a"; });
    cb.register_on_shutdown([&] { seen += "b"; });
    cb.register_on_mods_loaded([&] { seen += "m"; });
    cb.register_on_protection_violation([&](Pos, const std::string& n) { seen += "1" + n; });
    cb.register_on_protection_violation([&](Pos, const std::string& n) { seen += "2" + n; });
    cb.register_on_generated([&](Pos, Pos, uint32_t seed) { seen += std::to_string(seed); });
    // Between lists, the order comes from these run calls and not from registration: the
    // mods-loaded handler was registered after both shutdown handlers, yet its "m" comes first.
    // Then follow "ab", "1x2x" and the seed 7.
    cb.run_on_mods_loaded();
    cb.run_on_shutdown();
    cb.run_on_protection_violation({}, "x");
    cb.run_on_generated({}, {}, 7);
    EXPECT_EQ(seen, "mab1x2x7");
}

using CallbacksOnServer = ServerTest;

TEST_F(CallbacksOnServer, PunchplayerAnyTrueCancelsDamage) {
    ObjectRef alice = join("alice");
    ObjectRef bob = join("bob");
    bob.set_pos({1, 1, 0});
    bool cancel = true;
    int calls = 0;
    s.objects().register_on_punchplayer([&](const ObjectRef&, const ObjectRef& hitter, double,
                                            const ToolCapabilities&, Vec3, int) {
        ++calls;
        EXPECT_EQ(hitter.get_player_name(), "alice");
        return false;
    });
    // This handler's answer follows cancel, so one registration serves both halves of the test.
    // The handler before it always returns false, which shows that a single true among the answers
    // is enough.
    s.objects().register_on_punchplayer(
        [&](const ObjectRef&, const ObjectRef&, double, const ToolCapabilities&, Vec3, int) {
            ++calls;
            return cancel;
        });
    wield(alice, "test:pick");
    // The punch still reports success when its damage is cancelled. Only bob's health, unchanged
    // at 20, shows the cancelling.
    ASSERT_TRUE(s.actions().punch_object("alice", bob.id()));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(bob.get_hp(), 20);
    cancel = false;
    // Game time moves on so that the second punch does not fall at the same moment as the first.
    s.clocks().game_time += 5;
    ASSERT_TRUE(s.actions().punch_object("alice", bob.id()));
    EXPECT_LT(bob.get_hp(), 20);
}

// Lists of events another area raises live in that area, ready when the server is made.
TEST_F(CallbacksOnServer, AreaListsHearTheServersPlayers) {
    ObjectRef p = join();
    int deaths = 0;
    s.objects().register_on_dieplayer([&](const ObjectRef&, const HpChangeReason&) { ++deaths; });
    // The death handlers run inside set_hp, so the count can be checked straight after it without
    // a server step.
    p.set_hp(0);
    EXPECT_EQ(deaths, 1);
    int messages = 0, later_messages = 0;
    // Returns true for everything but "pass", so the text of a message decides whether the second
    // handler gets to hear it.
    s.chat().register_on_chat_message([&](const std::string&, const std::string& text) {
        ++messages;
        return text != "pass";
    });
    s.chat().register_on_chat_message([&](const std::string&, const std::string&) {
        ++later_messages;
        return false;
    });
    s.chat().receive("alice", "hello");  // the first handler handles it: the later one waits
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(later_messages, 0);
    s.chat().receive("alice", "pass");
    EXPECT_EQ(messages, 2);
    EXPECT_EQ(later_messages, 1);
    // Respawning brings the player back to life, so the next set_hp(0) is a new death and is
    // counted again.
    s.objects().respawn_player(p);
    p.set_hp(0);
    EXPECT_EQ(deaths, 2);
}

}  // namespace
}  // namespace tessera::testing
