#include <gtest/gtest.h>

#include "engine/ui/screen.h"
#include "mods/handle_schematics/preview_images.h"
#include "mods/handle_schematics/tests/files_fixture.h"
#include "mods/handle_schematics/tests/fixture.h"

namespace tessera::handle_schematics {
namespace {

using Grid = PreviewView;
using Row = std::vector<int>;

// 2 wide, 2 high, 3 deep; name indices: 1 stone, 2 wood, 3 air, 4 torch, 5 dirt.
//   layer 1 (x across, z down):  torch air / stone empty / wood dirt
//   layer 2: wood at x 2, z 1; the rest empty.
Binfo small_building() {
    Binfo r;
    EXPECT_TRUE(r.resize({2, 2, 3}));
    r.nodenames = {"default:stone", "default:wood", "air", "default:torch", "default:dirt"};
    r.set_cell(1, 1, 1, 4, 0);
    r.set_cell(2, 1, 1, 3, 0);
    r.set_cell(1, 1, 2, 1, 0);
    r.set_cell(1, 1, 3, 2, 0);
    r.set_cell(2, 1, 3, 5, 0);
    r.set_cell(2, 2, 1, 2, 0);
    return r;
}

Binfo filled(Pos size, const std::string& name) {
    Binfo r;
    EXPECT_TRUE(r.resize(size));
    r.nodenames = {name};
    std::fill(r.cells.begin(), r.cells.end(), uint16_t{1});
    return r;
}

TEST(PreviewViews, EachSideSeesTheFirstBlockPastAirAndTorches) {
    const Binfo r = small_building();
    // Row 1 is layer 1. The torch at x 1, z 1 hides nothing: side 1 sees the stone behind
    // it; the dirt, alone in the last layer of its depth, is seen from both ends.
    const Grid side[4] = {
        {Row{1, 5}, Row{-1, 2}},
        {Row{2, 1, -1}, Row{-1, -1, 2}},
        {Row{5, 2}, Row{2, -1}},
        {Row{-1, 1, 5}, Row{2, -1, -1}},
    };
    for (int s = 1; s <= 4; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(preview_image_create_one_view(r, s), side[s - 1]);
    }
    EXPECT_EQ(preview_image_create_view_from_top(r, 2), (Grid{Row{-1, 2}, Row{1, -1}, Row{2, 5}}));
    EXPECT_EQ(preview_image_create_view_from_top(r, 1), (Grid{Row{-1, -1}, Row{1, -1}, Row{2, 5}}));
    // Above the building counts as its top layer.
    EXPECT_EQ(preview_image_create_view_from_top(r, 9), preview_image_create_view_from_top(r, 2));
    EXPECT_FALSE(preview_image_create_one_view(r, 5));
}

TEST(PreviewViews, SidesArrangedByTheStoredTurn) {
    struct Case {
        int rotated;
        int front, right, back, left;
    };
    // 45 is no quarter turn and counts as none.
    const Case cases[] = {
        {0, 2, 1, 4, 3}, {90, 1, 4, 3, 2}, {180, 4, 3, 2, 1}, {270, 3, 2, 1, 4}, {45, 2, 1, 4, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotated);
        Binfo r = small_building();
        r.rotated = c.rotated;
        const PreviewViews v = preview_image_create_views(r);
        EXPECT_EQ(v[0], preview_image_create_one_view(r, c.front));
        EXPECT_EQ(v[1], preview_image_create_one_view(r, c.right));
        EXPECT_EQ(v[2], preview_image_create_one_view(r, c.back));
        EXPECT_EQ(v[3], preview_image_create_one_view(r, c.left));
        EXPECT_EQ(v[4], preview_image_create_view_from_top(r, 2));
    }
}

TEST(PreviewViews, FloorViewFollowsTheHeightOffset) {
    Binfo r = small_building();
    EXPECT_EQ(preview_image_create_views(r)[5], preview_image_create_view_from_top(r, 2));
    r.yoff = 1;  // only layer 1
    EXPECT_EQ(preview_image_create_views(r)[5], (Grid{Row{-1, -1}, Row{1, -1}, Row{2, 5}}));
    r.yoff = -4;  // at most the top layer
    EXPECT_EQ(preview_image_create_views(r)[5], preview_image_create_view_from_top(r, 2));
    r.yoff = 2;  // nothing below layer 1
    EXPECT_EQ(preview_image_create_views(r)[5], (Grid(3, Row{-1, -1})));
}

TEST(PreviewViews, SizeLimits) {
    struct Case {
        Pos size;
        bool front, right, back, left, top;
    };
    const Case cases[] = {
        // 51 by 51 cells exceed the deep sides' limit; the top counts depth times height.
        {{51, 1, 51}, true, true, false, false, true},
        {{51, 50, 51}, true, true, false, false, false},
        {{50, 50, 50}, true, true, true, true, true},
        {{2048, 1, 2}, true, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::vector<int>{c.size.x, c.size.y, c.size.z}));
        const PreviewViews v = preview_image_create_views(filled(c.size, "default:stone"));
        EXPECT_EQ(v[0].has_value(), c.front);
        EXPECT_EQ(v[1].has_value(), c.right);
        EXPECT_EQ(v[2].has_value(), c.back);
        EXPECT_EQ(v[3].has_value(), c.left);
        EXPECT_EQ(v[4].has_value(), c.top);
        if (v[0]) {
            EXPECT_EQ(v[0]->size(), static_cast<size_t>(c.size.y));
            EXPECT_EQ((*v[0])[0].size(), static_cast<size_t>(c.size.z));
        }
    }
}

TEST(PreviewViews, NothingSeenInAirAndIgnore) {
    Binfo r;
    ASSERT_TRUE(r.resize({3, 2, 2}));
    r.nodenames = {"air", "ignore", "mg:ignore", "default:torch"};
    for (size_t i = 0; i < r.cells.size(); ++i) r.cells[i] = static_cast<uint16_t>(1 + i % 4);
    for (const std::optional<Grid>& v : preview_image_create_views(r)) {
        ASSERT_TRUE(v);
        for (const Row& row : *v)
            for (int c : row) EXPECT_EQ(c, -1);
    }
}

// --- drawing ---------------------------------------------------------------------------------

std::unique_ptr<TestGame> drawing_game() {
    return testing::game_with(
        [](Registry& reg) {
            NodeDef six;
            six.name = ":test:six";
            six.tiles = {"t1.png", "t2.png", "t3.png", "t4.png", "t5.png", "t6.png"};
            reg.register_node(six);
            NodeDef bare;
            bare.name = ":test:bare";
            reg.register_node(bare);
            NodeDef tex;
            tex.name = ":test:tex";
            tex.tiles = {"a.png^[colorize:#fff,9"};
            reg.register_node(tex);
        },
        false, {"default"});
}

struct Drawing {
    std::unique_ptr<TestGame> g = drawing_game();
    HandleSchematics& hs = testing::package_of(*g);
    ContentId id(const std::string& name) { return testing::id(*g, name); }
    void store(const std::string& name, const Binfo& r) {
        BuildingEntry e;
        e.record = r;
        e.read = true;
        e.statistic = HandleSchematics::count_nodes(r);
        e.preview = preview_image_create_views(r);
        hs.build_chest->add_building(name, std::move(e));
    }
    std::vector<std::string> images(const std::string& desc) {
        std::vector<std::string> out;
        const std::vector<ScreenElement> els = parse_screen(desc);
        for (const ScreenElement* e : find_elements(els, "image")) out.push_back(e->arg(2));
        return out;
    }
};

TEST(PreviewDrawing, OneTile) {
    Drawing d;
    EXPECT_EQ(preview_image_draw_tile(d.hs, std::nullopt, "x.png", 1, 2, 1.3, 1.2, 6),
              "image[1,2;1.3,1.2;x.png]");
    EXPECT_EQ(preview_image_draw_tile(d.hs, std::nullopt, std::nullopt, 1, 2, 1, 1, 1), "");
    struct Case {
        std::string kind;
        int tile_nr;
        std::string image;
    };
    const Case cases[] = {
        {"test:six", 6, "t6.png"},
        {"test:six", 1, "t1.png"},
        {"test:six", 0, "t1.png"},
        {"test:six", 7, "t1.png"},
        {"test:bare", 6, "unknown_object.png"},
        {"air", 1, "unknown_object.png"},
        {"test:tex", 6, "a.png^\\[colorize:#fff\\,9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind + " " + std::to_string(c.tile_nr));
        EXPECT_EQ(preview_image_draw_tile(d.hs, d.id(c.kind), std::nullopt, 0, 0, 1, 1, c.tile_nr),
                  "image[0,0;1,1;" + c.image + "]");
    }
    // An id no block kind was given.
    const ContentId past = static_cast<ContentId>(d.g->server().registry().id_count());
    EXPECT_EQ(preview_image_draw_tile(d.hs, past, std::nullopt, 0, 0, 1, 1, 1), "");
}

TEST(PreviewDrawing, SelectorScaleAndTiles) {
    Drawing d;
    Binfo r;
    ASSERT_TRUE(r.resize({2, 2, 3}));
    r.nodenames = {"test:six"};
    r.set_cell(1, 1, 1, 1, 0);  // seen at row 1 of every side, at column 3 from the front
    d.store("b", r);
    const std::string front = preview_image_uidesc(d.hs, std::string("b"), {}, "front");
    const std::vector<ScreenElement> els = parse_screen(front);
    for (const ScreenElement& e : els) EXPECT_FALSE(e.malformed()) << e.raw;
    // The current side is a label; the five others are buttons named "preview".
    ASSERT_EQ(find_elements(els, "label").size(), 1u);
    EXPECT_EQ(find_elements(els, "label")[0]->arg(1), "front");
    std::vector<std::string> buttons;
    for (const ScreenElement* b : find_elements(els, "button")) {
        EXPECT_EQ(b->arg(2), "preview");
        buttons.push_back(b->arg(3));
    }
    EXPECT_EQ(buttons, (std::vector<std::string>{"right", "back", "left", "top", "floor"}));
    // Scale min(6 / 2, 10 / 3) = 3: column 3 of row 1.
    const auto images = find_elements(els, "image");
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0]->arg(0), "9,6");
    EXPECT_EQ(images[0]->arg(1), screen_xy(1.3 * 3, 1.2 * 3));
    EXPECT_EQ(images[0]->arg(2), "t6.png");
    // Any other side value is the front; the top uses tile 1 at scale min(10 / 2, 6 / 3).
    EXPECT_EQ(preview_image_uidesc(d.hs, std::string("b"), {}, "Preview"), front);
    const std::string top = preview_image_uidesc(d.hs, std::string("b"), {}, "top");
    const std::vector<ScreenElement> top_els = parse_screen(top);
    const auto top_images = find_elements(top_els, "image");
    ASSERT_EQ(top_images.size(), 1u);
    EXPECT_EQ(top_images[0]->raw, "image[2,7;2.6,2.4;t1.png]");
    EXPECT_EQ(preview_image_uidesc(d.hs, std::nullopt, {}, "front"), "");
    EXPECT_EQ(preview_image_uidesc(d.hs, std::string("nothing"), {}, "front"), "");
    d.hs.build_chest->add_building("stub", BuildingEntry{});
    EXPECT_EQ(preview_image_uidesc(d.hs, std::string("stub"), {}, "front"), "");
}

