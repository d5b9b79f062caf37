// The on/off lights and the fixed pieces (candles, oil lamps, chains, chandeliers, the wall
// torch), which give a constant light and cannot be switched.
#include <optional>
#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "mods/default/default.h"
#include "mods/default/sounds.h"
#include "mods/dwellkit_modpack/dwellkit_common/dwellkit.h"
#include "mods/dwellkit_modpack/dwellkit_lighting/dwellkit_lighting.h"

namespace tessera::dwellkit_lighting {

namespace {

using dwellkit_common::FurnitureDef;
using dwellkit_common::NodeboxMakers;

// The brightness of most pieces below is set as a distance from this maximum, from 5 less for the
// plasma ball to the full value for the wall torch. The rope lights take theirs from the level
// words instead.
constexpr int LIGHT_MAX = default_::Default::LIGHT_MAX;
const std::string WROUGHT = "dwellkit_generic_metal_wrought_iron.png";

Tile tinted(std::string name, std::string colour) {
    Tile t(std::move(name));
    t.color = std::move(colour);
    return t;
}

// One size sets both width and height, so the frames in the image have to be square.
Tile animated(std::string name, int size, double seconds) {
    Tile t(std::move(name));
    t.animation_frame_width = t.animation_frame_height = size;
    t.animation_length = seconds;
    return t;
}

Tile flame() {
    return animated("dwellkit_candle_flame.png", 16, 3.0);
}

// An unknown word gives 0, so a misspelt one makes an unlit block and raises no error.
int level_of(const std::string& word) {
    for (const auto& [w, level] : word_to_bright)
        if (w == word) return level;
    return 0;
}

// A floor rope light's strips and ring at heights y1 to y2 (the ceiling one is the same higher up).
NodeBox rope_shape(double y1, double y2) {
    // The strips are 2/16 wide and run from the cell's edge to 1/16 past its centre, so that
    // strips from different sides overlap in the middle and leave no gap at corners and crossings.
    const double a = 1.0 / 16, e = 0.5, r1 = 6.0 / 16, r2 = 4.0 / 16;
    NodeBox b;
    b.type = "connected";
    // Front is towards -z and back towards +z, left is -x and right +x; swapping a pair would draw
    // the strip on the side away from the neighbour.
    b.connected["connect_front"] = {{-a, y1, -e, a, y2, a}};
    b.connected["connect_left"] = {{-e, y1, -a, a, y2, a}};
    b.connected["connect_back"] = {{-a, y1, -a, a, y2, e}};
    b.connected["connect_right"] = {{-a, y1, -a, e, y2, a}};
    // Shown for a piece with no connection at its sides: four bars that overlap at the corners and
    // form a square ring, 12/16 across with an 8/16 opening.
    b.connected["disconnected_sides"] = {{-r1, y1, -r1, -r2, y2, r1},
                                         {r2, y1, -r1, r1, y2, r1},
                                         {-r1, y1, -r1, r1, y2, -r2},
                                         {-r1, y1, r2, r1, y2, r1}};
    return b;
}

}  // namespace

void DwellkitLighting::register_on_off() {
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    // The toggle changes the world and not the held stack, so the handler returns no replacement
    // stack. It captures `this`, so the package must outlive the definitions that hold it.
    const auto click = [this](Pos p, const Node& n, const ObjectRef& c, ItemStack held,
                              const PointedThing& pt) -> std::optional<ItemStack> {
        toggle_light(p, n, c, held, pt);
        return std::nullopt;
    };
    for (const std::string state : {"on", "off"}) {
        const bool on = state == "on";
        // Applies what depends on the state, the same way for each light. It has to come after the
        // groups are assigned, since a later assignment would drop the entry that hides the "_off"
        // kind from the creative inventory. For an unlit plasma ball it sets light 0, adds that
        // group and makes the drop "dwellkit:plasma_ball_on", so a light dug while off comes back
        // as the ordinary item.
        const auto finish = [&](FurnitureDef& d, const std::string& kind, int emission) {
            d.light_source = on ? emission : 0;
            if (!on) d.groups["not_in_creative_inventory"] = 1;
            d.on_rightclick = click;
            d.drop = DropSpec::item("dwellkit:" + kind + "_on");
        };
        FurnitureDef ball;
        ball.description = S("Plasma Ball/light");
        ball.mesh = "dwellkit_plasma_ball.obj";
        // The mesh takes its tiles by position, so the unlit ball puts a blank image in second
        // place to keep the glass third.
        ball.tiles = {tinted("dwellkit_generic_plastic.png", dk.color_black),
                      on ? animated("dwellkit_plasma_ball_streamers.png", 48, 2.0)
                         : Tile("dwellkit_blanktile.png"),
                      Tile("dwellkit_plasma_ball_glass.png")};
        ball.use_texture_alpha = "blend";
        ball.sunlight_propagates = true;
        ball.inventory_image = "dwellkit_plasma_ball_inv.png";
        ball.selection_box =
            NodeboxMakers::fixed_shape({{-0.1875, -0.5, -0.1875, 0.1875, 0, 0.1875}});
        ball.walkable = false;
        ball.groups = {{"cracky", 3}, {"oddly_breakable_by_hand", 3}};
        ball.sounds = default_::node_sound_glass_defaults();
        finish(ball, "plasma_ball", LIGHT_MAX - 5);
        dk.register_("plasma_ball_" + state, ball);

        for (const bool floor : {true, false}) {
            const std::string kind = floor ? "rope_light_on_floor" : "rope_light_on_ceiling";
            FurnitureDef rope;
            // This goes to the registry directly under its full name, while the ball and the wall
            // lamp pass a bare name to dk.register_(). The drawtype and paramtype are therefore
            // written out here.
            rope.name = ":dwellkit:" + kind + "_" + state;
            rope.description =
                floor ? S("Rope lighting (on floor)") : S("Rope lighting (on ceiling)");
            rope.drawtype = "nodebox";
            // Both shapes are 2/16 thick: the floor one lies on the bottom of the cell, from -0.5
            // to -0.375, and the ceiling one against the top, from 0.375 to 0.5.
            rope.node_box =
                floor ? rope_shape(-8.0 / 16, -6.0 / 16) : rope_shape(6.0 / 16, 8.0 / 16);
            // Both states are listed so that a strip stays joined when one of its pieces is
            // switched. Floor and ceiling ropes do not name each other and so do not connect.
            rope.connects_to = {"dwellkit:" + kind + "_on", "dwellkit:" + kind + "_off",
                                "group:mesecon_conductor_craftable"};
            rope.tiles = {Tile(on ? "dwellkit_generic_light_source_white.png"
                                  : "dwellkit_generic_light_source_off.png")};
            rope.inventory_image = "dwellkit_" + kind + ".png";
            rope.paramtype = "light";
            rope.sunlight_propagates = true;
            rope.walkable = false;
            rope.groups = {{"cracky", 3}, {"oddly_breakable_by_hand", 3}};
            rope.sounds = default_::node_sound_stone_defaults();
            // Gives 14, the level of the word "on", for the lit piece; finish() turns it into 0
            // for the other.
            finish(rope, kind, level_of("on"));
            server().registry().register_node(NodeDef(rope));
        }

        FurnitureDef wall;
        wall.description = S("Wall Lamp/light");
        wall.mesh = "dwellkit_wall_lamp.obj";
        wall.tiles = {tinted("dwellkit_generic_metal.png", dk.color_med_grey), dk.lux_wood,
                      Tile(on ? "dwellkit_generic_light_source_yellow.png"
                              : "dwellkit_generic_light_source_off.png"),
                      Tile(WROUGHT)};
        wall.use_texture_alpha = "blend";
        wall.inventory_image = "dwellkit_wall_lamp_inv.png";
        // The box covers the rear half of the cell, z from 0 to 0.5, where the lamp meets its
        // wall.
        wall.selection_box = NodeboxMakers::fixed_shape({{-0.2, -0.5, 0, 0.2, 0.5, 0.5}});
        wall.walkable = false;
        wall.groups = {{"snappy", 3}};
        finish(wall, "wall_lamp", LIGHT_MAX - 3);
        dk.register_("wall_lamp_" + state, wall);
    }
}

void DwellkitLighting::register_fixed_candles() {
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    // Holds only what differs between the candles; the loop below supplies the rest.
    struct Candle {
        std::string name, description, mesh;
        std::vector<Tile> tiles;
        Box selection;
    };
    const Tile sides("dwellkit_candle_sides.png");
    // Shared by the two candlesticks, which use the same mesh and differ only in their metal.
    const Box stick{-0.15625, -0.5, -0.15625, 0.15625, 0.3125, 0.15625};
    // Tiles follow the order of the mesh's materials: the candle's sides, then the flame, then any
    // metal or backing parts.
    const std::vector<Candle> candles = {
        {"candle",
         S("Thick Candle"),
         "dwellkit_candle_thick.obj",
         {sides, flame()},
         {-0.1875, -0.5, -0.1875, 0.1875, 0.375, 0.1875}},
        {"candle_thin",
         S("Thin Candle"),
         "dwellkit_candle_thin.obj",
         {sides, flame()},
         {-0.125, -0.5, -0.125, 0.125, 0.05, 0.125}},
        {"candlestick_wrought_iron",
         S("Candlestick (wrought iron)"),
         "dwellkit_candlestick.obj",
         {sides, flame(), Tile(WROUGHT)},
         stick},
        {"candlestick_brass",
         S("Candlestick (brass)"),
         "dwellkit_candlestick.obj",
         {sides, flame(), Tile("dwellkit_generic_metal_brass.png")},
         stick},
        {"wall_sconce",
         S("Wall sconce"),
         "dwellkit_wall_sconce.obj",
         {sides, flame(), Tile("dwellkit_wall_sconce_back.png"), Tile(WROUGHT)},
         {-0.1875, -0.25, 0.3125, 0.1875, 0.25, 0.5}},
    };
    for (const Candle& c : candles) {
        FurnitureDef d;
        d.description = c.description;
        d.mesh = c.mesh;
        d.tiles = c.tiles;
        d.selection_box = NodeboxMakers::fixed_shape({c.selection});
        // The image name is built from the block name, so "candle_thin" needs
        // "dwellkit_candle_thin_inv.png", and renaming a row changes the file it looks for.
        d.inventory_image = "dwellkit_" + c.name + "_inv.png";
        d.walkable = false;
        d.light_source = LIGHT_MAX - 4;
        d.groups = {{"snappy", 3}};
        dk.register_(c.name, d);
    }
}

void DwellkitLighting::register_fixed() {
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    register_fixed_candles();
    // Used for two separate parts of the mesh, the third and the fifth tile below.
    const Tile red = tinted("dwellkit_generic_metal.png", "#A00000");
    const Box oil_box{-5.0 / 16, -8.0 / 16, -3.0 / 16, 5.0 / 16, 4.0 / 16, 3.0 / 16};
    FurnitureDef oil;
    oil.description = S("Oil lamp/Light (hurricane)");
    oil.mesh = "dwellkit_oil_lamp.obj";
    oil.tiles = {Tile("dwellkit_generic_metal_brass.png"),
                 tinted("dwellkit_generic_metal.png", dk.color_black),
                 red,
                 Tile("dwellkit_oil_lamp_wick.png"),
                 red,
                 Tile("dwellkit_oil_lamp_glass.png")};
    oil.use_texture_alpha = "blend";
    oil.selection_box = NodeboxMakers::fixed_shape({oil_box});
    oil.inventory_image = "dwellkit_oil_lamp_inv.png";
    oil.walkable = false;
    oil.light_source = LIGHT_MAX - 3;
    oil.groups = {{"snappy", 3}};
    oil.sounds = default_::node_sound_glass_defaults();
    dk.register_("oil_lamp", oil);

    // Starts as a full copy, so the light, groups, sounds and selection box of the hurricane lamp
    // carry over, and a change to those above changes this lamp too.
    FurnitureDef table = oil;
    table.description = S("Oil Lamp/Light (tabletop)");
    table.mesh = "dwellkit_oil_lamp_tabletop.obj";
    table.tiles = {Tile("dwellkit_oil_lamp_tabletop.png")};
    table.use_texture_alpha.clear();
    // This lamp is solid, unlike the one it was copied from, so it also needs a box to collide
    // with.
    table.collision_box = table.selection_box;
    table.inventory_image = "dwellkit_oil_lamp_tabletop_inv.png";
    table.walkable = true;
    dk.register_("oil_lamp_tabletop", table);

    // Chains and chandeliers hang free of any orientation.
    for (const std::string metal : {"steel", "brass"}) {
        const std::string chain = "vuviv_irozudedo_chain_" + metal + ".png";
        FurnitureDef c;
        c.name = ":dwellkit:chain_" + metal + "_top";
        c.description = metal == "steel" ? S("Hanging chain (ceiling mount, steel)")
                                         : S("Hanging chain (ceiling mount, brass)");
        c.drawtype = "mesh";
        c.mesh = "dwellkit_chains_top.obj";
        c.tiles = {Tile(chain)};
        // The first box is the mount under the ceiling, the second the chain. They overlap between
        // y 0.35 and 0.4, so there is no gap to point through.
        c.selection_box = NodeboxMakers::fixed_shape(
            {{-0.25, 0.35, -0.25, 0.25, 0.5, 0.25}, {-0.1, -0.5, -0.1, 0.1, 0.4, 0.1}});
        c.inventory_image = "vuviv_irozudedo_chain_" + metal + "_inv.png";
        c.paramtype = "light";
        c.sunlight_propagates = true;
        c.walkable = false;
        // Works together with `walkable = false`: a player has to be able to enter the cell in
        // order to climb the chain.
        c.climbable = true;
        c.groups = {{"cracky", 3}};
        server().registry().register_node(NodeDef(c));

        // Copied once the chain is complete, so the chandelier is also climbable, not solid and in
        // the same group. The chain's box and inventory image do not suit it and are reset below.
        FurnitureDef ch = c;
        ch.name = ":dwellkit:chandelier_" + metal;
        ch.description = metal == "steel" ? S("Chandelier (steel)") : S("Chandelier (brass)");
        ch.mesh = "dwellkit_chandelier.obj";
        ch.tiles = {Tile(chain), Tile("dwellkit_candle_flat.png"), flame()};
        ch.selection_box = NodeBox{};
        ch.inventory_image.clear();
        ch.light_source = LIGHT_MAX - 2;
        ch.sounds = default_::node_sound_stone_defaults();
        server().registry().register_node(NodeDef(ch));
    }

    FurnitureDef torch;
    torch.description = S("Wall Torch");
    torch.mesh = "grainwork_torch.obj";
    torch.tiles = {animated("grainwork_torch_flame.png", 40, 1.0),
                   tinted("dwellkit_generic_metal.png", dk.color_black),
                   tinted("dwellkit_generic_metal.png", dk.color_med_grey),
                   Tile("grainwork_coal.png")};
    // The box keeps to the rear of the cell, z from 0.15 to 0.5, close to the wall that carries
    // the torch.
    torch.selection_box = NodeboxMakers::fixed_shape({{-0.15, -0.45, 0.15, 0.15, 0.35, 0.5}});
    torch.inventory_image = "grainwork_torch_inv.png";
    torch.walkable = false;
    torch.light_source = LIGHT_MAX;
    torch.groups = {{"cracky", 3}};
    dk.register_("torch_wall", torch);
}

}  // namespace tessera::dwellkit_lighting
