// Objects in and out of play: they step only in the active area, leave it with Unload once
// their section is out of every player's range, come back with the time they were away, and
// are stored at a save (Save) and at the end of a run (Shutdown).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/setting_table.h"
#include "engine/core/settings.h"
#include "engine/env/env.h"
#include "engine/objects/object_table.h"
#include "engine/objects/player.h"
#include "engine/objects/scripted_object.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

namespace fs = std::filesystem;

// Length of one server step in seconds. Expected times are worked out from it, because an object
// brought back during a step is activated before the clock has moved on by this much.
constexpr double STEP = 0.1;

// What the probes were asked and told, by label (their saved state).
struct Journal {
    // One call of get_staticdata: who was asked, for which reason and at what game time. That time
    // is where the object's absence begins.
    struct Asked {
        std::string label;
        StaticReason reason;
        double game_time;
    };
    struct Activated {
        std::string label;
        double dtime_s;
    };
    std::vector<Asked> asked;
    std::vector<Activated> activated;
    // Reading a label that never stepped adds it with 0, so a check for 0 needs no lookup first.
    std::map<std::string, int> steps;
    // Points into the server, so it has to be set before a probe is asked for its data and is good
    // only while that server lives.
    const Clocks* clocks = nullptr;

    // Keeps the order of the calls, so element 0 is the first time the label was asked.
    std::vector<Asked> asked_of(const std::string& label) const {
        std::vector<Asked> out;
        for (const Asked& a : asked)
            if (a.label == label) out.push_back(a);
        return out;
    }
    // The first entry comes from making the object, the second from its first return, so a size of
    // 2 means it came back exactly once.
    std::vector<double> dtimes_of(const std::string& label) const {
        std::vector<double> out;
        for (const Activated& a : activated)
            if (a.label == label) out.push_back(a.dtime_s);
        return out;
    }
};

// Reports each call from the engine to the journal. Its label is also its saved state, so a probe
// made anew from storage goes on under the same name although it is a different C++ object.
class Probe : public ScriptedObject {
public:
    // Holds a reference, so the journal must outlive the server that owns the probes. The tests
    // declare the journal first, and locals are destroyed in reverse order.
    explicit Probe(Journal& j) : journal(j) {}
    void on_activate(const std::string& staticdata, double dtime_s) override {
        if (!staticdata.empty()) label = staticdata;
        journal.activated.push_back({label, dtime_s});
    }
    void on_step(double, const MoveResult&) override { ++journal.steps[label]; }
    std::string get_staticdata(StaticReason reason) override {
        journal.asked.push_back({label, reason, journal.clocks->game_time});
        return label;
    }
    Journal& journal;
    std::string label;
};

// Air everywhere, one section a chunk, so that what exists is what was emerged.
std::unique_ptr<Server> make_server(Journal& journal, int range = 1) {
    // The log is captured so that a test can read back the warning about dropped objects.
    ServerOptions o;
    o.capture_log = true;
    auto s = std::make_unique<Server>(o);
    s->settings().set("mg_name", "singlenode");
    s->settings().set("chunksize", "1");
    s->settings().set("active_block_range", std::to_string(range));
    // A save asks the objects for their data too, and the tests count those questions exactly, so
    // a timed save in the middle of a run would upset the counts.
    s->settings().set("server_map_save_interval", "0");
    journal.clocks = &s->clocks();
    PackageScope scope(s->registry(), "t");
    EntityDef def;
    def.name = "t:probe";
    // The factory keeps a reference to the caller's journal and runs again each time a stored
    // probe returns, not just when a test adds one.
    def.make = [&journal] { return std::make_shared<Probe>(journal); };
    s->registry().register_entity(def);
    return s;
}

// The world is all air, so without the zero gravity the player would fall and take the active area
// along.
ObjectRef floating_player(Server& s, const std::string& name, Vec3 pos) {
    ObjectRef p = s.players().join(name);
    PhysicsOverride still;
    still.gravity = 0;
    p.player()->set_physics_override(still);
    p.set_pos(pos);
    return p;
}

