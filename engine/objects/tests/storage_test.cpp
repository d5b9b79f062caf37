#include <map>
#include <optional>

#include "engine/core/random.h"
#include "engine/env/active_area.h"
#include "engine/objects/dropped_item.h"
#include "engine/objects/tests/objects_fixture.h"

#include <functional>

namespace tessera::testing_objects {
namespace {

using StorageTest = ObjectsTest;

constexpr Pos SECTION{0, 0, 0};

TEST_F(StorageTest, SavedObjectComesBackWithItsState) {
    ObjectRef a = objects->add_entity({3, 2, 5}, "test:recorder");
    recorder(a)->counter = 42;
    ObjectRef p = objects->add_player("ann", {3, 2, 5});

    objects->store_all();
    objects->store_all();  // written again, not added twice
    MapSection* s = world->map().section(SECTION);
    ASSERT_EQ(s->objects().size(), 1u);
    // Stored at the table's game time (0: nothing stepped yet).
    EXPECT_EQ(s->objects()[0], (StoredObject{"test:recorder", {3, 2, 5}, "42", 0}));
    EXPECT_TRUE(a.is_valid());

    objects->step(2);
    objects->deactivate_section(SECTION);
    EXPECT_FALSE(a.is_valid());
    EXPECT_TRUE(p.is_valid());
    ASSERT_EQ(s->objects().size(), 1u);
    EXPECT_EQ(s->timestamp(), 2);

    objects->step(5);
    objects->activate_section(SECTION);
    EXPECT_TRUE(s->objects().empty());
    std::vector<ObjectRef> back = objects->objects_inside_radius({3, 2, 5}, 0.1);
    ASSERT_EQ(back.size(), 1u);
    ObjectRef b = back[0];
    ASSERT_NE(recorder(b), nullptr);
    EXPECT_EQ(recorder(b)->counter, 42);
    EXPECT_EQ(recorder(b)->activated_dtime, 5);
    EXPECT_NE(b.id(), a.id());
}

TEST_F(StorageTest, ObjectsWithoutStaticSaveAreNotStored) {
    ObjectRef a = objects->add_entity({1, 1, 1}, "test:recorder");
    ObjectProperties props = *a.get_properties();
    props.static_save = false;
    a.set_properties(props);
    objects->activate_section(SECTION);
    objects->deactivate_section(SECTION);
    EXPECT_FALSE(a.is_valid());
    EXPECT_TRUE(world->map().section(SECTION)->objects().empty());
}

// A bad saved state is its kind's business; a kind not registered now stays in the list as it
// is, so that it comes back once the kind exists again (a package removed for a while).
TEST_F(StorageTest, UnreadableSavedObjectsAreTheirKindsBusinessUnknownKindsAreKept) {
    MapSection* s = world->map().section(SECTION);
    s->objects() = {
        {DroppedItem::NAME, {1, 1, 1}, "return {itemstring = "},
        {"test:gone_kind", {2, 2, 2}, ""},
        {"test:recorder", {3, 3, 3}, "7"},
        {DroppedItem::NAME, {4, 4, 4}, DroppedItem::staticdata_for("test:apple 2")},
    };
    objects->activate_section(SECTION);

    std::vector<ObjectRef> all = objects->all_objects();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].get_entity_name(), "test:recorder");
    EXPECT_EQ(recorder(all[0])->counter, 7);
    auto* item = dynamic_cast<DroppedItem*>(all[1].entity());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->itemstring(), "test:apple 2");

    std::vector<std::string> warnings = logger.captured_messages(LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("Dropped item at (1,1,1) has unreadable saved state"),
              std::string::npos)
        << warnings[0];
    EXPECT_NE(warnings[1].find("Section (0,0,0) keeps its stored objects of unknown kinds "
                               "\"test:gone_kind\" as they are"),
              std::string::npos)
        << warnings[1];

    objects->deactivate_section(SECTION);
    ASSERT_EQ(s->objects().size(), 3u);
    EXPECT_EQ(s->objects()[0], (StoredObject{"test:gone_kind", {2, 2, 2}, ""}));

    // Once the kind exists, it comes back.
    EntityDef def;
    def.name = "test:gone_kind";
    def.make = [] { return std::make_shared<ScriptedObject>(); };
    reg.register_entity(def);
    objects->activate_section(SECTION);
    EXPECT_EQ(objects->all_objects().size(), 3u);
    EXPECT_TRUE(s->objects().empty());
}

