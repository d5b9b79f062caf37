/*
 * Shows the item stored in a frame or pedestal as a separate entity, while the metadata string
 * "item" stays the record it is made from. A permitted right-click drops the old item, writes the
 * new one and then calls update_item, which clears the old picture and spawns one from that
 * string. The new entity receives "kind;item name" as its static data, and Picture parses it on
 * activation and writes it back on saving. Removing, dropping and restoring share one search cell,
 * so picture_placement must keep pictures within 0.5 of that cell's centre. After a section loads,
 * a deferred check re-makes pictures that are gone.
 */
#include "mods/dwellkit_modpack/itemframes/itemframes.h"

#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/item_stack.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/env/env.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/objects/scripted_object.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/default/sounds.h"
#include "mods/screwdriver/screwdriver.h"

namespace tessera::itemframes {

namespace {

// Serves as the drawn size and also as the lift above the pedestal top: 0.75 + 0.33 puts the
// picture 1.08 above the block's centre.
constexpr double PICTURE_SIZE = 0.33;
// 0.40625 from the centre, half a sixteenth in front of the frame board, whose front face is at
// 7/16. Below 0.5 it still rounds to the frame's own cell and stays inside the search radius.
constexpr double FRAME_DEPTH = 6.5 / 16;
constexpr double PEDESTAL_TOP = 12.0 / 16;

// The picture: its block kind and the item name it shows, also its saved state.
class Picture : public ScriptedObject {
public:
    explicit Picture(Server& server) : server_(server) {}

    // Both are set together or both stay empty. The texture is an item name, not an image file,
    // because the entity is drawn with the "wielditem" visual.
    std::string nodename, texture;

    void on_activate(const std::string& staticdata, double) override {
        if (!staticdata.empty()) {
            const size_t semi = staticdata.find(';');
            // Both sides of the first semicolon must hold text. In
            // "itemframes:frame;default:torch" it sits at index 16 and splits cleanly; in
            // ";default:torch" it sits at 0, so both fields stay empty.
            if (semi != std::string::npos && semi > 0 && semi + 1 < staticdata.size()) {
                nodename = staticdata.substr(0, semi);
                texture = staticdata.substr(semi + 1);
            }
        }
        if (auto props = object().get_properties(); props && (!texture.empty() || spins())) {
            if (!texture.empty()) props->textures = {texture};
            if (!texture.empty()) props->wield_item = texture;
            if (spins()) props->automatic_rotate = 1;
            object().set_properties(*props);
        }
        // Comes last because it may remove this very object. A spawner can then get an invalid
        // reference back, which update_item checks for before turning the picture.
        if (!nodename.empty() && !texture.empty()) remove_if_twin();
    }

    std::string get_staticdata(StaticReason) override {
        return !nodename.empty() && !texture.empty() ? nodename + ";" + texture : "";
    }

private:
    bool spins() const { return nodename == Itemframes::PEDESTAL; }

    // A picture that finds another of the same block kind and item at its cell goes.
    void remove_if_twin() {
        const std::optional<Vec3> at = object().get_pos();
        if (!at) return;
        const Pos cell = at->round();
        for (const ObjectRef& other : server_.objects().objects_inside_radius(Vec3(cell), 0.5)) {
            // The search can return this picture too, and without the id test it would count as
            // its own twin.
            if (other.id() == object().id()) continue;
            // The cast gives null for objects of other classes, such as dropped items, so they are
            // passed over.
            const auto* twin = dynamic_cast<const Picture*>(other.entity());
            if (!twin || twin->nodename != nodename || twin->texture != texture) continue;
            server_.log().action("[itemframes] Removing extra " + texture + " found in " +
                                 nodename + " at " + pos_to_string(cell));
            // The picture being activated goes and the one already standing stays. Returning at
            // once keeps the loop from touching the object after its removal.
            object().remove();
            return;
        }
    }

    Server& server_;
};

bool is_display_kind(const std::string& name) {
    return name == Itemframes::FRAME || name == Itemframes::PEDESTAL;
}

}  // namespace

std::optional<Itemframes::Placement> Itemframes::picture_placement(Pos pos, const Node& node) {
    const Vec3 centre(pos);
    if (node.name == PEDESTAL) return Placement{centre + Vec3{0, PEDESTAL_TOP + PICTURE_SIZE, 0}, {}};
    // Also keeps the index into the four-entry table below in range. Pedestals have returned
    // already, so their param2 does not matter.
    if (node.param2 > 3) return std::nullopt;
    // The back face by facing: +z, +x, -z, -x.
    const Vec3 back[4] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}};
    // Facing 1 gives an offset of 0.40625 along +x and a yaw of 2π - π/2 = 1.5π; facing 0 gives a
    // full turn, 2π.
    return Placement{centre + back[node.param2] * FRAME_DEPTH,
                     2 * std::numbers::pi - node.param2 * std::numbers::pi / 2};
}

