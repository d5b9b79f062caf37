// Shown block screens follow the stored text of their cell: shown again when it changes, closed
// when the cell loses it.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "engine/server/console.h"
#include "engine/server/tests/server_fixture.h"
#include "engine/ui/screens.h"
#include "engine/world/node_meta.h"

namespace tessera::testing {
namespace {

// Opens block screens for players on a board node, changes the node's stored text during a server
// step, and checks which screen events come out and what each player is left looking at. The
// fixture places the board at AT, has alice and bob open its screen, and installs one step hook
// that runs whatever in_step holds. A test sets in_step, calls s.step, then compares screen_lines
// with the expected events and shown_text with the expected text. Both the event queue and the
// stored text carry over between steps, so cases in a loop build on each other.
class BlockScreens : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        NodeDef board;
        board.name = "test:board";
        board.description = "Board";
        // A submitted count goes into the cell's own stored data, so a submission changes the very
        // text its viewers see. Fields without count, such as quit alone, write nothing.
        board.on_receive_fields = [this](Pos pos, const std::string&, const Fields& f,
                                         const ObjectRef&) {
            if (f.count("count")) s.world().get_meta(pos).set_string("count", f.at("count"));
        };
        {
            PackageScope scope(s.registry());
            s.registry().register_node(board);
        }
        s.world().set_node(AT, Node{"test:board"});
        // ${count} is filled from the cell's key of that name: with count at 1 the players see
        // "size[4,2]label[0,0;1]".
        meta().set_string("uidesc", "size[4,2]label[0,0;${count}]");
        meta().set_string("count", "1");
        // Registered once per test; the empty check lets steps run with no change pending.
        s.env().add_step_hook([this](double) {
            if (in_step) in_step();
        });
        // Carol joins but opens nothing, so a screen reaching her would show up as an error.
        for (const char* name : {"alice", "bob", "carol"}) join(name);
        for (const char* name : {"alice", "bob"}) ASSERT_TRUE(s.actions().rightclick_node(name, AT));
        // Opening the screens leaves events behind; they are dropped here so tests count only
        // their own.
        s.step(0.1);
        s.events().clear();
    }
    NodeMeta& meta() { return s.world().get_meta(AT); }
    // The screen events since the last call, as their lines.
    std::vector<std::string> screen_lines() {
        std::vector<std::string> out;
        // Draining empties the queue, events of other kinds included, so a bare call also serves
        // to discard what came before.
        for (const Event& e : s.events().drain())
            if (e.kind == "screen" || e.kind == "close") out.push_back(e.line());
        return out;
    }
    std::string shown_text(const char* player) {
        const ShownScreen* sh = s.screens().shown(player);
        return sh ? sh->text : "(none)";
    }

    static constexpr Pos AT{2, 1, 0};
    std::function<void()> in_step;
};

