// The event lists' dispatch rules.
#include <gtest/gtest.h>

#include "engine/server/tests/server_fixture.h"
#include "engine/ui/chat.h"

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
    s.objects().register_on_punchplayer([&](const ObjectRef&, const ObjectRef& hitter, double,
                                            const ToolCapabilities&, Vec3, int) {
        ++calls;
        EXPECT_EQ(hitter.get_player_name(), "alice");
        return false;
    });
    s.objects().register_on_punchplayer(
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

// Lists of events another area raises live in that area, ready when the server is made.
TEST_F(CallbacksOnServer, AreaListsHearTheServersPlayers) {
    ObjectRef p = join();
    int deaths = 0;
    s.objects().register_on_dieplayer([&](const ObjectRef&, const HpChangeReason&) { ++deaths; });
    p.set_hp(0);
    EXPECT_EQ(deaths, 1);
    int messages = 0, later_messages = 0;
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
    s.objects().respawn_player(p);
    p.set_hp(0);
    EXPECT_EQ(deaths, 2);
}

}  // namespace
}  // namespace tessera::testing