// A failure is only noted with EXPECT, since gtest's ASSERT macros return without a value and so
// fit only functions returning void.
ObjectRef probe(Server& s, Vec3 pos, const std::string& label) {
    ObjectRef o = s.objects().add_entity(pos, "t:probe", label);
    EXPECT_TRUE(o.is_valid());
    return o;
}

// Steps until the time is covered, rounding up: 2.05 s gives 21 steps. The small slack is for
// rounding, as ten additions of 0.1 give slightly less than 1 and run(s, 1) would otherwise take
// an eleventh step.
void run(Server& s, double seconds) {
    for (double t = 0; t < seconds - 1e-9; t += STEP) s.step(STEP);
}

// Reads what is stored in the section, not what is in play. A section that does not exist gives an
// empty list as well, so an empty result alone does not show that the section is loaded.
std::vector<std::string> labels_stored(const Server& s, Pos sp) {
    std::vector<std::string> out;
    if (const MapSection* sec = const_cast<Server&>(s).world().map().section(sp))
        for (const StoredObject& so : sec->objects()) out.push_back(so.staticdata);
    return out;
}

// Counts objects outside the active area too, as long as they have not left play; players are
// skipped.
size_t scripted_in_play(Server& s) {
    size_t n = 0;
    for (const ObjectRef& o : s.objects().all_objects())
        if (!o.is_player()) ++n;
    return n;
}

// The random number keeps runs apart, so a directory left by a broken run is not opened as this
// one's world.
fs::path temp_world(const std::string& name) {
    return fs::temp_directory_path() /
           ("tessera-" + name + "-" + std::to_string(std::random_device{}()));
}

TEST(ObjectsInPlay, LeftBehindLeavesWithUnloadAndComesBackWithTheTimeAway) {
    Journal j;
    auto s = make_server(j);
    ObjectRef ann = floating_player(*s, "ann", {8, 8, 8});
    s->step(STEP);
    probe(*s, {24, 8, 8}, "left");  // section (1, 0, 0): in range
    run(*s, 2);
    EXPECT_GT(j.steps["left"], 0);

    ann.set_pos({88, 8, 8});  // section (5, 0, 0): range 1 reaches (4..6, ...)
    // An object out of range is given about a second before it leaves, so 1.2 s is enough for it
    // to go.
    run(*s, 1.2);
    ASSERT_EQ(j.asked_of("left").size(), 1u);
    EXPECT_EQ(j.asked_of("left")[0].reason, StaticReason::Unload);
    EXPECT_EQ(scripted_in_play(*s), 0u);
    EXPECT_EQ(labels_stored(*s, {1, 0, 0}), std::vector<std::string>{"left"});
    const int steps_then = j.steps["left"];
    const double left_at = j.asked_of("left")[0].game_time;

    run(*s, 10);
    EXPECT_EQ(j.steps["left"], steps_then);
    ann.set_pos({8, 8, 8});
    s->step(STEP);
    ASSERT_EQ(j.dtimes_of("left").size(), 2u);
    // The object returns at the start of the step and the clock is read after it. If the clock now
    // shows T, it came back at T - 0.1, and its time away is that minus the moment it was asked
    // for its data.
    EXPECT_NEAR(j.dtimes_of("left")[1], s->clocks().game_time - STEP - left_at, 1e-9);
    // The stored entry is taken out when the object returns; if it stayed, the next load would
    // make a second copy.
    EXPECT_TRUE(labels_stored(*s, {1, 0, 0}).empty());
    run(*s, 0.5);
    EXPECT_GT(j.steps["left"], steps_then);
}