TEST_F(BlockScreens, AChangeInAStepShowsEachViewerOnce) {
    struct Case {
        const char* what;
        std::function<void(NodeMeta&)> change;
        bool shown_again;
    };
    // Order matters: count goes from 1 to 3 in the fourth case, and the last case changes only the
    // size, which gives the final "size[4,3]label[0,0;3]".
    const Case cases[] = {
        {"nothing written", [](NodeMeta&) {}, false},
        {"the same value written", [](NodeMeta& m) { m.set_string("count", "1"); }, false},
        {"a key the text does not name", [](NodeMeta& m) { m.set_string("other", "x"); }, false},
        {"the named key, twice", [](NodeMeta& m) {
             m.set_string("count", "2");
             m.set_string("count", "3");
         }, true},
        {"the stored text itself",
         [](NodeMeta& m) { m.set_string("uidesc", "size[4,3]label[0,0;${count}]"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        in_step = [&] { c.change(meta()); };
        s.step(0.1);
        in_step = nullptr;
        // Two writes in one step, 2 then 3, still give one show per viewer.
        const std::vector<std::string> expected =
            c.shown_again ? std::vector<std::string>{"screen show alice nodemeta:2,1,0",
                                                     "screen show bob nodemeta:2,1,0"}
                          : std::vector<std::string>{};
        EXPECT_EQ(screen_lines(), expected);
        // Checked in the quiet cases too: with no new show, the text already on screen must still
        // match the stored one.
        EXPECT_EQ(shown_text("alice"), block_screen_text(meta()));
        EXPECT_EQ(shown_text("carol"), "(none)");
    }
    EXPECT_EQ(shown_text("bob"), "size[4,3]label[0,0;3]");
}

TEST_F(BlockScreens, AFieldsSubmissionShowsTheNewTextBeforeItsOk) {
    std::ostringstream out;
    Console console(s, out);
    // The console command runs the board's handler, which stores 7, and bob's screen follows
    // although alice submitted.
    ASSERT_TRUE(console.execute("fields alice nodemeta:2,1,0 count=7"));
    EXPECT_EQ(out.str(),
              "screen show alice nodemeta:2,1,0\nscreen show bob nodemeta:2,1,0\nok\n");
    EXPECT_EQ(shown_text("bob"), "size[4,2]label[0,0;7]");
    // The pass after the command has nothing left to show.
    s.step(0.1);
    EXPECT_TRUE(screen_lines().empty());
}

TEST_F(BlockScreens, AClosedScreenIsNotShownAgain) {
    // With quit, alice stops being a viewer, so the later write of 5 reaches bob alone.
    ASSERT_TRUE(s.screens().accept_fields("alice", "nodemeta:2,1,0", {{"quit", "true"}}));
    in_step = [&] { meta().set_string("count", "5"); };
    s.step(0.1);
    EXPECT_EQ(screen_lines(), std::vector<std::string>{"screen show bob nodemeta:2,1,0"});
    EXPECT_EQ(shown_text("alice"), "(none)");
}

TEST_F(BlockScreens, ScreensCloseWhenTheirCellLosesItsText) {
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"the block dug", [&] { s.world().remove_node(AT); }},
        {"the stored text removed", [&] { meta().set_string("uidesc", ""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"alice", "bob"}) {
            // The first case digs the board away, so the next one has to put it back before anyone
            // can open it.
            if (s.world().get_node(AT).name != "test:board") s.world().set_node(AT, Node{"test:board"});
            meta().set_string("uidesc", "size[4,2]");
            ASSERT_TRUE(s.actions().rightclick_node(name, AT));
        }
        // Lets the setup's own writes settle, and the next line discards their events, so the step
        // under test starts from an empty queue.
        s.step(0.1);
        screen_lines();
        in_step = c.change;
        s.step(0.1);
        in_step = nullptr;
        EXPECT_TRUE(screen_lines().empty());  // closed as the player closes it: no new show
        EXPECT_EQ(shown_text("alice"), "(none)");
        EXPECT_EQ(shown_text("bob"), "(none)");
    }
}

// Other screens, and block screens of cells nobody writes, are left as they are.
TEST_F(BlockScreens, OtherScreensAndCellsAreLeftAlone) {
    s.screens().show("carol", "test:menu", "size[1,1]");
    const Pos other{-2, 1, 0};
    s.world().set_node(other, Node{"test:board"});
    s.world().get_meta(other).set_string("uidesc", "size[2,2]label[0,0;${count}]");
    // Bob has one shown screen at a time: opening this one replaces his screen of AT, which leaves
    // alice as the sole viewer there.
    ASSERT_TRUE(s.actions().rightclick_node("bob", other));
    screen_lines();
    in_step = [&] { meta().set_string("count", "9"); };
    s.step(0.1);
    EXPECT_EQ(screen_lines(), std::vector<std::string>{"screen show alice nodemeta:2,1,0"});
    EXPECT_EQ(shown_text("carol"), "size[1,1]");
    EXPECT_EQ(s.screens().shown("bob")->name, "nodemeta:-2,1,0");
}

}  // namespace
}  // namespace tessera::testing