Pos Itemframes::search_cell(Pos pos, const Node& node) {
    return node.name == PEDESTAL ? pos.above() : pos;
}

ItemStack Itemframes::stored_item(Pos pos) {
    const NodeMeta* meta = server().world().find_meta(pos);
    if (!meta) return {};
    return ItemStack::from_string(meta->get_string("item"));
}

void Itemframes::remove_item(Pos pos, const Node& node) {
    for (const ObjectRef& obj :
         server().objects().objects_inside_radius(Vec3(search_cell(pos, node)), 0.5))
        if (obj.get_entity_name() == PICTURE) obj.remove();
}

void Itemframes::update_item(Pos pos, const Node& node) {
    // Must come before the spawn, or a new picture of the same item would find the old one and
    // remove itself. Standing before the early returns, it also clears the picture when nothing
    // can be shown.
    remove_item(pos, node);
    const ItemStack item = stored_item(pos);
    if (item.empty()) return;
    const std::optional<Placement> at = picture_placement(pos, node);
    if (!at) return;
    // Only the item's name is passed on; count, wear and the stack's own metadata stay in the
    // block.
    const ObjectRef picture =
        server().objects().add_entity(at->pos, PICTURE, node.name + ";" + item.name());
    if (picture.is_valid() && at->yaw) picture.set_yaw(*at->yaw);
}

void Itemframes::drop_item(Pos pos, const Node& node) {
    const NodeMeta* meta = server().world().find_meta(pos);
    if (meta && !meta->get_string("item").empty()) {
        const ItemStack item = stored_item(pos);
        // A string that does not parse gives an empty stack: nothing is spawned, but the string is
        // still cleared below.
        if (!item.empty()) server().objects().spawn_item(Vec3(search_cell(pos, node)), item);
        // Clearing the string keeps a second punch, or the later on_destruct, from dropping the
        // same item again.
        server().world().get_meta(pos).set_string("item", "");
    }
    // Outside the condition, so a stray picture goes even when no item is stored.
    remove_item(pos, node);
}

bool Itemframes::allowed(Pos pos, const ObjectRef& player) {
    if (!player.is_player()) return false;
    const std::string name = player.get_player_name();
    const NodeMeta* meta = server().world().find_meta(pos);
    const std::string owner = meta ? meta->get_string("owner") : "";
    // An empty owner matches nobody, which leaves such a block to holders of the privilege.
    return (!owner.empty() && name == owner) ||
           server().players().has_priv(name, "protection_bypass");
}

std::string Itemframes::owner_text(Pos pos, const std::string& kind) {
    const NodeMeta* meta = server().world().find_meta(pos);
    const std::string owner = meta ? meta->get_string("owner") : "";
    return kind == PEDESTAL ? S("Pedestal (owned by @1)", {owner})
                            : S("Item frame (owned by @1)", {owner});
}

void Itemframes::register_picture() {
    EntityDef def;
    def.name = PICTURE;
    ObjectProperties& p = def.initial_properties;
    p.hp_max = 1;
    p.visual = "wielditem";
    p.visual_size = {PICTURE_SIZE, PICTURE_SIZE, PICTURE_SIZE};
    p.textures = {"air"};
    p.collisionbox = {0, 0, 0, 0, 0, 0};
    p.physical = false;
    Server& s = server();
    // The lambda holds the server by reference, so the server must outlive the registered
    // definition.
    def.make = [&s] { return std::make_shared<Picture>(s); };
    s.registry().register_entity(std::move(def));
}

// The caller fills in looks, groups and sounds; the name, description and shared callbacks are set
// here for both kinds.
void Itemframes::register_kind(const std::string& name, NodeDef def) {
    Server& s = server();
    def.name = name;
    def.description = S(name == FRAME ? "Item frame" : "Pedestal");
    def.paramtype = "light";
    def.on_rotate = &screwdriver::Screwdriver::disallow;
    def.after_place_node = [this, &s, name](Pos pos, const ObjectRef& placer, ItemStack&,
                                            const PointedThing&) {
        NodeMeta& meta = s.world().get_meta(pos);
        meta.set_string("owner", placer.get_player_name());
        meta.set_string("infotext", owner_text(pos, name));
        return false;
    };
    def.on_rightclick = [this, &s](Pos pos, const Node& node, const ObjectRef& clicker,
                                   ItemStack held, const PointedThing&) -> std::optional<ItemStack> {
        if (!clicker.is_valid() || !allowed(pos, clicker)) return held;
        // The old item must leave before the new one is written, because drop_item empties the
        // same "item" string.
        drop_item(pos, node);
        // Takes one item out of the local stack, so 5 torches leave 4 to hand back. An empty hand
        // gives an empty stack, and the click then just empties the block.
        const ItemStack taken = held.take_item(1);
        NodeMeta& meta = s.world().get_meta(pos);
        meta.set_string("item", taken.empty() ? "" : taken.to_string());
        std::string text = owner_text(pos, node.name);
        if (!taken.empty()) {
            // The item's own description, else its kind's, else its name.
            std::string description = taken.meta().get_string("description");
            if (description.empty()) {
                const ItemDef* idef = s.registry().find_item(s.registry().resolve(taken.name()));
                description = idef && !idef->description.empty() ? idef->description : taken.name();
            }
            text += "\n" + description;
        }
        meta.set_string("infotext", text);
        // Reads the item back from the metadata, so it has to follow the write above.
        update_item(pos, node);
        return held;
    };
    def.on_punch = [this, &s](Pos pos, const Node& node, const ObjectRef& puncher,
                              const PointedThing&) {
        if (!allowed(pos, puncher)) return;
        drop_item(pos, node);
        s.world().get_meta(pos).set_string("infotext", owner_text(pos, node.name));
    };
    def.can_dig = [this](Pos pos, const ObjectRef& player) {
        return player.is_valid() && allowed(pos, player);
    };
    def.on_destruct = [this, &s](Pos pos) {
        const NodeMeta* meta = s.world().find_meta(pos);
        // The node is still in place at this point, and its name is needed to choose the cell the
        // item drops in.
        if (meta && !meta->get_string("item").empty()) drop_item(pos, s.world().get_node(pos));
    };
    s.registry().register_node(std::move(def));
}

