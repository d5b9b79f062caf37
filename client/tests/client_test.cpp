// The client platform and the shop on it: the screen built from the availability, the input
// asking adverts, and the report of a watched advert as the only road to a grant.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/client.h"
#include "client/shop.h"
#include "engine/core/settings.h"
#include "engine/server/callbacks.h"
#include "engine/server/server.h"
#include "engine/ui/screen.h"
#include "tests/support/test_game.h"

namespace tessera::client {
namespace {

// Starts each test with ann and bob joined and an action on every pack that records the grant as
// "player pack". Comparing the whole list shows a wrong player, a wrong pack, a wrong order and a
// double grant alike.
class ClientTest : public ::testing::Test {
protected:
    ClientTest() {
        for (int pack = 0; pack < Callbacks::SHOP_PACKS; ++pack)
            g.server().callbacks().register_shop_action(pack, [this, pack](const ObjectRef& p) {
                granted.push_back(p.get_player_name() + " " + std::to_string(pack));
            });
        g.join("ann");
        g.join("bob");
    }
    // Looked up at each call because leaving and joining again makes a new client; a kept
    // reference would dangle. It must not be called while ann is away, as the lookup then gives
    // null.
    Client& ann() { return *g.clients().client("ann"); }
    std::vector<std::string> requests() {
        std::vector<std::string> out;
        for (const ClientPlatform::Request& r : g.clients().pending())
            out.push_back(r.player + " " + std::to_string(r.pack));
        return out;
    }
    // Opens the shop on ann's client and presses `field` on it.
    void press(const std::string& field) {
        ann().run_shop_screen_request();
        // A failed ASSERT returns from this helper only, so the calling test goes on after it.
        ASSERT_TRUE(ann().submit({{field, ""}}));
    }

