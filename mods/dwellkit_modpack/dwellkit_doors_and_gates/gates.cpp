// The swinging gates, their flip, and the two-cell sliding paper door.
#include <array>
#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/media/sound.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/default/sounds.h"
#include "mods/dwellkit_modpack/dwellkit_common/dwellkit.h"
#include "mods/dwellkit_modpack/dwellkit_doors_and_gates/dwellkit_doors_and_gates.h"
#include "mods/screwdriver/screwdriver.h"

namespace tessera::dwellkit_doors_and_gates {

namespace {

// Selects the texture scheme in closed_faces().
enum class Faces { Plain, Barbed, Picket };

// `kind` becomes part of the node and texture names, and `boxes` describe the closed gate; the
// open shape is derived from them.
struct GateRow {
    const char* kind;
    const char* description;
    std::vector<Box> boxes;
    Faces faces;
};

constexpr double S16 = 1.0 / 16;

// Two bars across the full width, one at the top and one at the bottom. They are 1/16 high and
// centred on z = 14/32 = 7/16, the plane in which the callers put their flat sheet.
std::vector<Box> rails() {
    return {{-0.5, 7 * S16, 13.0 / 32, 0.5, 0.5, 15.0 / 32},
            {-0.5, -0.5, 13.0 / 32, 0.5, -7 * S16, 15.0 / 32}};
}

std::vector<Box> barbed_wire() {
    std::vector<Box> b = {{-0.5, -0.5, 6 * S16, -6 * S16, 0.5, 0.5},
                          {6 * S16, -0.5, 6 * S16, 0.5, 0.5, 0.5}};
    for (const Box& r : rails()) b.push_back(r);
    // Equal z bounds make this a sheet without thickness, stretched between the inner edges of the
    // two posts at -6/16 and 6/16.
    b.push_back({-6 * S16, -0.5, 7 * S16, 6 * S16, 0.5, 7 * S16});
    return b;
}

std::vector<Box> chainlink() {
    // The left post is 1/16 wide and the right one 2/16.
    std::vector<Box> b = {{-0.5, -0.5, 6 * S16, -7 * S16, 0.5, 0.5},
                          {6 * S16, -0.5, 6 * S16, 0.5, 0.5, 0.5}};
    for (const Box& r : rails()) b.push_back(r);
    b.push_back({-0.5, -0.5, 7 * S16, 0.5, 0.5, 7 * S16});
    b.push_back({-0.5, -3 * S16, 6 * S16, -6 * S16, 3 * S16, 0.5});
    return b;
}

const std::vector<GateRow>& gate_list() {
    // A flat sheet 0.002 inside the cell's back face at 0.5, so it does not coincide with the face
    // of a block behind it.
    const Box panel{-0.5, -0.5, 0.498, 0.5, 0.5, 0.498};
    const Box half{-0.5, -0.5, 6 * S16, 0.5, 0.5, 0.5};
    static const std::vector<GateRow> rows = {
        {"picket", "Unpainted Picket Fence Gate", {panel}, Faces::Picket},
        {"picket_white", "White Picket Fence Gate", {panel}, Faces::Picket},
        {"barbed_wire", "Barbed Wire Fence Gate", barbed_wire(), Faces::Barbed},
        {"chainlink", "Chainlink Fence Gate", chainlink(), Faces::Plain},
        {"half_door", "\"Half\" Door", {half}, Faces::Plain},
        {"half_door_white", "\"Half\" Door (white)", {half}, Faces::Plain},
    };
    return rows;
}

// The gate swung back against the cell's right-hand side: x and z exchanged.
Box swap_xz(const Box& b) {
    // A box holds x, y, z of its low corner, then of its high corner. Exchanging within each
    // corner keeps low below high: {-0.5, -0.5, 0.498, 0.5, 0.5, 0.498} becomes {0.498, -0.5,
    // -0.5, 0.498, 0.5, 0.5}.
    return {b[2], b[1], b[0], b[5], b[4], b[3]};
}

NodeBox fixed(std::vector<Box> boxes) {
    NodeBox n;
    n.type = "fixed";
    n.fixed = std::move(boxes);
    return n;
}

// Faces in the order top, bottom, +x, -x, +z (back), -z (front).
std::vector<Tile> closed_faces(const GateRow& row) {
    // The kind word picks the files: chainlink reads dwellkit_gate_chainlink_tb.png, _lr.png and
    // _fb.png. Where front and back share a picture, ^[transformFX mirrors it for the front, so
    // both sides show the same gate.
    const std::string k = std::string("dwellkit_gate_") + row.kind;
    auto t = [](const std::string& n) { return Tile(n.c_str()); };
    switch (row.faces) {
        case Faces::Picket: {
            const Tile blank("dwellkit_blanktile.png");
            return {blank, blank, blank, blank, t(k + "_back.png"), t(k + "_front.png")};
        }
        case Faces::Barbed: {
            const Tile e("dwellkit_gate_barbed_wire_edges.png");
            return {e, e, e, e, t(k + "_fb.png"), t(k + "_fb.png^[transformFX")};
        }
        case Faces::Plain:
            break;
    }
    return {t(k + "_tb.png"),  t(k + "_tb.png"), t(k + "_lr.png"),
            t(k + "_lr.png"),  t(k + "_fb.png"), t(k + "_fb.png^[transformFX")};
}

}  // namespace

// register_doors() must precede register_conversion(), because it fills the list of names that the
// conversion uses.
void DwellkitDoorsAndGates::load() {
    register_doors();
    register_gates();
    register_paper_door();
    register_recipes();
    register_aliases();
    register_conversion();
}

// Changes three cells at most. Neighbours are set directly and not flipped in turn, so in a stack
// of four a click on the lowest gate moves that one and the next above it.
void DwellkitDoorsAndGates::flip_gate(Pos pos, const Node& node, const ObjectRef&,
                                      const std::string& gate, const std::string& oc) {
    Server& s = server();
    World& w = s.world();
    const uint8_t facing = node.param2;
    const std::string open = "dwellkit:gate_" + gate + "_open";
    const std::string closed = "dwellkit:gate_" + gate + "_closed";
    // A kind word without gate kinds changes nothing.
    if (!s.registry().find_node(open) || !s.registry().find_node(closed)) return;
    // Any `oc` other than "closed" closes the gate.
    const std::string result = oc == "closed" ? open : closed;
    w.set_node(pos, Node{result, 0, facing});

    SoundParams sp;
    sp.pos = Vec3(pos);
    sp.gain = 2;
    sp.max_hear_distance = 5;
    s.sounds().play(SimpleSound{"dwellkit_gate_open_close"}, sp, true);

    for (const Pos next : {pos.above(), pos.below()}) {
        const std::string here = w.get_node(next).name;
        // A neighbour already in the new state is written again too, so that it takes this gate's
        // facing. The full names are compared, so a white picket gate does not move with an
        // unpainted one.
        if (here == open || here == closed) w.set_node(next, Node{result, 0, facing});
    }
}

void DwellkitDoorsAndGates::register_gates() {
    Registry& reg = server().registry();
    for (const GateRow& row : gate_list()) {
        const std::string kind = row.kind;
        NodeDef closed;
        // Named in the family's namespace, whichever package registers it.
        const std::string closed_name = "dwellkit:gate_" + kind + "_closed";
        closed.name = ":" + closed_name;
        closed.description = S(row.description);
        closed.drawtype = "nodebox";
        closed.paramtype = "light";
        closed.paramtype2 = "facedir";
        closed.groups = {{"snappy", 3}};
        closed.sounds = default_::node_sound_wood_defaults();
        closed.tiles = closed_faces(row);
        closed.node_box = fixed(row.boxes);
        // One slab for all kinds, whatever their boxes, so even the flat picket sheet is easy to
        // point at.
        closed.selection_box = fixed({{-0.5, -0.5, 0.4, 0.5, 0.5, 0.5}});

        // Starts as a copy, so whatever both states share must be set on `closed` before this
        // line.
        NodeDef open = closed;
        open.name = ":dwellkit:gate_" + kind + "_open";
        open.groups["not_in_creative_inventory"] = 1;
        std::vector<Box> swung;
        for (const Box& b : row.boxes) swung.push_back(swap_xz(b));
        open.node_box = fixed(swung);
        open.selection_box = fixed({swap_xz(closed.selection_box.fixed[0])});
        const std::vector<Tile>& t = closed.tiles;
        // Follows the exchange of x and z: the sides at +x and -x take the closed gate's back and
        // front, and the back and front take its sides. An open picket gate thus shows its back
        // picture at +x.
        open.tiles = {t[0], t[1], t[4], t[5], t[2], t[3]};
        // Digging an open gate gives the closed one, the form offered in the creative inventory.
        open.drop = DropSpec::item(closed_name);

        // Works through pointers so that the handlers land in the two definitions before they are
        // moved away below. `kind` and `oc` are captured by value because the handlers outlive
        // this loop.
        for (auto [def, state] : {std::pair{&closed, "closed"}, std::pair{&open, "open"}}) {
            def->on_rightclick = [this, kind, oc = std::string(state)](
                                     Pos pos, const Node& node, const ObjectRef& clicker,
                                     ItemStack stack, const PointedThing&) {
                flip_gate(pos, node, clicker, kind, oc);
                return std::optional<ItemStack>(std::move(stack));
            };
        }
        // `t` refers to closed.tiles, so this move has to come after its last use.
        reg.register_node(std::move(closed));
        reg.register_node(std::move(open));
    }
}

// Registers the two states of the paper door, each with a right-click handler that names the
// other.
void DwellkitDoorsAndGates::register_paper_door() {
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    const bool rotation_tool = game().has_package("screwdriver");
    struct Piece {
        const char* state;
        const char* other;
        // The open door can be pointed at over two cells, x from -1.5 to 0.5, but blocks only -1.5
        // to -0.5, so its own cell can be walked through.
        Box selection, collision;
    };
    const Piece pieces[] = {
        {"closed", "open", {-0.5, -0.5, 0, 0.5, 1.5, 0.0625}, {-0.5, -0.5, -0.0625, 0.5, 1.5, 0}},
        {"open", "closed", {-1.5, -0.5, -0.0625, 0.5, 1.5, 0}, {-1.5, -0.5, -0.0625, -0.5, 1.5, 0}},
    };
    for (const Piece& p : pieces) {
        const std::string state = p.state;
        dwellkit_common::FurnitureDef def;
        if (state == "closed") {
            def.description = S("Japanese-style door");
            def.inventory_image = "dwellkit_door_japanese_inv.png";
        } else {
            def.groups["not_in_creative_inventory"] = 1;
            def.drop = DropSpec::item("dwellkit:door_japanese_closed");
            // Set for the open state alone, and only when the package that supplies the handler is
            // present.
            if (rotation_tool) def.on_rotate = &screwdriver::Screwdriver::disallow;
        }
        def.drawtype = "mesh";
        def.mesh = "dwellkit_door_japanese_" + state + ".obj";
        def.paramtype2 = "facedir";
        def.tiles = {dk.lux_wood, Tile("dwellkit_japanese_paper.png")};
        def.groups["snappy"] = 3;
        def.sounds = default_::node_sound_wood_defaults();
        def.selection_box = fixed({p.selection});
        def.collision_box = fixed({p.collision});
        // The door reaches up to y = 1.5, so the cell above it is claimed as well.
        def.expand = dwellkit_common::Expand{.top = "placeholder"};
        const std::string other = std::string("dwellkit:door_japanese_") + p.other;
        def.on_rightclick = [this, other](Pos pos, const Node& node, const ObjectRef&,
                                          ItemStack stack, const PointedThing&) {
            // Passes on both parameters, so the door keeps its light and its facing and only its
            // kind changes.
            server().world().swap_node(pos, Node{other, node.param1, node.param2});
            return std::optional<ItemStack>(std::move(stack));
        };
        dk.register_("door_japanese_" + state, def);
    }
}

}  // namespace tessera::dwellkit_doors_and_gates