TEST(ObjectsInPlay, OneThatWalkedIntoASectionLeftLongAgoKeepsItsOwnTime) {
    Journal j;
    auto s = make_server(j);
    ObjectRef ann = floating_player(*s, "ann", {40, 8, 8});  // section (2, 0, 0)
    s->step(STEP);
    probe(*s, {40, 8, 8}, "old");
    // Section (0, 0, 0) with range 1 reaches x sections -1 to 1.
    ann.set_pos({8, 8, 8});  // (2, 0, 0) is out of range now
    run(*s, 1.2);
    ASSERT_EQ(labels_stored(*s, {2, 0, 0}), std::vector<std::string>{"old"});
    const double old_left = j.asked_of("old")[0].game_time;

    run(*s, 30);
    // A walker crosses from (1, 0, 0) into (2, 0, 0) and leaves there, long after "old" did.
    ObjectRef walker = probe(*s, {30, 8, 8}, "walker");
    // From x = 30 at 4 cells a second the border at x = 32 is reached after about 0.5 s. The
    // walker is then outside the area, and the rest of the 3 s covers the wait before it leaves.
    walker.set_velocity({4, 0, 0});
    run(*s, 3);
    ASSERT_EQ(j.asked_of("walker").size(), 1u);
    EXPECT_EQ(j.asked_of("walker")[0].reason, StaticReason::Unload);
    EXPECT_EQ(labels_stored(*s, {2, 0, 0}), (std::vector<std::string>{"old", "walker"}));
    const double walker_left = j.asked_of("walker")[0].game_time;

    run(*s, 5);
    ann.set_pos({40, 8, 8});
    s->step(STEP);
    const double now = s->clocks().game_time - STEP;  // the step brought them back at its start
    ASSERT_EQ(j.dtimes_of("old").size(), 2u);
    ASSERT_EQ(j.dtimes_of("walker").size(), 2u);
    // Each object must get its own time away. One time kept for the whole section would give both
    // the same value, wrong for at least one of them.
    EXPECT_NEAR(j.dtimes_of("old")[1], now - old_left, 1e-9);
    EXPECT_NEAR(j.dtimes_of("walker")[1], now - walker_left, 1e-9);
    // "old" had left before the run of 30 s and the walker left after it, so their times away
    // differ by more than 30.
    EXPECT_GT(j.dtimes_of("old")[1], j.dtimes_of("walker")[1] + 30);
}

TEST(ObjectsInPlay, WithoutStaticSaveAnObjectIsGone) {
    Journal j;
    auto s = make_server(j);
    ObjectRef ann = floating_player(*s, "ann", {8, 8, 8});
    s->step(STEP);
    ObjectRef o = probe(*s, {24, 8, 8}, "fleeting");
    // The properties are copied, changed and set back whole, so the others keep their values.
    ObjectProperties props = *o.get_properties();
    props.static_save = false;
    o.set_properties(props);
    ann.set_pos({88, 8, 8});
    run(*s, 1.2);
    EXPECT_FALSE(o.is_valid());
    // An object that will not be stored is not even asked for its data.
    EXPECT_TRUE(j.asked_of("fleeting").empty());
    EXPECT_TRUE(labels_stored(*s, {1, 0, 0}).empty());
    // Coming back into range shows that nothing was kept: the section is active again and still
    // empty.
    ann.set_pos({8, 8, 8});
    run(*s, 1);
    EXPECT_EQ(scripted_in_play(*s), 0u);
}

