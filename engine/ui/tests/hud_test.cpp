/*
 * Tests the per-player HUD elements and flags, both through the getters and through the event
 * lines that stand for what is sent. Many tests compare the number of events before and after a
 * call, because a refused or needless write must leave the log untouched. The fixture supplies an
 * element with known values, so that expected lines can be written out in full.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/media/events.h"
#include "engine/ui/hud.h"

namespace tessera {
namespace {

// hud keeps using events, so events is declared first and outlives it.
struct HudTest : ::testing::Test {
    EventLog events;
    Hud hud{events};

    static HudElement health_bar() {
        HudElement e;
        e.type = HudType::Statbar;
        e.name = "health";
        e.position = {0.5, 1};
        e.offset = {-265, -90};
        e.text = "heart.png";
        e.text2 = "heart_gone.png";
        e.number = 20;
        e.size = {24, 24};
        return e;
    }
    // Needs at least one recorded event, since back() on an empty list is undefined.
    std::string last_line() const { return events.events().back().line(); }
};

TEST_F(HudTest, IdsArePerPlayerAndNotReused) {
    int a1 = hud.add("ana", health_bar());
    int a2 = hud.add("ana", health_bar());
    int b1 = hud.add("bob", health_bar());
    EXPECT_EQ(a1, 1);
    EXPECT_EQ(a2, 2);
    // bob's first id is 1 as well: ids count separately for each player, so an id means nothing
    // without its player.
    EXPECT_EQ(b1, 1);
    EXPECT_TRUE(hud.remove("ana", a1));
    // Id 1 is free again but the next one is 3, so a late call with a removed id cannot hit a
    // newer element.
    EXPECT_EQ(hud.add("ana", health_bar()), 3);
    EXPECT_EQ(hud.list("ana"), (std::vector<int>{2, 3}));
    EXPECT_FALSE(hud.remove("ana", a1));
    EXPECT_FALSE(hud.remove("carl", 1));
    EXPECT_TRUE(hud.list("carl").empty());
}

TEST_F(HudTest, AddLineShowsTheFieldsThatAreSet) {
    hud.add("ana", health_bar());
    EXPECT_EQ(last_line(),
              "hud add ana 1 statbar name=health position=(0.5,1) offset=(-265,-90) text=heart.png "
              "text2=heart_gone.png number=20 size=(24,24)");
    EXPECT_EQ(events.events().back().player, "ana");
    HudElement text;
    text.type = HudType::Text;
    text.colour = 0xFFFF00;
    hud.add("ana", text);
    // Fields left at their defaults are omitted, even the empty name, and the colour is written as
    // six hex digits.
    EXPECT_EQ(last_line(), "hud add ana 2 text colour=#FFFF00");
}

TEST_F(HudTest, ChangeSetsOneFieldOfTheRightKind) {
    int id = hud.add("ana", health_bar());
    // One call to change(): the field, the value to write and whether it should be accepted.
    struct Change {
        const char* field;
        HudValue value;
        bool ok;
    };
    // The rows run in order on one element, accepted ones first. The refused rows then try to
    // overwrite number, text, position and colour, so the checks after the loop also show that a
    // refusal changes nothing. 16777216 is 0xFFFFFF + 1, one more than six hex digits can hold.
    const Change changes[] = {
        {"number", 18.0, true},
        {"number", 7.9, true},  // fractions are cut off
        {"text", std::string("heart2.png"), true},
        {"position", HudVec{0.25, 0.75}, true},
        {"world_pos", Vec3{1, 2, 3}, true},
        {"z_index", -3.0, true},
        {"colour", 255.0, true},
        {"number", std::string("18"), false},
        {"text", 5.0, false},
        {"position", Vec3{1, 2, 3}, false},
        {"colour", -1.0, false},
        {"colour", 16777216.0, false},
        {"number", std::numeric_limits<double>::quiet_NaN(), false},
        {"type", std::string("image"), false},
        {"bogus", 1.0, false},
    };
    for (const Change& c : changes)
        EXPECT_EQ(hud.change("ana", id, c.field, c.value), c.ok) << c.field;

    const HudElement* e = hud.get("ana", id);
    // Ends the test here if the element is missing, since the lines below dereference the pointer.
    ASSERT_NE(e, nullptr);
    // 18 was written first, then 7.9 was cut to 7; the string "18" and the NaN that followed were
    // refused.
    EXPECT_EQ(e->number, 7);
    EXPECT_EQ(e->text, "heart2.png");
    EXPECT_EQ(e->position, (HudVec{0.25, 0.75}));
    EXPECT_EQ(e->world_pos, (Vec3{1, 2, 3}));
    EXPECT_EQ(e->z_index, -3);
    EXPECT_EQ(e->colour, 255u);
    // The type cannot be changed after add(), even with a valid type name.
    EXPECT_EQ(e->type, HudType::Statbar);

    // An unknown id and a player without elements are both refused.
    EXPECT_FALSE(hud.change("ana", 99, "number", 1.0));
    EXPECT_FALSE(hud.change("bob", id, "number", 1.0));

    // An integer field narrower than the number keeps the nearest value it can hold.
    EXPECT_TRUE(hud.change("ana", id, "z_index", 1e12));
    // 1e12 does not fit an int, and converting it directly would be undefined behaviour, so the
    // value has to be limited first.
    EXPECT_EQ(hud.get("ana", id)->z_index, std::numeric_limits<int>::max());
    EXPECT_TRUE(hud.change("ana", id, "z_index", -1e12));
    EXPECT_EQ(hud.get("ana", id)->z_index, std::numeric_limits<int>::min());
}

TEST_F(HudTest, EachChangeIsRecorded) {
    int id = hud.add("ana", health_bar());
    size_t before = events.events().size();
    hud.change("ana", id, "number", 18.0);
    EXPECT_EQ(last_line(), "hud change ana 1 number 18");
    hud.change("ana", id, "offset", HudVec{1, -2});
    EXPECT_EQ(last_line(), "hud change ana 1 offset (1,-2)");
    hud.change("ana", id, "text", 3.0);  // refused: no event
    // Only the two accepted changes were added to the log.
    EXPECT_EQ(events.events().size(), before + 2);
    hud.remove("ana", id);
    EXPECT_EQ(last_line(), "hud remove ana 1");
}

// A refresh that writes what an element already shows (a bar redrawn every tick) must not fill
// every player's record with repeats.
TEST_F(HudTest, ChangeToTheSameValueSendsNothing) {
    int id = hud.add("ana", health_bar());
    size_t before = events.events().size();
    EXPECT_TRUE(hud.change("ana", id, "number", 20.0));
    // The comparison is made after the conversion: 20.7 becomes 20, equals the stored number and
    // records nothing. The call still returns true, because the value itself was valid.
    EXPECT_TRUE(hud.change("ana", id, "number", 20.7));  // cut off to the 20 it shows
    EXPECT_TRUE(hud.change("ana", id, "text", std::string("heart.png")));
    EXPECT_EQ(events.events().size(), before);
    EXPECT_TRUE(hud.change("ana", id, "number", 19.0));
    EXPECT_EQ(last_line(), "hud change ana 1 number 19");
}

TEST_F(HudTest, TypeNamesRoundTrip) {
    // Walks the types by number from 0 through Minimap; a type numbered after Minimap would not be
    // covered here.
    for (int i = 0; i <= static_cast<int>(HudType::Minimap); ++i) {
        auto t = static_cast<HudType>(i);
        EXPECT_EQ(parse_hud_type(hud_type_name(t)), t);
    }
    EXPECT_EQ(hud_type_name(HudType::ImageWaypoint), "image_waypoint");
    EXPECT_EQ(parse_hud_type("bar"), std::nullopt);
}

TEST_F(HudTest, FlagsStartOnAndSetOnlyTheNamedOnes) {
    HudFlags fresh = hud.flags("ana");
    for (std::string_view name : HudFlags::names()) EXPECT_EQ(fresh.get(name), true) << name;

    EXPECT_TRUE(hud.set_flags("ana", {{"healthbar", false}, {"breathbar", false}}));
    // The line lists the flags by name, not in the order they were passed.
    EXPECT_EQ(last_line(), "hud flags ana breathbar=false healthbar=false");
    HudFlags f = hud.flags("ana");
    EXPECT_FALSE(f.healthbar);
    EXPECT_FALSE(f.breathbar);
    EXPECT_TRUE(f.hotbar);
    EXPECT_TRUE(f.minimap_radar);
    EXPECT_EQ(hud.get_flag("ana", "healthbar"), false);
    // bob never had a flag set and reads the default, so ana's change stayed her own.
    EXPECT_EQ(hud.get_flag("bob", "healthbar"), true);
    EXPECT_EQ(hud.get_flag("ana", "bogus"), std::nullopt);

    size_t before = events.events().size();
    // The valid minimap entry comes with an unknown name, and the whole call is refused. Names
    // must therefore be checked before any flag is written.
    EXPECT_FALSE(hud.set_flags("ana", {{"minimap", false}, {"bogus", true}}));
    EXPECT_TRUE(hud.flags("ana").minimap);  // nothing of a refused call applies
    EXPECT_EQ(events.events().size(), before);
}

TEST_F(HudTest, AFlagWriteThatChangesNothingRecordsNothing) {
    hud.set_flags("ana", {{"minimap", true}, {"minimap_radar", true}});  // as they start
    EXPECT_TRUE(events.events().empty());
    hud.set_flags("ana", {{"minimap", false}, {"minimap_radar", true}});
    // minimap_radar was already true, yet it appears: once one flag differs, the line carries
    // every flag of the call.
    EXPECT_EQ(last_line(), "hud flags ana minimap=false minimap_radar=true");
    size_t before = events.events().size();
    EXPECT_TRUE(hud.set_flags("ana", {{"minimap", false}, {"minimap_radar", true}}));
    EXPECT_EQ(events.events().size(), before);
}

TEST_F(HudTest, LeavingForgetsElementsAndFlags) {
    hud.add("ana", health_bar());
    hud.set_flags("ana", {{"chat", false}});
    size_t before = events.events().size();
    hud.remove_player("ana");
    // Forgetting a player is silent: no remove line is recorded for their elements.
    EXPECT_EQ(events.events().size(), before);
    EXPECT_TRUE(hud.list("ana").empty());
    EXPECT_TRUE(hud.flags("ana").chat);
    // The id counter is forgotten too, so numbering starts again at 1 after a player leaves.
    EXPECT_EQ(hud.add("ana", health_bar()), 1);
}

}  // namespace
}  // namespace tessera
