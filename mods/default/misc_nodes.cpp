/*
 * Builds the definitions of ladders, fences, glass, brick, lamps and cloud and gets them
 * registered. Kinds that differ in a few values are table rows run through one loop; the others
 * get a block of their own. Most definitions go straight to the server's registry, but fences are
 * described by a FenceDef and handed to the registering calls of Default. load_misc_nodes runs the
 * three groups, while make_ladder can also be called from elsewhere to give another ladder the
 * same behaviour.
 */
#include "engine/content/registry.h"
#include "engine/server/server.h"
#include "mods/default/default.h"
#include "mods/default/loaders.h"

namespace tessera::default_ {

// Overwrites just the shared fields of `def` and registers nothing, so the caller can set its own
// fields before or after the call.
void make_ladder(NodeDef& def, const std::string& image) {
    def.drawtype = "signlike";
    def.tiles = {image};
    def.inventory_image = def.wield_image = image;
    def.paramtype = "light";
    def.sunlight_propagates = true;
    def.paramtype2 = "wallmounted";
    // A climber has to be able to enter the cell, so the ladder does not collide.
    def.walkable = false;
    def.climbable = true;
    def.is_ground_content = false;
    // The pointing box follows the wall stored in param2, as the drawn image does; a fixed box
    // would not turn with it.
    def.selection_box.type = "wallmounted";
}

namespace {

void register_ladders(Default& d) {
    struct Row {
        const char* name;
        const char* description;
        const char* image;
        Groups groups;
        NodeSounds sounds;
        // Tells the engine to convert wall directions stored in the old map format; set for the
        // wooden ladder alone.
        bool legacy_wallmounted;
    };
    // name                   description       image (block, inventory, held)
    const Row rows[] = {
        {"default:ladder_wood",
         "Wooden Ladder",
         "default_ladder_wood.png",
         {{"choppy", 2}, {"oddly_breakable_by_hand", 3}, {"flammable", 2}},
         node_sound_wood_defaults(),
         true},
        {"default:ladder_steel",
         "Steel Ladder",
         "default_ladder_steel.png",
         {{"cracky", 2}},
         node_sound_metal_defaults(),
         false},
    };
    for (const Row& r : rows) {
        NodeDef def;
        def.name = r.name;
        def.description = d.get_translator(r.description);
        make_ladder(def, r.image);
        def.groups = r.groups;
        def.sounds = r.sounds;
        def.legacy_wallmounted = r.legacy_wallmounted;
        d.server().registry().register_node(std::move(def));
    }
}

void register_fences(Default& d) {
    struct Row {
        // Picks both the inventory overlay and the registering call, so a wrong value gives the
        // wrong picture and the wrong kind of fence.
        bool rail;
        const char* name;
        const char* description;
        const char* texture;
        const char* material;
        const char* planks;  // the material's image, framed by the overlay for the inventory
        int choppy;
        int flammable;
    };
    // clang-format off
    // rail, name, description, texture, material, planks, choppy, flammable
    const Row rows[] = {
        {false, "default:fence_wood", "Apple Wood Fence", "default_fence_wood.png", "default:wood", "default_wood.png", 2, 2},
        {false, "default:fence_acacia_wood", "Acacia Wood Fence", "default_fence_acacia_wood.png", "default:acacia_wood", "default_acacia_wood.png", 2, 2},
        {false, "default:fence_junglewood", "Jungle Wood Fence", "default_fence_junglewood.png", "default:junglewood", "default_junglewood.png", 2, 2},
        {false, "default:fence_pine_wood", "Pine Wood Fence", "default_fence_pine_wood.png", "default:pine_wood", "default_pine_wood.png", 3, 3},
        {false, "default:fence_aspen_wood", "Aspen Wood Fence", "default_fence_aspen_wood.png", "default:aspen_wood", "default_aspen_wood.png", 3, 3},
        {true, "default:fence_rail_wood", "Apple Wood Fence Rail", "default_fence_rail_wood.png", "default:wood", "default_wood.png", 2, 2},
        {true, "default:fence_rail_acacia_wood", "Acacia Wood Fence Rail", "default_fence_rail_acacia_wood.png", "default:acacia_wood", "default_acacia_wood.png", 2, 2},
        {true, "default:fence_rail_junglewood", "Jungle Wood Fence Rail", "default_fence_rail_junglewood.png", "default:junglewood", "default_junglewood.png", 2, 2},
        {true, "default:fence_rail_pine_wood", "Pine Wood Fence Rail", "default_fence_rail_pine_wood.png", "default:pine_wood", "default_pine_wood.png", 3, 3},
        // The aspen rail burns less readily than the aspen fence.
        {true, "default:fence_rail_aspen_wood", "Aspen Wood Fence Rail", "default_fence_rail_aspen_wood.png", "default:aspen_wood", "default_aspen_wood.png", 3, 2},
    };
    // clang-format on
    for (const Row& r : rows) {
        const std::string overlay =
            r.rail ? "default_fence_rail_overlay.png" : "default_fence_overlay.png";
        // No name is set here: it goes to the registering call as a separate argument.
        FenceDef def;
        def.description = d.get_translator(r.description);
        def.texture = r.texture;
        def.material = r.material;
        // Layers apply from left to right: overlay, planks, overlay again, and last the makealpha
        // step, which turns pixels of the colour 255,126,126 transparent. That step has to stay at
        // the end to act on the whole stack. The apple wood fence thus gets
        // default_fence_overlay.png^default_wood.png^default_fence_overlay.png^[makealpha:255,126,126.
        def.inventory_image = def.wield_image =
            overlay + "^" + r.planks + "^" + overlay + "^[makealpha:255,126,126";
        def.groups = {
            {"choppy", r.choppy}, {"oddly_breakable_by_hand", 2}, {"flammable", r.flammable}};
        def.sounds = node_sound_wood_defaults();
        (r.rail ? d.register_fence_rail : d.register_fence)(r.name, def);
    }
}

void register_glass_brick_lamps_cloud(Default& d) {
    Registry& reg = d.server().registry();
    // Starts each definition in this function with is_ground_content off, so cave generation does
    // not cut through these blocks.
    auto base = [&d](const char* name, const char* description) {
        NodeDef def;
        def.name = name;
        def.description = d.get_translator(description);
        def.is_ground_content = false;
        return def;
    };

    struct Glass {
        const char* name;
        const char* description;
        const char* image;
        const char* detail;
        Groups groups;
    };
    const Glass glasses[] = {
        {"default:glass",
         "Glass",
         "default_glass.png",
         "default_glass_detail.png",
         {{"cracky", 3}, {"oddly_breakable_by_hand", 3}}},
        {"default:obsidian_glass",
         "Obsidian Glass",
         "default_obsidian_glass.png",
         "default_obsidian_glass_detail.png",
         {{"cracky", 3}}},
    };
    for (const Glass& g : glasses) {
        NodeDef def = base(g.name, g.description);
        def.drawtype = "glasslike_framed_optional";
        // The first image is the frame and the second the detail of the pane when the client draws
        // framed glass; with plain glass the first is used alone.
        def.tiles = {g.image, g.detail};
        def.paramtype = "light";
        // In this mode param2 holds a liquid level inside the glass; a node placed with 0 looks
        // empty.
        def.paramtype2 = "glasslikeliquidlevel";
        def.sunlight_propagates = true;
        def.groups = g.groups;
        def.sounds = node_sound_glass_defaults();
        reg.register_node(std::move(def));
    }

    {
        NodeDef def = base("default:brick", "Brick Block");
        const Tile plain = "default_brick.png";
        // The mirrored top lets the rotation tool show which way the block is turned.
        def.tiles = {"default_brick.png^[transformFX", plain, plain, plain, plain, plain};
        def.paramtype2 = "facedir";
        // Pins param2 at placement, so a new brick faces the same way wherever the player stands;
        // turning it is left to a later rotation.
        def.place_param2 = 0;
        def.groups = {{"cracky", 3}};
        def.sounds = node_sound_stone_defaults();
        reg.register_node(std::move(def));
    }
    {
        NodeDef def = base("default:meselamp", "Mese Lamp");
        def.drawtype = "glasslike";
        def.tiles = {"default_meselamp.png"};
        def.paramtype = "light";
        def.sunlight_propagates = true;
        def.light_source = Default::LIGHT_MAX;
        def.groups = {{"cracky", 3}, {"oddly_breakable_by_hand", 3}};
        def.sounds = node_sound_glass_defaults();
        reg.register_node(std::move(def));
    }
    {
        NodeDef def = base("default:mese_post_light", "Mese Post Light");
        constexpr double P = 1.0 / 16;
        def.drawtype = "nodebox";
        def.node_box.type = "fixed";
        // The corners work out to -0.125, -0.5, -0.125 and 0.125, 0.5, 0.125: a post a quarter of
        // a cell wide that runs the full height of its cell.
        def.node_box.fixed = {{-2 * P, -8 * P, -2 * P, 2 * P, 8 * P, 2 * P}};
        // top, bottom, right, left, back, front
        def.tiles = {
            "default_mese_post_light_top.png",       "default_mese_post_light_top.png",
            "default_mese_post_light_side_dark.png", "default_mese_post_light_side_dark.png",
            "default_mese_post_light_side.png",      "default_mese_post_light_side.png"};
        // Without this the hand would show the box model instead of a flat image.
        def.wield_image = "default_mese_post_light_side.png";
        def.paramtype = "light";
        def.sunlight_propagates = true;
        def.light_source = Default::LIGHT_MAX;
        def.groups = {{"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 2}};
        def.sounds = node_sound_wood_defaults();
        reg.register_node(std::move(def));
    }
    {
        // No dig group: neither hand nor tool can dig it.
        NodeDef def = base("default:cloud", "Cloud");
        def.tiles = {"default_cloud.png"};
        def.groups = {{"not_in_creative_inventory", 1}};
        def.sounds = node_sound_defaults();
        reg.register_node(std::move(def));
    }
}

}  // namespace

// The three calls pass nothing to one another, but the fence calls of Default must be usable by
// the time the second one runs.
void load_misc_nodes(Default& d) {
    register_ladders(d);
    register_fences(d);
    register_glass_brick_lamps_cloud(d);
}

}  // namespace tessera::default_