TEST(ObjectsInPlay, AnAttachedPairLeavesWithItsRootAndComesBackEachOnItsOwn) {
    Journal j;
    auto s = make_server(j);
    ObjectRef ann = floating_player(*s, "ann", {8, 8, 8});
    s->step(STEP);
    ObjectRef cart = probe(*s, {24, 8, 8}, "cart");
    // Attaching moves the rider along with the cart, so it leaves and is stored in section (1, 0,
    // 0), although it was made in (0, 0, 0), which would give the wrong list below.
    ObjectRef rider = probe(*s, {8, 8, 8}, "rider");  // made in the player's own section
    ASSERT_TRUE(rider.set_attach(cart, "", {0, 1, 0}));
    // Something a player carries stays while the player does.
    ObjectRef hat = probe(*s, {8, 8, 8}, "hat");
    ASSERT_TRUE(hat.set_attach(ann, "", {0, 2, 0}));

    ann.set_pos({88, 8, 8});
    run(*s, 1.2);
    EXPECT_FALSE(cart.is_valid());
    EXPECT_FALSE(rider.is_valid());
    EXPECT_TRUE(hat.is_valid());
    EXPECT_EQ(j.asked_of("rider").size(), 1u);
    EXPECT_EQ(labels_stored(*s, {1, 0, 0}), (std::vector<std::string>{"cart", "rider"}));

    ann.set_pos({8, 8, 8});
    s->step(STEP);
    // The cart, the rider and the hat, which never left.
    ASSERT_EQ(scripted_in_play(*s), 3u);
    // The sphere takes in the cart's place and the rider's one cell above it, but not the hat,
    // which is some 16 cells away with the player. So both hits are probes and the cast holds.
    for (const ObjectRef& o : s->objects().objects_inside_radius({24, 9, 8}, 1.5)) {
        SCOPED_TRACE(static_cast<Probe*>(o.entity())->label);
        // The attachment is not part of what is stored, so each returns standing free.
        EXPECT_FALSE(o.get_attach().has_value());
    }
    // The loop above would pass with nothing found, so the number is checked as well.
    EXPECT_EQ(s->objects().objects_inside_radius({24, 9, 8}, 1.5).size(), 2u);
}

TEST(ObjectsInPlay, ObjectsOutsideTheAreaDoNotStep) {
    Journal j;
    auto s = make_server(j);
    floating_player(*s, "ann", {8, 8, 8});
    s->step(STEP);
    ObjectRef far = probe(*s, {200, 8, 8}, "far");  // never in range
    ObjectRef near = probe(*s, {9, 8, 8}, "near");
    far.set_velocity({1, 0, 0});
    run(*s, 0.5);  // within the second before it leaves
    EXPECT_EQ(j.steps["far"], 0);
    // Had it moved for the 0.5 s at speed 1, it would be at x = 200.5.
    EXPECT_EQ(far.get_pos(), (std::optional<Vec3>{Vec3{200, 8, 8}}));
    EXPECT_GT(j.steps["near"], 0);
    // Without a player nothing steps at all; the lone object leaves.
    s->players().leave("ann");
    const int near_steps = j.steps["near"];
    run(*s, 1.2);
    EXPECT_EQ(j.steps["near"], near_steps);
    EXPECT_FALSE(near.is_valid());
}

TEST(ObjectsInPlay, SaveAsksWithSaveAndLeavesTheObjectAsItWas) {
    Journal j;
    auto s = make_server(j);
    const fs::path dir = temp_world("save-reason");
    ASSERT_TRUE(s->open_world(dir));
    floating_player(*s, "ann", {8, 8, 8});
    s->step(STEP);
    ObjectRef o = probe(*s, {9, 8, 8}, "kept");
    o.set_velocity({0.5, 0, 0});
    run(*s, 0.5);
    const Vec3 pos = *o.get_pos();
    const auto vel = o.get_velocity();
    ASSERT_TRUE(s->save());
    ASSERT_EQ(j.asked_of("kept").size(), 1u);
    EXPECT_EQ(j.asked_of("kept")[0].reason, StaticReason::Save);
    EXPECT_TRUE(o.is_valid());
    EXPECT_EQ(*o.get_pos(), pos);
    EXPECT_EQ(o.get_velocity(), vel);
    // The one entry is from making the probe; a save that took it out and put it back would have
    // added another.
    EXPECT_EQ(j.activated.size(), 1u);  // not made again
    // The server goes before its directory, so nothing still uses the files being removed.
    s.reset();
    fs::remove_all(dir);
}

