// The event lists' dispatch rules.
#include <gtest/gtest.h>

#include "engine/server/tests/server_fixture.h"

namespace tessera::testing {
namespace {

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

TEST(CallbacksRules, HandlerRegisteredDuringDispatchRunsFromTheNext) {
    Callbacks cb;
    int late = 0, runs = 0;
    cb.register_on_dignode([&](Pos, const Node&, const ObjectRef&) {
        if (runs++ == 0)
            for (int i = 0; i < 40; ++i)  // enough to grow the list storage
                cb.register_on_dignode([&](Pos, const Node&, const ObjectRef&) { ++late; });
    });
    cb.run_on_dignode({}, {}, {});
    EXPECT_EQ(late, 0);
    cb.run_on_dignode({}, {}, {});
    EXPECT_EQ(late, 40);
}

TEST(CallbacksRules, ItemEatFirstResultStops) {
    Callbacks cb;
    std::vector<int> order;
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
    s.callbacks().register_on_punchplayer([&](const ObjectRef&, const ObjectRef& hitter, double,
                                              const ToolCapabilities&, Vec3, int) {
        ++calls;
        EXPECT_EQ(hitter.get_player_name(), "alice");
        return false;
    });
    s.callbacks().register_on_punchplayer(
        [&](const ObjectRef&, const ObjectRef&, double, const ToolCapabilities&, Vec3, int) {
            ++calls;
            return cancel;
        });
    wield(alice, "test:pick");
    ASSERT_TRUE(s.actions().punch_object("alice", bob.id()));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(bob.get_hp(), 20);
    cancel = false;
    s.clocks().game_time += 5;
    ASSERT_TRUE(s.actions().punch_object("alice", bob.id()));
    EXPECT_LT(bob.get_hp(), 20);
}

TEST_F(CallbacksOnServer, ForwardedListsReachTheirArea) {
    ObjectRef p = join();
    int deaths = 0;
    s.callbacks().register_on_dieplayer([&](const ObjectRef&, const HpChangeReason&) { ++deaths; });
    p.set_hp(0);
    EXPECT_EQ(deaths, 1);
    int messages = 0;
    s.callbacks().register_on_chat_message([&](const std::string&, const std::string& text) {
        ++messages;
        return text != "pass";
    });
    s.chat().receive("alice", "hello");
    EXPECT_EQ(messages, 1);

    // Registered before attaching: handed over then, behind the handlers already there.
    Callbacks early;
    int early_messages = 0, early_deaths = 0;
    early.register_on_chat_message([&](const std::string&, const std::string&) {
        ++early_messages;
        return false;
    });
    early.register_on_dieplayer([&](const ObjectRef&, const HpChangeReason&) { ++early_deaths; });
    early.attach(s.objects(), s.crafting(), s.chat());
    s.chat().receive("alice", "again");  // the first handler handles it: the later one waits
    EXPECT_EQ(early_messages, 0);
    EXPECT_EQ(messages, 2);
    s.chat().receive("alice", "pass");
    EXPECT_EQ(early_messages, 1);
    EXPECT_EQ(messages, 3);
    s.objects().respawn_player(p);
    p.set_hp(0);
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(early_deaths, 1);
    s.callbacks().attach(s.objects(), s.crafting(), s.chat());  // the punch hook back
}

}  // namespace
}  // namespace tessera::testing