    TestGame g{{.mg_name = "singlenode"}};
    std::vector<std::string> granted;
};

TEST_F(ClientTest, ClientsAreMadeOnJoinAndDroppedOnLeave) {
    EXPECT_NE(g.clients().client("ann"), nullptr);
    EXPECT_EQ(g.clients().client("carl"), nullptr);
    g.leave("ann");
    EXPECT_EQ(g.clients().client("ann"), nullptr);
    g.join("ann");
    ASSERT_NE(g.clients().client("ann"), nullptr);
    EXPECT_EQ(ann().shown(), nullptr);
}

TEST_F(ClientTest, ShopScreenFollowsTheAvailabilityAskedAtEachOpening) {
    struct Case {
        const char* available;
        const char* back_and_first_two[3];  // image;field of the back card and packs 0 and 1
        const char* pack7;
    };
    const std::vector<Case> cases = {
        {"true",
         {"btn_back.png;btn_continue", "btn_starterpack.png;btn_starterpack",
          "btn_hunterpack.png;btn_hunterpack"},
         "btn_pcpack.png;btn_pcpack"},
        {"false",
         {"btn_back.png;btn_continue", "btn_starterpack_inactive.png;btn_no",
          "btn_hunterpack_inactive.png;btn_no"},
         "btn_pcpack_inactive.png;btn_no"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.available);
        // The setting changes while ann's client stays the same, so a screen or value kept from
        // the first opening would fail the second case.
        g.server().settings().set("adverts_available", c.available);
        ann().run_shop_screen_request();
        const ClientScreen* s = ann().shown();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->name, "builtin:shop");
        EXPECT_TRUE(s->extra);
        const std::vector<ScreenElement> e = parse_screen(s->text);
        ASSERT_EQ(find_elements(e, "size").size(), 1u);
        EXPECT_EQ(find_elements(e, "size")[0]->arg(0), "16,10");
        ASSERT_EQ(find_elements(e, "bgcolor").size(), 1u);
        EXPECT_EQ(find_elements(e, "bgcolor")[0]->arg(1), "true");  // full screen
        const auto buttons = find_elements(e, "image_button_exit");
        // The back card comes first and the eight packs follow, so pack i is buttons[i + 1] and
        // pack 7 is buttons[8].
        ASSERT_EQ(buttons.size(), 9u);
        auto place = [](const ScreenElement* b) { return b->arg(0) + ";" + b->arg(1); };
        auto face = [](const ScreenElement* b) { return b->arg(2) + ";" + b->arg(3); };
        for (int i = 0; i < 3; ++i) EXPECT_EQ(face(buttons[i]), c.back_and_first_two[i]);
        EXPECT_EQ(face(buttons[8]), c.pack7);
        EXPECT_EQ(place(buttons[0]), "0,0;1.5,1.5");
        const std::vector<std::string> places = {
            "1.25,1.5;3.3,4.3", "4.85,1.5;3.3,4.3", "8.45,1.5;3.3,4.3", "12.05,1.5;3.3,4.3",
            "1.25,6;3.3,4.3",   "4.85,6;3.3,4.3",   "8.45,6;3.3,4.3",   "12.05,6;3.3,4.3"};
        // Packs fill the upper row from left to right, then the lower one. Pack 5 has column 5 % 4
        // = 1 and row 5 / 4 = 1, which gives "4.85,6"; the comparison is on text, so trailing
        // zeros in a coordinate would fail it.
        for (size_t i = 0; i < places.size(); ++i) EXPECT_EQ(place(buttons[i + 1]), places[i]);
        for (const ScreenElement* b : buttons) {
            EXPECT_EQ(b->arg(4), "") << b->raw;       // no label
            EXPECT_EQ(b->arg(5), "true") << b->raw;   // may reach past the edge
            EXPECT_EQ(b->arg(6), "false") << b->raw;  // no border
        }
    }
}

// Covers every card, the controls that carry no pack, and an input with no field at all. The shop
// is opened anew for each case because a submit closes it.
TEST_F(ClientTest, EachCardAsksTheAdvertOfItsPackAndOtherFieldsAskNothing) {
    struct Case {
        Fields fields;
        std::vector<std::string> asked;
    };
    const std::vector<Case> cases = {
        {{{"btn_starterpack", ""}}, {"ann 0"}},   {{{"btn_hunterpack", ""}}, {"ann 1"}},
        {{{"btn_warriorpack", ""}}, {"ann 2"}},   {{{"btn_bonearmor", ""}}, {"ann 3"}},
        {{{"btn_builderpack", ""}}, {"ann 4"}},   {{{"btn_furniturepack", ""}}, {"ann 5"}},
        {{{"btn_consolepack", ""}}, {"ann 6"}},   {{{"btn_pcpack", ""}}, {"ann 7"}},
        {{{"btn_continue", ""}}, {}},             {{{"btn_no", ""}}, {}},
        {{{"quit", "true"}}, {}},                 {{}, {}},
        // Two cards at once: the earlier in pack order wins, whatever the field order.
        {{{"btn_pcpack", ""}, {"btn_hunterpack", ""}}, {"ann 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.fields));
        ann().run_shop_screen_request();
        ASSERT_TRUE(ann().submit(c.fields));
        EXPECT_EQ(ann().shown(), nullptr);  // every control closes the shop
        EXPECT_EQ(requests(), c.asked);
        EXPECT_TRUE(granted.empty());  // no client message grants
        // Leaving drops ann's pending requests, so the next case compares only its own.
        g.leave("ann");
        g.join("ann");
    }
}

// The two halves fail at different points. Without a screen submit returns false and runs no
// handler; with another screen shown it returns true, and the shop's handler ignores the input
// because the screen name differs.
TEST_F(ClientTest, InputOfAnotherScreenOrWithoutAScreenAsksNothing) {
    EXPECT_FALSE(ann().submit({{"btn_starterpack", ""}}));
    ann().show_screen("other:screen", "size[4,4]", false);
    EXPECT_TRUE(ann().submit({{"btn_starterpack", ""}}));
    EXPECT_TRUE(requests().empty());
}

TEST_F(ClientTest, OnlyAPendingRequestOfThatPlayerAndPackGrantsOnce) {
    // Each end heard: its success flag and the grants made before it (the client hears first).
    std::vector<std::string> finished;
    ann().register_on_advert_finished([&](bool ok) {
        finished.push_back(std::string(ok ? "true" : "false") + " after " +
                           std::to_string(granted.size()));
    });
    EXPECT_FALSE(g.clients().report_advert_watched("ann", 0));  // nothing asked
    // One request, ann's for pack 0, is now pending. The next reports change the pack or the
    // player, and each must be refused without using the request up, or the matching report
    // further down would fail.
    press("btn_starterpack");
    EXPECT_FALSE(g.clients().report_advert_watched("ann", 2));  // another pack
    EXPECT_FALSE(g.clients().report_advert_watched("bob", 0));  // another player's request
    EXPECT_FALSE(g.clients().report_advert_watched("carl", 0));  // nobody of that name
    EXPECT_TRUE(granted.empty());
    EXPECT_TRUE(g.clients().report_advert_watched("ann", 0));
    EXPECT_FALSE(g.clients().report_advert_watched("ann", 0));  // the request is used up
    EXPECT_EQ(granted, (std::vector<std::string>{"ann 0"}));
    // The count of 0 shows that the client heard of the end before the grant was recorded; the
    // other order would read "true after 1".
    EXPECT_EQ(finished, (std::vector<std::string>{"true after 0"}));
    // A second request grants again.
    press("btn_starterpack");
    EXPECT_TRUE(g.clients().report_advert_watched("ann", 0));
    EXPECT_EQ(granted, (std::vector<std::string>{"ann 0", "ann 0"}));
}

// Both players request the same pack, number 3, so removing requests by pack instead of by player
// would lose bob's as well.
TEST_F(ClientTest, LeavingEndsThePlayersPendingRequests) {
    press("btn_bonearmor");
    g.clients().client("bob")->advert_request(3);
    g.leave("ann");
    EXPECT_EQ(requests(), (std::vector<std::string>{"bob 3"}));
    g.join("ann");
    // Joining again under the same name does not bring the old request back.
    EXPECT_FALSE(g.clients().report_advert_watched("ann", 3));
    EXPECT_TRUE(granted.empty());
}

TEST_F(ClientTest, AdvertRequestOutsideThePacksIsNotRecorded) {
    // These are the numbers just outside the range 0..7, one on each side.
    for (int bad : {-1, 8}) ann().advert_request(bad);
    EXPECT_TRUE(requests().empty());
}

}  // namespace
}  // namespace tessera::client