TEST_F(StorageTest, StoredObjectsOutsideTheMapStayStoredAndTheRestLoads) {
    // Positions a damaged or hand-made database can hold; none may come into play.
    const Vec3 outside[] = {{40000, 1, 1}, {1e300, 1, 1}, {1, 3e9, 1}, {1, 1, -1e10}, {31008, 1, 1}};
    int i = 0;
    for (const Vec3& pos : outside) {
        SCOPED_TRACE(vec_to_string(pos));
        const Pos sp{i % 4 - 2, i / 4, 1};  // a section of its own per case
        ++i;
        MapSection* s = world->map().section(sp);
        const Vec3 inside = Vec3(section_origin(sp)) + Vec3{3, 3, 3};
        const StoredObject far{"test:recorder", pos, "5"};
        const StoredObject near{"test:recorder", inside, "7", 0};  // stored at game time 0
        s->objects() = {far, near};
        const size_t warnings_before = logger.captured_messages(LogLevel::Warning).size();
        objects->activate_section(sp);

        std::vector<ObjectRef> here = objects->objects_inside_radius(inside, 0.1);
        ASSERT_EQ(here.size(), 1u);
        EXPECT_EQ(recorder(here[0])->counter, 7);
        EXPECT_EQ(objects->all_objects().size(), static_cast<size_t>(i));
        std::vector<std::string> warnings = logger.captured_messages(LogLevel::Warning);
        ASSERT_EQ(warnings.size(), warnings_before + 1);
        EXPECT_NE(warnings.back().find("of section " + pos_to_string(sp) + " lies outside the map"),
                  std::string::npos)
            << warnings.back();

        // Saving writes the far record back as it was, beside the live one.
        objects->store_all();
        EXPECT_EQ(s->objects(), (std::vector<StoredObject>{far, near}));
        objects->deactivate_section(sp);
        EXPECT_EQ(s->objects(), (std::vector<StoredObject>{far, near}));
        EXPECT_EQ(objects->all_objects().size(), static_cast<size_t>(i - 1));
        objects->activate_section(sp);  // and it keeps doing so when the section comes back
        objects->deactivate_section(sp);
        EXPECT_EQ(s->objects(), (std::vector<StoredObject>{far, near}));
        objects->activate_section(sp);
    }
}

TEST_F(StorageTest, ObjectThatWanderedIntoAStoredSectionKeepsTheStoredOnes) {
    // Section (1,0,0) holds a stored object while not in play; a live one walks in.
    MapSection* s = world->map().section({1, 0, 0});
    s->objects() = {{"test:recorder", {20, 1, 1}, "5"}};
    ObjectRef walker = objects->add_entity({21, 1, 1}, "test:recorder");
    recorder(walker)->counter = 9;
    objects->store_all();
    ASSERT_EQ(s->objects().size(), 2u);
    EXPECT_EQ(s->objects()[0].staticdata, "9");  // objects in creation order
    EXPECT_EQ(s->objects()[1].staticdata, "5");
    EXPECT_EQ(objects->size(), 2u);  // the stored one came into play
}

// A periodic save that does not write saved states asks only the objects of sections whose
// lists it must write anyway (cells written, objects moved, come or gone); the others keep
// their lists as stored, older states included. Two sections: (0,0,0) with a stored object of
// an unknown kind held ahead of `a`, and (1,0,0) with `b`; both stored, then both states
// change (a 1 -> 11, b 2 -> 12) before the change of the case and the store.
struct StoreCase {
    const char* what;
    bool ask_all;
    std::function<void(World&, ObjectTable&, const ObjectRef& a, const ObjectRef& b)> change;
    std::vector<StoredObject> first, second;  // the lists of (0,0,0) and (1,0,0) afterwards
};

class StoreWithoutStates : public ObjectsTest, public ::testing::WithParamInterface<StoreCase> {};

const StoredObject HELD{"test:gone_kind", {1, 1, 1}, "kept"};
StoredObject recorded(Vec3 pos, const char* state) { return {"test:recorder", pos, state, 0}; }

TEST_P(StoreWithoutStates, WritesTheListsThatChangedAndOnlyThose) {
    const StoreCase& c = GetParam();
    MapSection* first = world->map().section({0, 0, 0});
    MapSection* second = world->map().section({1, 0, 0});
    first->objects() = {HELD};
    objects->activate_section({0, 0, 0});
    ObjectRef a = objects->add_entity({3, 2, 5}, "test:recorder");
    ObjectRef b = objects->add_entity({20, 2, 5}, "test:recorder");
    recorder(a)->counter = 1;
    recorder(b)->counter = 2;
    objects->store_all();
    ASSERT_EQ(first->objects(), (std::vector<StoredObject>{HELD, recorded({3, 2, 5}, "1")}));
    ASSERT_EQ(second->objects(), (std::vector<StoredObject>{recorded({20, 2, 5}, "2")}));
    first->set_dirty(false);  // as a save leaves them
    second->set_dirty(false);
    recorder(a)->counter = 11;
    recorder(b)->counter = 12;
    c.change(*world, *objects, a, b);
    objects->store_all(c.ask_all);
    EXPECT_EQ(first->objects(), c.first);
    EXPECT_EQ(second->objects(), c.second);
}