void Itemframes::restore_picture(Pos pos) {
    Server& s = server();
    // Read afresh because this runs a step after the load action, and the block may have changed
    // since.
    const Node node = s.world().get_node(pos);
    if (!is_display_kind(node.name)) return;
    const NodeMeta* meta = s.world().find_meta(pos);
    if (!meta || meta->get_string("item").empty()) return;
    // Pictures stored with the section are found here and left alone; any other object in the cell
    // also holds the restore back.
    if (!s.objects().objects_inside_radius(Vec3(search_cell(pos, node)), 0.5).empty()) return;
    // Keeps a string that does not parse from logging a replacement that update_item would not
    // make.
    if (stored_item(pos).empty()) return;
    s.log().action("[itemframes] Replacing missing " + meta->get_string("item") + " in " +
                   node.name + " at " + pos_to_string(pos));
    update_item(pos, node);
}

void Itemframes::register_maintenance() {
    LoadAction lbm;
    lbm.name = MAINTAIN;
    lbm.label = "bring back the pictures of item frames and pedestals";
    lbm.nodenames = {FRAME, PEDESTAL};
    lbm.run_at_every_load = true;
    lbm.action = [this](Pos pos, const Node&, double) {
        // Waits for the next step so that objects saved with the section can be present before the
        // cell is searched.
        server().env().after(0, [this, pos] { restore_picture(pos); });
    };
    server().env().register_lbm(std::move(lbm));
}

void Itemframes::load() {
    register_picture();
    {
        NodeDef d;
        d.drawtype = "nodebox";
        d.node_box.type = "fixed";
        // A board one sixteenth thick on the +z side, matching the back face that
        // picture_placement uses for facing 0.
        d.node_box.fixed = {{-0.5, -0.5, 7.0 / 16, 0.5, 0.5, 0.5}};
        d.selection_box = d.node_box;
        d.tiles = {Tile("itemframes_frame.png")};
        d.inventory_image = d.wield_image = "itemframes_frame.png";
        d.sunlight_propagates = true;
        // Makes param2 hold the facing that picture_placement reads.
        d.paramtype2 = "facedir";
        d.groups = {{"choppy", 2}, {"dig_immediate", 2}};
        d.sounds = default_::node_sound_wood_defaults();
        register_kind(FRAME, std::move(d));
    }
    {
        NodeDef d;
        d.drawtype = "nodebox";
        d.node_box.type = "fixed";
        // Four boxes stacked from the floor: base, step, column and a top plate ending at 4/16.
        d.node_box.fixed = {{-7.0 / 16, -0.5, -7.0 / 16, 7.0 / 16, -7.0 / 16, 7.0 / 16},
                            {-6.0 / 16, -7.0 / 16, -6.0 / 16, 6.0 / 16, -6.0 / 16, 6.0 / 16},
                            {-0.25, -6.0 / 16, -0.25, 0.25, 3.0 / 16, 0.25},
                            {-0.375, 3.0 / 16, -0.375, 0.375, 4.0 / 16, 0.375}};
        d.selection_box = d.node_box;
        d.tiles = {Tile("itemframes_pedestal.png")};
        d.groups = {{"cracky", 3}};
        d.sounds = default_::node_sound_stone_defaults();
        register_kind(PEDESTAL, std::move(d));
    }
    register_maintenance();
    Crafting& c = server().crafting();
    const std::string st = "group:stick", stone = "default:stone";
    c.register_shaped(FRAME, {{st, st, st}, {st, "default:paper", "default:stick"}, {st, st, st}});
    c.register_shaped(PEDESTAL, {{stone, stone, stone}, {"", stone, ""}, {stone, stone, stone}});
}

}  // namespace tessera::itemframes