TEST(PreviewDrawing, ReplacementsChangeOnlyWhatIsDrawn) {
    Drawing d;
    Binfo r;
    ASSERT_TRUE(r.resize({4, 1, 1}));
    r.nodenames = {"test:six", "old:gone", "test:tex", "old:also_gone", "air"};
    for (int x = 1; x <= 4; ++x) r.set_cell(x, 1, 1, static_cast<uint16_t>(x), 0);
    d.store("b", r);
    auto draw = [&](const ReplacementList& list) {
        return d.images(preview_image_uidesc(d.hs, std::string("b"), list, "right"));
    };
    // Side 1 from the right: x = 1 first. Unknown names are drawn as unknown.
    EXPECT_EQ(draw({}), (std::vector<std::string>{"t6.png", "unknown_node.png",
                                                  "a.png^[colorize:#fff,9", "unknown_node.png"}));
    // The last pair with a known target wins; a name whose pairs all lead nowhere is not
    // drawn; one turned into air is drawn as a kind without tiles.
    EXPECT_EQ(draw({{"test:six", "test:tex"},
                    {"old:gone", "test:six"},
                    {"test:six", "nowhere:x"},
                    {"test:tex", "nowhere:y"},
                    {"old:also_gone", "air"}}),
              (std::vector<std::string>{"a.png^[colorize:#fff,9", "t6.png", "unknown_object.png"}));
    // A name the global table maps to a kind counts as that kind.
    d.hs.global_replacement_table["old:gone"] = "test:six";
    EXPECT_EQ(draw({})[1], "t6.png");
}

