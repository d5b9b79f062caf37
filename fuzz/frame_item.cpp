// What an item frame or pedestal keeps: the stack string in the block's metadata ("item"), as a
// stored section or a building file brings it, and the saved state of a picture object stored
// beside it. The first byte picks the block (bit 0: frame or pedestal; bits 1-3: the frame's
// facing value, 0-7) and whether a stored picture comes back with the section (bit 4); the rest
// is the stack string, then after a NUL byte the picture's saved state. The section's load-time
// action runs, then the owner punches the item out, puts it back by hand and digs the block:
// - the stored item reads as a valid stack or as nothing;
// - every picture shows the item its saved state names, and a saved state activates again into
//   the same one;
// - a picture the block makes shows exactly the stored item's name (an item of no registered
//   kind as itself, never as another), and only when the block can show one;
// - what drops out is the stored stack, and what a hand puts in reads back as what was taken.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/inventory.h"
#include "engine/content/item_stack.h"
#include "engine/env/env.h"
#include "engine/objects/dropped_item.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/objects/scripted_object.h"
#include "engine/server/player_actions.h"
#include "engine/server/players.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/game_server.h"
#include "mods/dwellkit_modpack/itemframes/itemframes.h"

using namespace tessera;
using itemframes::Itemframes;

namespace {

const Pos AT{0, 0, 0};

struct Scene {
    Server& s;
    World& w;
    Itemframes& frames;
    ObjectRef ann;
};

Scene& scene() {
    static Scene* sc = [] {
        fuzz::GameServer& g = fuzz::game_server();
        Server& s = *g.server;
        auto* out = new Scene{s, s.world(), g.game->get<Itemframes>(), {}};
        out->ann = s.players().join("ann");
        out->ann.set_pos(Vec3{0, -0.5, -2});
        out->ann.set_look_horizontal(0);
        s.step(0.05);
        return out;
    }();
    return *sc;
}

std::string saved_state(const ObjectRef& o) {
    ScriptedObject* e = o.entity();
    return e ? e->get_staticdata(StaticReason::Save) : std::string();
}

std::vector<ObjectRef> pictures_at(Scene& sc, Pos cell) {
    std::vector<ObjectRef> out;
    for (const ObjectRef& o : sc.s.objects().objects_inside_radius(Vec3(cell), 0.5))
        if (o.get_entity_name() == Itemframes::PICTURE) out.push_back(o);
    return out;
}

std::vector<ItemStack> dropped(Scene& sc) {
    std::vector<ItemStack> out;
    for (const ObjectRef& o : sc.s.objects().all_objects())
        if (const auto* d = dynamic_cast<const DroppedItem*>(o.entity())) out.push_back(d->stack());
    return out;
}

void remove_dropped(Scene& sc) {
    for (const ObjectRef& o : sc.s.objects().all_objects())
        if (dynamic_cast<const DroppedItem*>(o.entity())) o.remove();
}

// The item a picture's saved state names ("" for none).
std::string shown_name(const ObjectRef& picture) {
    const std::string state = saved_state(picture);
    const size_t semi = state.find(';');
    return semi == std::string::npos ? std::string() : state.substr(semi + 1);
}

// A picture draws the item its saved state names, or nothing ("air").
void check_picture(const ObjectRef& picture) {
    const std::string state = saved_state(picture);
    const size_t semi = state.find(';');
    fuzz::check(state.empty() || (semi != std::string::npos && semi > 0 && semi + 1 < state.size()),
                "a picture saves both its parts or nothing");
    const std::optional<ObjectProperties> props = picture.get_properties();
    fuzz::check(props.has_value(), "a picture has properties");
    const std::string name = shown_name(picture);
    fuzz::check(props->textures == std::vector<std::string>{name.empty() ? "air" : name},
                "a picture draws the item it names");
    if (!name.empty()) fuzz::check(props->wield_item == name, "a picture holds the item it names");
}

// The block's own picture, when the stored item is one and the block can show it.
void check_shown(Scene& sc, Pos search, const ItemStack& item, bool can_show,
                 const std::string& kind) {
    const std::vector<ObjectRef> pics = pictures_at(sc, search);
    if (item.empty() || !can_show) {
        fuzz::check(pics.empty(), "no stored item or no wall side: no picture");
        return;
    }
    fuzz::check(pics.size() == 1, "a stored item has one picture");
    check_picture(pics[0]);
    fuzz::check(saved_state(pics[0]) == kind + ";" + item.name(),
                "the picture shows the stored item's own name in its own block kind");
}

void clear_scene(Scene& sc) {
    sc.w.remove_meta_and_timer(AT);
    sc.w.remove_node(AT);
    Inventory* inv = sc.ann.get_inventory();
    for (size_t i = 0; inv && i < inv->get_size("main"); ++i) inv->set_stack("main", i, {});
    for (const ObjectRef& o : sc.s.objects().all_objects())
        if (!o.is_player()) o.remove();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Scene& sc = scene();
    const bool pedestal = data[0] & 1;
    const std::string kind = pedestal ? Itemframes::PEDESTAL : Itemframes::FRAME;
    const Node node{kind, 0, uint8_t(pedestal ? 0 : (data[0] >> 1) & 7)};
    const bool stored_picture = data[0] & 0x10;
    const std::string_view rest = fuzz::text_of(data + 1, size - 1);
    const size_t cut = rest.find('\0');
    const std::string text(rest.substr(0, cut));
    const std::string state(cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1));