INSTANTIATE_TEST_SUITE_P(
    StorageTest, StoreWithoutStates,
    ::testing::Values(
        StoreCase{"nothing_moved", false, [](World&, ObjectTable&, const ObjectRef&, const ObjectRef&) {},
                  {HELD, recorded({3, 2, 5}, "1")}, {recorded({20, 2, 5}, "2")}},
        StoreCase{"every_state_asked", true, [](World&, ObjectTable&, const ObjectRef&, const ObjectRef&) {},
                  {HELD, recorded({3, 2, 5}, "11")}, {recorded({20, 2, 5}, "12")}},
        StoreCase{"moved_within_its_section", false,
                  [](World&, ObjectTable&, const ObjectRef& a, const ObjectRef&) { a.set_pos({4, 2, 5}); },
                  {HELD, recorded({4, 2, 5}, "11")}, {recorded({20, 2, 5}, "2")}},
        StoreCase{"walked_into_the_other_section", false,
                  [](World&, ObjectTable&, const ObjectRef& a, const ObjectRef&) { a.set_pos({21, 2, 5}); },
                  {HELD}, {recorded({21, 2, 5}, "11"), recorded({20, 2, 5}, "12")}},
        // Nothing is left in play there: the list still empties.
        StoreCase{"the_only_one_walked_out", false,
                  [](World&, ObjectTable&, const ObjectRef&, const ObjectRef& b) { b.set_pos({5, 2, 5}); },
                  {HELD, recorded({3, 2, 5}, "11"), recorded({5, 2, 5}, "12")}, {}},
        StoreCase{"the_only_one_removed", false,
                  [](World&, ObjectTable&, const ObjectRef&, const ObjectRef& b) { b.remove(); },
                  {HELD, recorded({3, 2, 5}, "1")}, {}},
        StoreCase{"one_added", false,
                  [](World&, ObjectTable& objects, const ObjectRef&, const ObjectRef&) {
                      objects.add_entity({22, 2, 5}, "test:recorder");
                  },
                  {HELD, recorded({3, 2, 5}, "1")}, {recorded({20, 2, 5}, "12"), recorded({22, 2, 5}, "0")}},
        StoreCase{"a_block_written", false,
                  [](World& world, ObjectTable&, const ObjectRef&, const ObjectRef&) {
                      world.set_node({1, 3, 1}, Node{"test:stone", 0, 0});
                  },
                  {HELD, recorded({3, 2, 5}, "11")}, {recorded({20, 2, 5}, "2")}}),
    [](const ::testing::TestParamInfo<StoreCase>& info) { return std::string(info.param.what); });

// With an active area, the sections in play after each pass of update_play are exactly the
// loaded ones of the area, through players walking, joining and leaving, the range and fixed
// lists changing, and sections brought into play from outside (as a section loaded from a
// save in flight is): each that lies outside leaves at the next pass, its objects stored, and
// comes back into play with them once the area reaches it again. No object is lost or doubled.
TEST_F(StorageTest, SectionsInPlayAreTheAreasAfterEachPass) {
    ActiveArea area(world->map());
    objects->set_active_area(&area);
    area.set_range(0);
    PcgRandom rng(5);
    auto rnd = [&](int lo, int hi) { return static_cast<int>(rng.next(lo, hi)); };
    auto some_section = [&] { return Pos{rnd(-2, 1), rnd(-2, 1), rnd(-2, 1)}; };
    const std::vector<Pos> loaded = world->map().section_positions();
    constexpr int OBJECTS = 12;
    for (int i = 0; i < OBJECTS; ++i) {
        const Pos o = section_origin(some_section()) + Pos{rnd(1, 14), rnd(1, 14), rnd(1, 14)};
        objects->add_entity({double(o.x), double(o.y), double(o.z)}, "test:recorder");
    }
    std::map<uint32_t, Pos> players{{1, {0, 0, 0}}};
    uint32_t next_id = 2;
    int outside_brought = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const int what = rnd(0, 15);
        if (what <= 1 && players.size() < 3) {
            players[next_id++] = some_section();
        } else if (what <= 7 && !players.empty()) {
            auto it = std::next(players.begin(), rnd(0, static_cast<int>(players.size()) - 1));
            if (what <= 2) players.erase(it);
            else it->second = some_section();
        } else if (what == 8) {
            area.set_range(rnd(0, 1));
        } else if (what == 9) {
            area.set_sections(std::vector<Pos>{some_section(), some_section()});
        } else if (what == 10) {
            area.set_sections(std::nullopt);
        } else {
            const Pos sp = some_section();
            if (!area.contains(sp) && !objects->is_section_active(sp)) ++outside_brought;
            objects->activate_section(sp);
        }
        area.begin_pass();
        for (const auto& [id, c] : players) area.see_player(id, c);
        area.end_pass();
        area.update();
        objects->update_play(1.0);  // a pass over what lies outside is due

        size_t stored = 0;
        for (Pos sp : loaded) {
            EXPECT_EQ(objects->is_section_active(sp), area.contains(sp)) << pos_to_string(sp);
            stored += objects->stored_objects(sp).size();
        }
        for (const ObjectRef& o : objects->all_objects()) {
            const Pos sp = section_of(o.get_pos()->round());
            EXPECT_TRUE(area.contains(sp)) << pos_to_string(sp);
        }
        EXPECT_EQ(objects->all_objects().size() + stored, size_t{OBJECTS});
    }
    EXPECT_GT(outside_brought, 10);
}

}  // namespace
}  // namespace tessera::testing_objects