TEST(ObjectsInPlay, ShutdownStoresEveryObjectOnceAndTheyComeBackAfterARestart) {
    const fs::path dir = temp_world("shutdown");
    {
        Journal j;
        auto s = make_server(j);
        ASSERT_TRUE(s->open_world(dir));
        ObjectRef ann = floating_player(*s, "ann", {8, 8, 8});
        s->step(STEP);
        ObjectRef near = probe(*s, {9, 8, 8}, "near");
        ObjectRef riding = probe(*s, {9, 8, 8}, "riding");
        ASSERT_TRUE(riding.set_attach(near));
        ObjectRef carried = probe(*s, {8, 8, 8}, "carried");
        ASSERT_TRUE(carried.set_attach(ann));
        probe(*s, {200, 8, 8}, "far");  // outside the area, not yet gone
        // Shutdown must reach each kind of case: a free object, one attached to another object,
        // one attached to a player and one outside the area.
        s->shutdown();
        for (const char* label : {"near", "riding", "carried", "far"}) {
            SCOPED_TRACE(label);
            ASSERT_EQ(j.asked_of(label).size(), 1u);
            EXPECT_EQ(j.asked_of(label)[0].reason, StaticReason::Shutdown);
        }
        EXPECT_EQ(s->objects().size(), 0u);
        ASSERT_TRUE(s->save());
        EXPECT_EQ(j.asked.size(), 4u);  // the exit save asks no one again
    }
    Journal j;
    auto s = make_server(j);
    ASSERT_TRUE(s->open_world(dir));
    floating_player(*s, "bob", {8, 8, 8});
    s->step(STEP);
    std::vector<std::string> back;
    for (const auto& a : j.activated) back.push_back(a.label);
    // Sorted because the order in which objects return is not what is tested here.
    std::sort(back.begin(), back.end());
    // "far" is stored but its section, x = 12, is out of bob's range. "carried" returns although
    // ann does not, so it was stored with the section and not with the player.
    EXPECT_EQ(back, (std::vector<std::string>{"carried", "near", "riding"}));
    s.reset();
    fs::remove_all(dir);
}

TEST(ObjectsInPlay, ASectionLoadedOutsideTheAreaKeepsItsObjectsUntilItEnters) {
    const fs::path dir = temp_world("outside-load");
    {
        Journal j;
        auto s = make_server(j);
        ASSERT_TRUE(s->open_world(dir));
        floating_player(*s, "ann", {40, 8, 8});
        s->step(STEP);
        probe(*s, {40, 8, 8}, "stored");
        s->shutdown();
        ASSERT_TRUE(s->save());
    }
    Journal j;
    auto s = make_server(j);
    ASSERT_TRUE(s->open_world(dir));
    // Every load runs this; it records how many objects it saw in play.
    std::vector<size_t> seen;
    LoadAction lbm;
    lbm.name = "t:count_objects";
    lbm.nodenames = {"air"};
    lbm.run_at_every_load = true;
    // The world is all air, so the action runs for every cell of a loaded section. Keeping just
    // the lowest corner of section (2, 0, 0) gives one entry for each time its load actions run.
    lbm.action = [&](Pos p, const Node&, double) {
        if (p == Pos{32, 0, 0}) seen.push_back(scripted_in_play(*s));
    };
    s->env().register_lbm(lbm);

    s->emerge_area({32, 0, 0}, {47, 15, 15});  // section (2, 0, 0), nobody near
    run(*s, 2);
    EXPECT_EQ(scripted_in_play(*s), 0u);
    // Loading alone does not run the action; it waits, like the stored object, until the section
    // enters the active area.
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(labels_stored(*s, {2, 0, 0}), std::vector<std::string>{"stored"});

    floating_player(*s, "bob", {40, 8, 8});
    s->step(STEP);
    // One entry of value 1: the action ran once, and the stored object was already in play when it
    // did.
    EXPECT_EQ(seen, std::vector<size_t>{1});
    EXPECT_EQ(scripted_in_play(*s), 1u);
    s.reset();
    fs::remove_all(dir);
}