TEST(PreviewDrawing, TooBigViewSaysSo) {
    Drawing d;
    d.store("wide", filled({51, 1, 51}, "test:six"));
    const std::string back = preview_image_uidesc(d.hs, std::string("wide"), {}, "back");
    const std::vector<ScreenElement> els = parse_screen(back);
    EXPECT_TRUE(find_elements(els, "image").empty());
    const auto labels = find_elements(els, "label");
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0]->arg(1), "back");
    EXPECT_EQ(labels[1]->arg(1), "Sorry, this schematic is too big for a preview image.");
    EXPECT_EQ(find_elements(els, "button").size(), 5u);
    // The front of the same building is drawn.
    EXPECT_EQ(d.images(preview_image_uidesc(d.hs, std::string("wide"), {}, "front")).size(), 51u);
}

TEST(PreviewDrawing, ReadingABuildingMakesItsViews) {
    testing::WorldGame w;
    HandleSchematics& hs = w.hs();
    Binfo r = small_building();
    r.nodenames.pop_back();  // the dirt becomes stone: the file fills empty cells with air
    r.set_cell(2, 1, 3, 1, 0);
    hs.store_qdf_file(w.schems("small_0_90"), r);
    const BuildingEntry* e = hs.read_building(w.schems("small_0_90"));
    ASSERT_TRUE(e);
    ASSERT_TRUE(e->preview);
    EXPECT_EQ(e->record.rotated, 90);
    EXPECT_EQ((*e->preview)[0], preview_image_create_one_view(e->record, 1));
    EXPECT_EQ((*e->preview)[0], (Grid{Row{1, 1}, Row{-1, 2}}));
    EXPECT_EQ(*e->preview, preview_image_create_views(e->record));
}

}  // namespace
}  // namespace tessera::handle_schematics
