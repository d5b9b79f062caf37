// The computers, consoles and printers: decorative kinds, three of which switch between two
// looks on a right-click.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/ui/chat.h"
#include "engine/world/world.h"
#include "mods/default/sounds.h"
#include "mods/dwellkit_modpack/computer/computer.h"
#include "mods/palettor/palettor.h"

namespace tessera::computer {

namespace {

// Wraps boxes given in cell coordinates, -0.5 to 0.5 across one cell, in a shape of type "fixed".
NodeBox fixed(std::vector<Box> boxes) {
    NodeBox b;
    b.type = "fixed";
    b.fixed = std::move(boxes);
    return b;
}

// Builds the six tiles from one stem. The suffix order follows the tile order top, bottom, +x, -x,
// +z, -z, so the front texture lands on -z as index 5; register_ counts on these positions.
std::vector<Tile> faces(const std::string& stem) {
    std::vector<Tile> out;
    for (const char* f : {"t", "bt", "l", "r", "b", "f"}) out.emplace_back(stem + "_" + f + ".png");
    return out;
}

}  // namespace

// Divides by the pixel width and shifts by half a cell, so pixel 0 becomes -0.5 and pixel 32 of 32
// becomes 0.5. The box {0, 0, 11, 32, 6, 21} at 32 pixels runs from (-0.5, -0.5, -0.15625) to
// (0.5, -0.3125, 0.5).
NodeBox Computer::pixelnodebox(int pixels, const std::vector<PixelBox>& boxes) {
    std::vector<Box> out;
    // A double on purpose: the pixel counts are integers, and dividing them by an integer would
    // cut off the fraction.
    const double p = pixels;
    for (const PixelBox& b : boxes) {
        out.push_back({b.x / p - 0.5, b.y / p - 0.5, b.z / p - 0.5, (b.x + b.w) / p - 0.5,
                       (b.y + b.h) / p - 0.5, (b.z + b.l) / p - 0.5});
    }
    return fixed(std::move(out));
}

// Registers one console from its description. What the consoles share is set here, and the
// textures are derived from the name, so a row of register_consoles needs no texture list; the
// files must follow the naming pattern.
void Computer::register_(const std::string& name, const DeviceDef& device) {
    NodeDef def;
    def.name = name;
    def.description = device.description;
    def.inventory_image = device.inventory_image;
    def.drawtype = "nodebox";
    def.node_box = device.node_box;
    def.paramtype = "light";
    def.paramtype2 = "facedir";
    def.groups = {{"snappy", 3}};
    def.sounds = default_::node_sound_wood_defaults();
    // Textures after the device's name: computer_<name>_<face>.png, the `tiles_off` face with
    // "_off" added.
    const std::string stem = "computer_" + name.substr(name.find(':') + 1);
    def.tiles = faces(stem);
    // Indexes into the list made by faces(): 5 is the front, 0 the top. Other strings, the empty
    // one included, give -1 and leave the six names as they are.
    const int off = device.tiles_off == "front" ? 5 : device.tiles_off == "top" ? 0 : -1;
    if (off >= 0) {
        std::string& n = def.tiles[size_t(off)].name;
        // Inserts ahead of the four characters of ".png": computer_wee_f.png becomes
        // computer_wee_f_off.png.
        n.insert(n.size() - 4, "_off");
    }
    server().registry().register_node(std::move(def));
}

// A switching device's right-click: its twin, with the same light and orientation bytes.
void Computer::switching_pair(NodeDef& first, NodeDef& second) {
    // Links two finished definitions. Both names must be set before the call, since they are read
    // here, and the calls have to come before the definitions are moved into the registry.
    Server& s = server();
    auto to = [&s](std::string kind) {
        // Captures the twin's name by value, so the handler does not depend on the definitions,
        // which are locals of register_devices. The held stack is returned as it came, so
        // switching costs nothing.
        return [&s, kind](Pos pos, const Node& node, const ObjectRef&, ItemStack held,
                          const PointedThing&) -> std::optional<ItemStack> {
            s.world().swap_node(pos, Node{kind, node.param1, node.param2});
            return held;
        };
    };
    first.on_rightclick = to(second.name);
    second.on_rightclick = to(first.name);
    // The second kind is a state, not an item of its own: it is hidden from the creative
    // inventory, and digging it yields the first. A lit monitor therefore comes back as the plain
    // monitor.
    second.groups["not_in_creative_inventory"] = 1;
    second.drop = DropSpec::item(first.name);
}

// Builds the devices that differ too much for the console table, then registers them together at
// the end. Two local helpers fill in the common parts, and the lines after them override what a
// device does differently. Three pairs are linked through switching_pair: the laptop open and
// closed, the monitor off and on, the rack server off and on.
void Computer::register_devices() {
    Server& s = server();
    // Taken up front, because a local definition further down is called `server` and hides the
    // method of that name from there on.
    Registry& reg = s.registry();
    palettor::Palettor& pal = game().get<palettor::Palettor>();
    // The common base: turnable, snappy 3, with a light level where 0 means none. The last
    // argument is the reverse of `walkable`, so true makes a device that players can pass through.
    auto device = [](const char* name, const char* description, int light, bool walk_through) {
        NodeDef d;
        d.name = name;
        d.description = description;
        d.paramtype = "light";
        d.paramtype2 = "facedir";
        d.groups = {{"snappy", 3}};
        d.light_source = light;
        d.walkable = !walk_through;
        return d;
    };
    // Switches a definition to a 3D model. It sets the selection box but no collision box; the
    // solid mesh devices, the tower and the 3D printer, set theirs afterwards.
    auto mesh = [](NodeDef& d, const char* model, std::vector<Tile> tiles, const char* inv,
                   Box selection) {
        d.drawtype = "mesh";
        d.mesh = model;
        d.tiles = std::move(tiles);
        d.inventory_image = inv;
        d.selection_box = fixed({selection});
    };

    // The translated text is a temporary that lives to the end of this statement; device() copies
    // it into the description before then, so passing its c_str() is sound.
    NodeDef vanio = device("computer:vanio", S("Pony Vanio").c_str(), 4, true);
    mesh(vanio, "computer_laptop.obj", {"computer_laptop.png"}, "computer_laptop_inv.png",
         {-0.35, -0.5, -0.35, 0.35, 0.05, 0.35});
    // The closed laptop gives no light, and its selection box is lower: the top falls from 0.05 to
    // -0.4, which leaves a slab 0.1 high. It has no description or inventory image, as players get
    // the open one when they dig it.
    NodeDef vanio_off = device("computer:vanio_off", "", 0, true);
    mesh(vanio_off, "computer_laptop_closed.obj", {"computer_laptop.png"}, "",
         {-0.35, -0.5, -0.35, 0.35, -0.4, 0.25});
    switching_pair(vanio, vanio_off);

    // Mounted on a surface like a sign, so the facing type set by device() is replaced.
    NodeDef piepad = device("computer:piepad", S("Quindle Piepad").c_str(), 8, true);
    piepad.drawtype = "signlike";
    piepad.paramtype2 = "wallmounted";
    piepad.tiles = {"computer_piepad_inv.png"};
    piepad.inventory_image = piepad.wield_image = "computer_piepad_inv.png";
    piepad.selection_box.type = "wallmounted";
    // Assigns the whole map, which removes snappy 3 as well; the tablet is left with this one
    // group.
    piepad.groups = {{"oddly_breakable_by_hand", 2}};
    piepad.sounds = default_::node_sound_wood_defaults();

    // Shared by both monitor kinds, so the outline does not change when the screen is switched on.
    const Box screen_box{-0.5, -0.5, -0.43, 0.5, 0.2, 0.25};
    NodeDef monitor = device("computer:monitor", S("Monitor and keyboard").c_str(), 0, true);
    mesh(monitor, "computer_monitor.obj",
         {"computer_black.png", "monitor_plastic.png", "computer_black.png", "monitor_plastic.png"},
         "computer_monitor_inv.png", screen_box);
    // The same model with one tile exchanged: the first, black when off, becomes the mirrored
    // display picture. The light level of 9 belongs to the lit kind alone.
    NodeDef monitor_on = device("computer:monitor_on", "", 9, true);
    mesh(monitor_on, "computer_monitor.obj",
         {"monitor_display.png^[transformFX", "monitor_plastic.png", "computer_black.png",
          "monitor_plastic.png"},
         "", screen_box);
    switching_pair(monitor, monitor_on);

    NodeDef router = device("computer:router", S("WIFI Router").c_str(), 0, true);
    router.drawtype = "nodebox";
    // A flat body 1/8 of a cell high with three upright parts along its back edge, the outer two
    // taller than the middle one.
    router.node_box = fixed({{-0.25, -0.5, -0.0625, 0.25, -0.375, 0.3125},
                             {-0.1875, -0.4375, 0.3125, -0.125, -0.1875, 0.375},
                             {0.125, -0.4375, 0.3125, 0.1875, -0.1875, 0.375},
                             {-0.0625, -0.4375, 0.3125, 0.0625, -0.25, 0.375}});
    // The front is built as a Tile of its own because it carries animation settings, with frames
    // of 32 by 32 pixels; the other faces need just a texture name.
    Tile router_front("computer_router_f_animated.png");
    router_front.animation_frame_width = 32;
    router_front.animation_frame_height = 32;
    router_front.animation_length = 1;
    router.tiles = {"computer_router_t.png", "computer_router_bt.png", "computer_router_l.png",
                    "computer_router_r.png", "computer_router_b.png",  router_front};
    router.inventory_image = "computer_router_inv.png";
    router.sounds = default_::node_sound_wood_defaults();

    NodeDef tower = device("computer:tower", S("Computer Tower").c_str(), 0, false);
    // Used for selection and collision alike, so what can be pointed at is also what stops a
    // player.
    const Box tower_box{-0.1875, -0.5, -0.36, 0.1875, 0.34, 0.46};
    mesh(tower, "computer_tower.obj", {"computer_tower.png"}, "computer_tower_inv.png", tower_box);
    tower.collision_box = fixed({tower_box});
    tower.sounds = default_::node_sound_wood_defaults();

    NodeDef server = device("computer:server", S("Rack Server").c_str(), 0, false);
    server.drawtype = "nodebox";
    // The top lies at 1.125, which is 0.625 into the cell above, so place_server asks for air
    // there.
    server.node_box = fixed({{-0.5, -0.5, -0.25, 0.5, 1.125, 0.4375}});
    server.selection_box = server.node_box;
    server.tiles = {"computer_server_t.png", "computer_server_bt.png", "computer_server_l.png",
                    "computer_server_r.png", "computer_server_bt.png", "computer_server_f_off.png"};
    server.inventory_image = "computer_server_inv.png";
    server.sounds = default_::node_sound_wood_defaults();
    // Copied before on_place is assigned, so the lit kind does not get the height check; it comes
    // about by switching a server that already stands. Shape, sounds and solidity carry over.
    NodeDef server_on = server;
    server_on.name = "computer:server_on";
    server_on.description.clear();
    server_on.inventory_image.clear();
    // The last tile is the front, the one face on which the two kinds differ.
    server_on.tiles.back() = Tile("computer_server_f_on.png");
    server.on_place = [this](ItemStack stack, const ObjectRef& placer, const PointedThing& pt) {
        return place_server(std::move(stack), placer, pt);
    };
    switching_pair(server, server_on);

    NodeDef printer = device("computer:printer", S("Printer-Scanner Combo").c_str(), 0, false);
    printer.drawtype = "nodebox";
    // Several boxes overlap; together they form a hollow-looking case with a raised part at the
    // back and a thin tray that reaches forward to z = -0.3125.
    printer.node_box = fixed({{-0.4375, -0.3125, -0.125, 0.4375, -0.0625, 0.375},
                              {-0.4375, -0.5, -0.125, 0.4375, -0.4375, 0.375},
                              {-0.4375, -0.5, -0.125, -0.25, -0.0625, 0.375},
                              {0.25, -0.5, -0.125, 0.4375, -0.0625, 0.375},
                              {-0.4375, -0.5, -0.0625, 0.4375, -0.0625, 0.375},
                              {-0.375, -0.4375, 0.25, 0.375, -0.0625, 0.4375},
                              {-0.25, -0.25, 0.4375, 0.25, 0.0625, 0.5},
                              {-0.25, -0.481132, -0.3125, 0.25, -0.4375, 0}});
    printer.tiles = faces("computer_printer");
    printer.inventory_image = "computer_printer_inv.png";
    printer.sounds = default_::node_sound_wood_defaults();

    NodeDef printer3d =
        device("computer:3dprinter_bedflinger", S("3D Printer (\"bedflinger\")").c_str(), 0, false);
    const Box bed_box{-0.25, -0.25, -0.5, 0.3, 0.3, 0.25};
    // The frame has a fixed white of its own, while the filament tile has no colour set and is
    // left to the palette assigned below.
    Tile frame("computer_3dprinter_bedflinger.png");
    frame.color = "#ffffff";
    mesh(printer3d, "computer_3dprinter_bedflinger.obj",
         {frame, Tile("computer_3dprinter_filament.png")}, "computer_3dprinter_bedflinger_inv.png",
         bed_box);
    printer3d.collision_box = fixed({bed_box});
    // Replaces facedir, since param2 now holds a colour besides the mounting direction. Placing,
    // digging and rotating are therefore handed to the palettor package, which knows that layout.
    printer3d.paramtype2 = "colorwallmounted";
    printer3d.palette = "palettor_palette_colorwallmounted.png";
    // Adds to the groups, so snappy 3 from device() stays, unlike the tablet's list above.
    printer3d.groups["plt_param2_colorable"] = 1;
    printer3d.sounds = default_::node_sound_wood_defaults();
    // The handlers hold a reference to the palettor package, so that package has to live as long
    // as the registered kind is in use.
    printer3d.after_place_node = [&pal](Pos p, const ObjectRef& placer, ItemStack& stack,
                                        const PointedThing& pt) {
        return pal.fix_rotation(p, placer, stack, pt);
    };
    printer3d.on_dig = [&pal](Pos p, const Node& n, const ObjectRef& digger) {
        return pal.on_dig(p, n, digger);
    };
    printer3d.on_rotate = [&pal](Pos p, const Node& n, const ObjectRef& u, int mode, int np) {
        return pal.rotate_horizontal(p, n, u, mode, np);
    };

    // The loop goes over pointers because the elements of a braced list are const and could not be
    // moved from. After it the definitions are moved-from and must not be read.
    for (NodeDef* d : {&vanio, &vanio_off, &piepad, &monitor, &monitor_on, &router, &tower, &server,
                       &server_on, &printer, &printer3d})
        reg.register_node(std::move(*d));

    // These names stand for screen states that are not kinds of their own here; they lead to the
    // plain monitor, which is switched off.
    for (const char* old : {"computer:monitor_bios", "computer:monitor_loading",
                            "computer:monitor_login", "computer:monitor_desktop"})
        reg.register_alias(old, "computer:monitor");
    reg.register_alias("computer:tower_on", "computer:tower");
}

// Adds a height check to ordinary placing. pt.above is the cell the server goes into, so
// pt.above.above() is the one its upper part reaches into. When that cell is not air the player is
// told and the stack comes back whole; the rest is left to item_place.
std::optional<ItemStack> Computer::place_server(ItemStack stack, const ObjectRef& placer,
                                                const PointedThing& pt) {
    Server& s = server();
    if (pt.type == PointedThing::Type::Node && s.world().get_node(pt.above.above()).name != "air") {
        s.chat().send_player(placer.get_player_name(),
                             S("Not enough vertical space to place a server!"));
        return stack;
    }
    return s.routines().item_place(std::move(stack), placer, pt);
}

void Computer::register_consoles() {
    // name                    description       inventory image         off     pixels boxes
    const struct {
        // Also decides the texture names through register_, so a renamed console needs its files
        // renamed too.
        const char* name;
        const char* description;
        const char* image;
        // Passed on as tiles_off: "top" for computer:slaystation gives
        // computer_slaystation_t_off.png, and an empty string leaves the six plain names.
        const char* off;
        // The width of the grid the row's boxes are counted in. The last row uses 16, so its
        // numbers stand for twice the size they would have in the others.
        int pixels;
        std::vector<PixelBox> boxes;
    } rows[] = {
        {"computer:shefriendSOO",
         "SheFriendSOO",
         "",
         "front",
         32,
         {{0, 0, 17, 32, 32, 12}, {3, 3, 29, 26, 26, 3}, {0, 0, 0, 32, 4, 17}}},
        {"computer:slaystation",
         "Pony SlayStation",
         "computer_slaystation_inv.png",
         "top",
         32,
         {{0, 0, 11, 32, 6, 21},
          {1, 0, 1, 4, 2, 9},
          {10, 0, 1, 4, 2, 9},
          {5, 0, 4, 5, 2, 5},
          {18, 0, 1, 4, 2, 9},
          {27, 0, 1, 4, 2, 9},
          {22, 0, 4, 5, 2, 5}}},
        {"computer:slaystation2",
         "Pony SlayStation 2",
         "computer_slaystation2_inv.png",
         "front",
         32,
         {{2, 2, 11, 28, 3, 19},
          {2, 0, 11, 26, 2, 19},
          {1, 0, 1, 4, 2, 9},
          {10, 0, 1, 4, 2, 9},
          {5, 0, 1, 5, 2, 8},
          {18, 0, 1, 4, 2, 9},
          {27, 0, 1, 4, 2, 9},
          {22, 0, 1, 5, 2, 8}}},
        {"computer:specter",
         "SX Specter",
         "computer_specter_inv.png",
         "",
         32,
         {{3, 0, 0, 26, 4, 17}, {18, 0, 18, 12, 6, 14}}},
        {"computer:wee",
         "Nientiendo Wee",
         "computer_wee_inv.png",
         "front",
         32,
         {{11, 0, 3, 10, 6, 26}, {12, 6, 4, 8, 22, 24}}},
        {"computer:admiral64",
         "Admiral64",
         "computer_ad64_inv.png",
         "",
         32,
         {{0, 0, 0, 32, 4, 18}}},
        {"computer:admiral128",
         "Admiral128",
         "computer_ad128_inv.png",
         "",
         32,
         {{0, 0, 0, 32, 4, 27}}},
        {"computer:hueg_box",
         "HUEG Box",
         "",
         "",
         16,
         {{0, 0, 7, 16, 6, 9}, {2, 0, 1, 11, 3, 6}, {2, 0, 0, 2, 3, 1}, {11, 0, 0, 2, 3, 1}}},
    };
    // Registers the rows in table order. Translation and the conversion from pixels happen here,
    // so the table itself holds plain text and whole numbers.
    for (const auto& r : rows)
        register_(r.name, DeviceDef{.description = S(r.description),
                                    .inventory_image = r.image,
                                    .tiles_off = r.off,
                                    .node_box = pixelnodebox(r.pixels, r.boxes)});
}

// Recipes for the devices. An empty string is a cell that must stay empty, so the shape counts:
// the laptop is a column of two at the left above a full row of three.
void Computer::register_device_recipes() {
    Crafting& c = server().crafting();
    const std::string p = "vuviv_irozudedo:plastic_sheet";
    const std::string glass = "default:glass", wood = "group:wood", steel = "default:steel_ingot";
    const std::string frag = "default:mese_crystal_fragment", mese = "default:mese_crystal";
    c.register_shaped("computer:shefriendSOO", {{p, p, p}, {p, glass, p}, {p, wood, p}});
    c.register_shaped("computer:slaystation", {{p, p, p}, {p, wood, p}});
    c.register_shaped("computer:vanio", {{p, "", ""}, {glass, "", ""}, {p, p, p}});
    c.register_shaped("computer:specter", {{"", "", p}, {p, p, p}, {p, p, p}});
    c.register_shaped("computer:slaystation2", {{p, p, p}, {p, steel, p}});
    c.register_shaped("computer:admiral64", {{p, p, p}, {wood, wood, wood}});
    c.register_shaped("computer:admiral128", {{p, p, p}, {steel, steel, steel}});
    c.register_shaped("computer:wee", {{p, p, p}, {p, "default:copper_ingot", p}});
    c.register_shaped("computer:piepad", {{p, p, p}, {p, glass, p}});
    c.register_shaped("computer:monitor", {{p, glass, ""}, {p, glass, ""}, {p, frag, p}});
    c.register_shaped("computer:router", {{steel, "", ""}, {steel, p, p}, {frag, p, p}});
    c.register_shaped("computer:tower", {{p, steel, p}, {p, mese, p}, {p, steel, p}});
    c.register_shaped("computer:printer",
                      {{p, steel, ""}, {p, mese, p}, {p, "default:coal_lump", p}});
    // The same printer with black dye in place of the coal lump, so either source of black will
    // do.
    c.register_shaped("computer:printer", {{p, steel, ""}, {p, mese, p}, {p, "dye:black", p}});
    const std::string t = "computer:tower";
    // Nine towers make one server. At six plastic sheets, two steel ingots and one mese crystal
    // per tower, that comes to 54 sheets, 18 ingots and 9 crystals.
    c.register_shaped("computer:server", {{t, t, t}, {t, t, t}, {t, t, t}});
}

}  // namespace tessera::computer