TEST(ObjectsInPlay, PeriodicActionsCountTheObjectsOfTheirSectionAndTheOnesAround) {
    Journal j;
    // With range 2 the section two away is active as well, so its object is left out of the count
    // for its distance and not for being out of play.
    auto s = make_server(j, 2);
    {
        PackageScope scope(s->registry(), "t");
        NodeDef stone;
        stone.name = "t:stone";
        s->registry().register_node(stone);
    }
    floating_player(*s, "ann", {8, 8, 8});  // players are not counted
    s->step(STEP);
    s->world().set_node({8, 1, 8}, Node{"t:stone"});
    // section (0, 0, 0): two; around it: three; two sections away: one.
    for (Vec3 p : {Vec3{2, 2, 2}, Vec3{14, 3, 3}, Vec3{-3, 2, 2}, Vec3{20, 20, 20},
                   Vec3{8, -10, 8}, Vec3{40, 8, 8}})
        probe(*s, p, "counted");
    std::vector<std::pair<int, int>> counts;
    PeriodicAction abm;
    abm.label = "count";
    abm.nodenames = {"t:stone"};
    abm.interval = 1;
    abm.chance = 1;
    abm.action = [&](Pos, const Node&, int here, int wider) { counts.push_back({here, wider}); };
    s->env().register_abm(abm);
    run(*s, 2.05);  // a round spreads its sections over the interval
    ASSERT_FALSE(counts.empty());
    // The first two probes are in the stone's section. Those at (-3, 2, 2), (20, 20, 20) and (8,
    // -10, 8) are in sections (-1, 0, 0), (1, 1, 1) and (0, -1, 0), which touch it, by a corner
    // too. The wider count includes the section itself: 2 + 3 = 5.
    EXPECT_EQ(counts.back(), (std::pair<int, int>{2, 5}));
}

TEST(ObjectsInPlay, AtMostMaxObjectsPerBlockAreStoredTheFirstMadeKept) {
    Journal j;
    auto s = make_server(j);
    s->settings().set("max_objects_per_block", "3");
    ObjectRef ann = floating_player(*s, "ann", {8, 8, 8});
    s->step(STEP);
    for (const char* label : {"a", "b", "c", "d", "e"}) probe(*s, {24, 8, 8}, label);
    ann.set_pos({88, 8, 8});
    run(*s, 1.2);
    EXPECT_EQ(labels_stored(*s, {1, 0, 0}), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(scripted_in_play(*s), 0u);
    std::vector<std::string> warnings = s->log().captured_messages(LogLevel::Warning);
    const auto n = std::count_if(warnings.begin(), warnings.end(), [](const std::string& w) {
        return w.find("2 of 5 objects leaving play at section (1,0,0) are dropped") !=
               std::string::npos;
    });
    // One warning for the whole section, not one for each dropped object.
    EXPECT_EQ(n, 1);
    // Loading never drops: a list longer than the limit comes back whole.
    s->world().map().section({1, 0, 0})->objects().push_back(
        StoredObject{"t:probe", {25, 8, 8}, "f", s->clocks().game_time});
    s->settings().set("max_objects_per_block", "1");
    ann.set_pos({8, 8, 8});
    s->step(STEP);
    // Three stored earlier plus "f" make four, although the limit is now 1: it applies when
    // objects are stored, not when they are loaded.
    EXPECT_EQ(scripted_in_play(*s), 4u);
}

TEST(ObjectsInPlay, TheSettingIsTheEngineOwnAndASecondDeclarationThrows) {
    Journal j;
    auto s = make_server(j);
    EXPECT_EQ(s->objects().max_objects_per_block(), 99);
    // The name is taken whichever package asks, even with the same type and default.
    EXPECT_ANY_THROW(s->setting_table().declare(
        "mobs", {{"max_objects_per_block", SettingType::Int, "99", 0, 100, "again"}}));
}

}  // namespace
}  // namespace tessera