    const Pos search = Itemframes::search_cell(AT, node);
    const std::optional<Itemframes::Placement> place = Itemframes::picture_placement(AT, node);

    // The stored item reads as a valid stack or as nothing.
    sc.w.set_node(AT, node);
    NodeMeta& meta = sc.w.get_meta(AT);
    meta.set_string("owner", "ann");
    meta.set_string("item", text);
    const ItemStack item = sc.frames.stored_item(AT);
    fuzz::check(item.empty() || (!item.name().empty() && item.count() > 0),
                "a stored item is a stack or nothing");
    fuzz::check(ItemStack::from_string(item.to_string()) == item,
                "a stored item writes and reads back the same");

    // A picture stored with the section comes back first; its saved state activates again.
    ObjectRef kept;
    if (stored_picture) {
        const Vec3 at = place ? place->pos : Vec3(search);
        kept = sc.s.objects().add_entity(at, Itemframes::PICTURE, state);
        fuzz::check(kept.is_valid(), "a stored picture alone at its cell activates");
        check_picture(kept);
        const std::string saved = saved_state(kept);
        const ObjectRef again = sc.s.objects().add_entity(Vec3{3, 3, 3}, Itemframes::PICTURE, saved);
        fuzz::check(again.is_valid() && saved_state(again) == saved,
                    "a picture's saved state activates into the same");
        again.remove();
    }

    // The section loads: its load-time action restores a missing picture a step later.
    sc.s.env().on_section_loaded(section_of(AT), 0);
    sc.s.step(0.05);
    sc.s.step(0.05);
    if (kept.is_valid()) {
        // Any object at the search cell stands for the picture: the block adds none.
        const std::vector<ObjectRef> pics = pictures_at(sc, search);
        fuzz::check(pics.size() == 1 && pics[0].id() == kept.id(),
                    "a stored picture is not doubled by the load");
    } else {
        check_shown(sc, search, item, place.has_value(), kind);
    }

    // The owner punches the item out: the stored stack drops, nothing is shown.
    fuzz::check(sc.s.actions().punch_node("ann", AT), "the block is punched");
    const std::vector<ItemStack> out = dropped(sc);
    if (item.empty()) {
        fuzz::check(out.empty(), "nothing drops from a block holding no stack");
    } else {
        fuzz::check(out.size() == 1 && out[0] == item, "the stored stack drops out");
    }
    fuzz::check(sc.w.get_meta(AT).get_string("item").empty(), "a punched block holds nothing");
    fuzz::check(pictures_at(sc, search).empty(), "a punched block shows nothing");
    remove_dropped(sc);

    // Put back by hand: one item of it is stored, reads back as taken, and is shown.
    if (!item.empty()) {
        sc.ann.set_wielded_item(item);
        fuzz::check(sc.s.actions().rightclick_node("ann", AT), "the block is right-clicked");
        const ItemStack taken = sc.frames.stored_item(AT);
        ItemStack one = item;
        one.set_count(1);
        fuzz::check(taken == one, "one item of the held stack is stored as it was");
        fuzz::check(sc.ann.get_wielded_item().count() == item.count() - 1,
                    "one item leaves the hand");
        check_shown(sc, search, taken, place.has_value(), kind);
        if (place) {
            // Stored and loaded beside it, the same picture goes again.
            const ObjectRef twin = sc.s.objects().add_entity(
                place->pos, Itemframes::PICTURE, saved_state(pictures_at(sc, search)[0]));
            fuzz::check(!twin.is_valid(), "a picture beside its twin removes itself");
        }
        // Dug by the owner: the item drops, the picture goes.
        sc.ann.set_wielded_item(ItemStack("default:pick_steel"));
        fuzz::check(sc.s.actions().dig("ann", AT), "the owner digs the block");
        const std::vector<ItemStack> left = dropped(sc);
        fuzz::check(std::count(left.begin(), left.end(), one) == 1,
                    "a dug block drops its item");
        fuzz::check(pictures_at(sc, search).empty(), "a dug block shows nothing");
    }

    clear_scene(sc);
    sc.s.step(0.05);  // removals take effect
    return 0;
}
