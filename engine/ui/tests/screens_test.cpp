/*
 * Checks the server's record of which screen each player has open and how submitted fields reach
 * handlers. Fields pass through accept_fields, which refuses those that are too large or belong to
 * a screen not shown, and then go to the handlers in the order they were registered. A quit field
 * or a close call ends the shown screen, while the inventory screen, whose name is empty, stays
 * available. Placeholder substitution in descriptions is tested first, without the fixture.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/media/events.h"
#include "engine/ui/screen.h"
#include "engine/ui/screens.h"

namespace tessera {
namespace {

// events and log are declared before screens because members are built in that order: both must
// exist when screens is constructed with them, and they are destroyed after it.
struct ScreensTest : ::testing::Test {
    EventLog events;
    Logger log{LogLevel::Verbose};
    Screens screens{events, log};
    std::vector<std::string> seen;  // "player screen field=value,..." per dispatch

    void SetUp() override {
        log.set_capture(true);
        // This recorder is the first handler in each fixture test. It returns false so that
        // handlers added later still run.
        screens.register_on_player_receive_fields(
            [this](const std::string& player, const std::string& screen, const Fields& fields) {
                std::string line = player + " " + screen;
                for (const auto& [k, v] : fields) line += " " + k + "=" + v;
                seen.push_back(line);
                return false;
            });
    }
};

TEST(SubstituteMeta, ValuesAreEscapedSoTheyCannotAddElements) {
    std::map<std::string, std::string, std::less<>> meta = {
        {"text", "]label[0,0;x"}, {"owner", "ana"}, {"odd", "a\\b;c,d[e"}};
    // An unknown key yields an empty string, so `${missing}` simply disappears from the label.
    auto get = [&](std::string_view key) {
        auto it = meta.find(key);
        return it == meta.end() ? std::string() : it->second;
    };
    std::string desc = substitute_meta(
        "size[8,8]textarea[0,0;8,7;text;;${text}]label[0,7;by ${owner}${missing}]label[1,1;${odd}]",
        get);
    auto elements = parse_screen(desc);
    // There is one size, one textarea and two labels. Without escaping, the stored text
    // `]label[0,0;x` would close the textarea and add a fifth element.
    ASSERT_EQ(elements.size(), 4u) << desc;
    EXPECT_EQ(elements[1].name, "textarea");
    EXPECT_EQ(elements[1].args[4], std::vector<std::string>{"]label[0,0;x"});
    EXPECT_EQ(elements[2].arg(1), "by ana");
    EXPECT_EQ(elements[3].args[1], std::vector<std::string>{"a\\b;c,d[e"});
}

TEST(SubstituteMeta, TextWithoutCompletePlaceholdersIsKept) {
    auto get = [](std::string_view key) { return "<" + std::string(key) + ">"; };
    // A `$` without a brace and a `${` without its closing brace are copied as they stand, and the
    // complete placeholder between them is still replaced.
    EXPECT_EQ(substitute_meta("a ${b} $c ${d", get), "a <b> $c ${d");
    // Empty braces count as a complete placeholder, and get is asked for an empty key.
    EXPECT_EQ(substitute_meta("${}", get), "<>");
    EXPECT_EQ(substitute_meta("", get), "");
    EXPECT_EQ(substitute_meta("${a}${b}", get), "<a><b>");
}

TEST_F(ScreensTest, FieldsOnlyForTheScreenShownAndNotClosed) {
    Fields f{{"save", "Save"}, {"title", "t"}};
    std::string why;
    // Nothing has been shown yet, so the submission is refused, with the reason in why and an Info
    // line in the log.
    EXPECT_FALSE(screens.accept_fields("ana", "default:book", f, &why));
    EXPECT_EQ(why, "screen not shown");
    EXPECT_TRUE(log.has_captured(
        LogLevel::Info,
        "Refused fields from ana for screen \"default:book\": it is not shown to them"));

    screens.show("ana", "default:book", "size[8,8]");
    EXPECT_EQ(events.events().back().line(), "screen show ana default:book");
    EXPECT_FALSE(screens.accept_fields("bob", "default:book", f));  // shown to ana only
    EXPECT_FALSE(screens.accept_fields("ana", "default:chest", f));
    EXPECT_TRUE(screens.accept_fields("ana", "default:book", f));
    // One line only: the three refused submissions reached no handler.
    EXPECT_EQ(seen, (std::vector<std::string>{"ana default:book save=Save title=t"}));

    // A newer screen replaces the old one: late fields of the old one are refused.
    screens.show("ana", "default:chest", "size[10,9.1]");
    EXPECT_FALSE(screens.accept_fields("ana", "default:book", f));

    // A quit is delivered to the handlers like other fields, and the screen is forgotten as part
    // of the same call.
    EXPECT_TRUE(screens.accept_fields("ana", "default:chest", {{"quit", "true"}}));
    EXPECT_EQ(screens.shown("ana"), nullptr);
    EXPECT_FALSE(screens.accept_fields("ana", "default:chest", f));
    // The two dispatches are the book's save and the chest's quit.
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(ScreensTest, InventoryScreenAlwaysCountsAsShown) {
    screens.set_inventory_screen("ana", "size[10,9.1]");
    EXPECT_EQ(screens.inventory_screen("ana"), "size[10,9.1]");
    EXPECT_EQ(events.events().back().line(), "screen inventory ana");
    EXPECT_TRUE(screens.accept_fields("ana", "", {{"pockui_nav_tabs", "2"}}));
    // Quit does not end the inventory screen, so the next submission for it passes without another
    // call to set it.
    EXPECT_TRUE(screens.accept_fields("ana", "", {{"quit", "true"}}));
    EXPECT_TRUE(screens.accept_fields("ana", "", {{"craft", "1"}}));  // reopened
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(screens.inventory_screen("nobody"), "");
}

TEST_F(ScreensTest, OversizedSubmissionsAreRefusedBeforeAnyHandler) {
    screens.show("ana", "s", "size[1,1]");
    // One byte over the limit, 65537 against 65536.
    std::string big(Screens::MAX_FIELD_BYTES + 1, 'x');
    std::string why;
    EXPECT_FALSE(screens.accept_fields("ana", "s", {{"text", big}}, &why));
    EXPECT_EQ(why, "field of 65537 bytes, more than 65536");
    // The limit applies to field names as well as values.
    EXPECT_FALSE(screens.accept_fields("ana", "s", {{big, "v"}}));

    Fields many;
    // The `<=` makes 257 entries, f0 to f256, one more than MAX_FIELDS.
    for (size_t i = 0; i <= Screens::MAX_FIELDS; ++i) many["f" + std::to_string(i)] = "";
    EXPECT_FALSE(screens.accept_fields("ana", "s", many, &why));
    EXPECT_EQ(why, "257 fields, more than 256");
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(log.captured().empty());  // the caller logs these

    // Right at the limits it passes.
    many.erase(many.begin());
    // One entry was erased, which leaves 256, and this value is exactly MAX_FIELD_BYTES long. Both
    // limits are inclusive.
    many.begin()->second = std::string(Screens::MAX_FIELD_BYTES, 'y');
    EXPECT_TRUE(screens.accept_fields("ana", "s", many));
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(ScreensTest, HandlersRunInOrderUntilOneHandles) {
    std::vector<std::string> order;
    screens.register_on_player_receive_fields([&](auto&, auto& screen, auto&) {
        order.push_back("second");
        return screen == "mine";
    });
    screens.register_on_player_receive_fields([&](auto&, auto&, auto&) {
        order.push_back("third");
        return true;
    });
    // dispatch_fields is called directly for a screen that was not shown, so it makes no such
    // check itself; accept_fields does. The result is true because a handler returned true, and
    // the third handler is skipped.
    EXPECT_TRUE(screens.dispatch_fields("ana", "mine", {}));
    EXPECT_EQ(order, (std::vector<std::string>{"second"}));
    EXPECT_EQ(seen.size(), 1u);  // the first handler ran before
    order.clear();
    EXPECT_TRUE(screens.dispatch_fields("ana", "other", {}));
    EXPECT_EQ(order, (std::vector<std::string>{"second", "third"}));
}

TEST_F(ScreensTest, HandlerRegisteredDuringDispatchRunsFromTheNextOn) {
    int late_calls = 0;
    bool registered = false;
    // The flag limits the registrations to the first dispatch; without it the second would add
    // another 64.
    screens.register_on_player_receive_fields([&](auto&, auto&, auto&) {
        if (!registered) {
            registered = true;
            // Enough registrations to make any vector reallocate under the running handler.
            for (int i = 0; i < 64; ++i)
                screens.register_on_player_receive_fields([&](auto&, auto&, auto&) {
                    ++late_calls;
                    return false;
                });
        }
        return false;
    });
    EXPECT_FALSE(screens.dispatch_fields("ana", "s", {}));
    // The handlers added during the dispatch must not run in it, so the set to run is fixed when
    // it starts.
    EXPECT_EQ(late_calls, 0);
    EXPECT_FALSE(screens.dispatch_fields("ana", "s", {}));
    EXPECT_EQ(late_calls, 64);
}

TEST_F(ScreensTest, CloseSendsQuitAndForgetsTheScreen) {
    screens.show("ana", "default:chest", "size[10,9.1]");
    // A name makes close conditional: it acts only if that screen is the one shown. Without a name
    // it closes whichever is.
    EXPECT_FALSE(screens.close("ana", "default:book"));  // not the one shown
    EXPECT_NE(screens.shown("ana"), nullptr);
    EXPECT_TRUE(screens.close("ana"));
    // Handlers get the same quit field as when the player closes the screen, so their cleanup
    // needs no second path.
    EXPECT_EQ(seen, (std::vector<std::string>{"ana default:chest quit=true"}));
    EXPECT_EQ(events.events().back().line(), "close ana default:chest");
    EXPECT_EQ(screens.shown("ana"), nullptr);
    EXPECT_FALSE(screens.close("ana"));
    // A quit arriving from the client after the close is refused, so handlers hear of one closing
    // once.
    EXPECT_FALSE(screens.accept_fields("ana", "default:chest", {{"quit", "true"}}));
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(ScreensTest, ScreenShownByAQuitHandlerStays) {
    screens.register_on_player_receive_fields(
        [&](const std::string& player, auto& screen, auto& f) {
            // The new screen has the same name as the one being closed. Forgetting by name after
            // the handlers have run would drop it, so the text is compared below to prove that the
            // new one is kept.
            if (screen == "menu" && f.count("quit"))
                screens.show(player, "menu", "size[2,2]label[0,0;again]");
            return false;
        });
    screens.show("ana", "menu", "size[2,2]");
    EXPECT_TRUE(screens.accept_fields("ana", "menu", {{"quit", "true"}}));
    ASSERT_NE(screens.shown("ana"), nullptr);
    EXPECT_EQ(screens.shown("ana")->text, "size[2,2]label[0,0;again]");

    // close reports true for the screen it ended, even though the player has one open again
    // afterwards.
    EXPECT_TRUE(screens.close("ana", "menu"));
    ASSERT_NE(screens.shown("ana"), nullptr);  // shown again by the handler during close
}

TEST_F(ScreensTest, LeavingForgetsThePlayersScreens) {
    screens.show("ana", "s", "size[1,1]");
    screens.set_inventory_screen("ana", "size[10,9.1]");
    screens.remove_player("ana");
    EXPECT_EQ(screens.shown("ana"), nullptr);
    EXPECT_EQ(screens.inventory_screen("ana"), "");
    EXPECT_FALSE(screens.accept_fields("ana", "s", {}));
    // Unlike close, leaving sends no quit to the handlers, so cleanup that relies on that field
    // does not run here.
    EXPECT_TRUE(seen.empty());
}

}  // namespace
}  // namespace tessera
