/*
 * Keeps a book's title, text and owner intact while it moves between block, item and screen. An
 * item carries them as one serialized table: dig_book writes it and place_book reads it back into
 * the cell's metadata. Open or closed is purely a matter of the block's name, so punch_book swaps
 * names and colour_of recognises both forms. show_book notes the cell for the player, and
 * receive_fields consumes that note, then checks the cell, reach and owner afresh before it
 * writes.
 */
#include "mods/dwellkit_modpack/dwellkit_books/dwellkit_books.h"

#include <string>
#include <utility>

#include "engine/content/craft.h"
#include "engine/content/inventory.h"
#include "engine/content/item_stack.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/serialize.h"
#include "engine/core/value.h"
#include "engine/host/game.h"
#include "engine/media/sound.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/server/callbacks.h"
#include "engine/server/player_actions.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/ui/screen.h"
#include "engine/ui/screens.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/creative/creative.h"
#include "mods/default/default.h"
#include "mods/default/sounds.h"
#include "mods/dwellkit_modpack/dwellkit_common/dwellkit.h"

namespace tessera::dwellkit_books {

namespace {

using dwellkit_common::FurnitureDef;

// colour    cover tint
const struct {
    const char* colour;
    const char* tint;
} COVERS[] = {
    {"red", "#d26466"},    {"green", "#62aa66"}, {"blue", "#8686d7"},
    {"violet", "#9c65a7"}, {"grey", "#757579"},  {"brown", "#896958"},
};
// Compares the lengths only. The words must agree too: blocks are registered from COVERS, while
// recipes and colour_of go by COLOURS.
static_assert(std::size(COVERS) == COLOURS.size());

// The block's text fields ("" for those it lacks).
BookText read_book(const World& w, Pos pos) {
    BookText b;
    // A cell without metadata gives three empty strings, and an empty owner means that anyone may
    // write.
    if (const NodeMeta* meta = w.find_meta(pos)) {
        b.title = meta->get_string("title");
        b.text = meta->get_string("text");
        b.owner = meta->get_string("owner");
    }
    return b;
}

// Looks up without inserting; a field that was not submitted reads as an empty string.
std::string field(const Fields& fields, std::string_view key) {
    auto it = fields.find(key);
    return it == fields.end() ? std::string() : it->second;
}

// A text field of the item's table; one of another type counts as missing.
std::string table_text(const Value& table, const char* key) {
    const Value& v = table.get(key);
    return v.is_string() ? v.as_string() : std::string();
}

Tile white(const char* image) {
    Tile t(image);
    t.color = "#ffffff";
    return t;
}

// Measured from the floor of the cell: a height of 0.125 spans y from -0.5 to -0.375, and half_x
// 0.25 makes the box 0.5 wide.
NodeBox flat_box(double half_x, double height, double half_z) {
    return dwellkit_common::NodeboxMakers::fixed_shape(
        {{-half_x, -0.5, -half_z, half_x, -0.5 + height, half_z}});
}

}  // namespace

// The handlers capture this, so the package has to live as long as the server can call them.
void DwellkitBooks::load() {
    register_books();
    register_recipes_and_aliases();
    Server& s = server();
    s.screens().register_on_player_receive_fields(
        [this](const std::string& player, const std::string& screen_name, const Fields& fields) {
            return receive_fields(player, screen_name, fields);
        });
    s.callbacks().register_on_leaveplayer([this](const ObjectRef& player, bool) {
        player_current_book.erase(player.get_player_name());
    });
}

std::optional<std::string> DwellkitBooks::colour_of(std::string_view kind) {
    std::string_view rest;
    // The open prefix has to be tried first because it begins with the closed one: read as closed,
    // "dwellkit:book_open_red" would leave "open_red", which is no colour.
    if (kind.starts_with(OPEN_PREFIX))
        rest = kind.substr(OPEN_PREFIX.size());
    else if (kind.starts_with(CLOSED_PREFIX))
        rest = kind.substr(CLOSED_PREFIX.size());
    else
        return std::nullopt;
    for (std::string_view c : COLOURS)
        if (rest == c) return std::string(c);
    return std::nullopt;
}

void DwellkitBooks::register_books() {
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    for (const auto& cover : COVERS) {
        // A copy for the placing handler to capture, which runs long after this loop has ended.
        const std::string colour = cover.colour;
        Tile tinted("dwellkit_book_cover.png");
        tinted.color = cover.tint;
        const std::vector<Tile> tiles{tinted, white("dwellkit_book_edge.png"),
                                      white("dwellkit_book_pages.png"),
                                      white("dwellkit_book_cover_trim.png")};

        FurnitureDef closed;
        closed.description = S("Writable Book (@1)", {S(colour)});
        closed.mesh = "dwellkit_book_closed.obj";
        closed.tiles = tiles;
        closed.walkable = false;
        // Every book item may carry its own text, so books do not stack.
        closed.stack_max = 1;
        closed.selection_box = flat_box(0.25, 0.125, 0.3125);
        closed.groups = {{"snappy", 3}, {"oddly_breakable_by_hand", 3}, {"book", 1}};
        closed.sounds = default_::node_sound_defaults();
        closed.on_place = [this, colour](ItemStack stack, const ObjectRef& placer,
                                         const PointedThing& pt) {
            return place_book(std::move(stack), placer, pt, colour);
        };
        closed.on_dig = [this](Pos pos, const Node& node, const ObjectRef& digger) {
            return dig_book(pos, node, digger);
        };
        closed.on_punch = [this](Pos pos, const Node& node, const ObjectRef&, const PointedThing&) {
            punch_book(pos, node);
        };
        dk.register_("book_" + colour, closed);

        FurnitureDef open;
        open.mesh = "dwellkit_book_open.obj";
        open.tiles = tiles;
        open.walkable = false;
        open.selection_box = flat_box(0.4375, 0.0625, 0.3125);
        open.groups = {
            {"snappy", 3}, {"oddly_breakable_by_hand", 3}, {"not_in_creative_inventory", 1}};
        open.sounds = default_::node_sound_defaults();
        // dig_book builds its item itself and does not consult this drop.
        open.drop = DropSpec::item(std::string(CLOSED_PREFIX) + colour);
        // Both forms share these handlers, which tell open from closed by the node's name.
        open.on_dig = closed.on_dig;
        open.on_punch = closed.on_punch;
        open.on_rightclick = [this](Pos pos, const Node&, const ObjectRef& clicker, ItemStack stack,
                                    const PointedThing&) -> std::optional<ItemStack> {
            show_book(pos, clicker);
            return stack;
        };
        dk.register_("book_open_" + colour, open);
    }
}

void DwellkitBooks::register_recipes_and_aliases() {
    Crafting& c = server().crafting();
    for (std::string_view colour : COLOURS)
        c.register_shapeless(std::string(CLOSED_PREFIX) + std::string(colour),
                             {"dye:" + std::string(colour), "default:book"});
    Registry& reg = server().registry();
    // The names without a colour stand for the grey book.
    reg.register_alias("dwellkit:book", "dwellkit:book_grey");
    reg.register_alias("dwellkit:book_open", "dwellkit:book_open_grey");
}

// The names title, text and save are the keys receive_fields looks up, so they have to change
// together.
std::string DwellkitBooks::editor_screen(const BookText& book) const {
    const default_::Default& d = game().get<default_::Default>();
    return "size[8,8]" + d.gui_bg + d.gui_bg_img + "field[0.5,1;7.5,0;title;Book title :;" +
           escape(book.title) + "]" + "textarea[0.5,1.5;7.5,7;text;Book content :;" +
           escape(book.text) + "]" + "button_exit[2.5,7.5;3,1;save;Save]";
}

// The textarea has no name and shows the text in the label's place, and there is no save button.
// That alone stops no submission; receive_fields compares the owner itself.
std::string DwellkitBooks::reader_screen(const BookText& book) const {
    const default_::Default& d = game().get<default_::Default>();
    // The owner is escaped like the rest: block metadata can come from building files.
    return "size[8,8]" + d.gui_bg + "button_exit[7,0.25;1,0.5;close;X]" + d.gui_bg_img +
           "label[0.5,0.5;by " + escape(book.owner) + "]" + "label[0.5,0;" + escape(book.title) +
           "]" + "textarea[0.5,1.5;7.5,7;;" + escape(book.text) + ";]";
}

// Returns the stack unchanged whenever nothing is placed. Otherwise the block is set first and its
// metadata filled afterwards.
std::optional<ItemStack> DwellkitBooks::place_book(ItemStack stack, const ObjectRef& placer,
                                                   const PointedThing& pt,
                                                   const std::string& colour) {
    if (pt.type != PointedThing::Type::Node) return stack;
    Server& s = server();
    World& w = s.world();
    // A cell whose section is not loaded is never built over.
    const auto buildable = [&w](Pos p) {
        // The loaded check comes first, so the definition is asked for only in a loaded cell.
        return w.get_node_or_nil(p).has_value() && w.def_at(p).buildable_to;
    };
    Pos target;
    // A pointed cell that can be built over, such as grass, takes the book itself; otherwise it
    // goes into the cell in front of the pointed face.
    if (buildable(pt.under))
        target = pt.under;
    else if (buildable(pt.above))
        target = pt.above;
    else
        return stack;
    const std::string name = placer.get_player_name();
    // Asks about the cell chosen above, not the one pointed at.
    if (s.routines().is_protected(target, name)) return stack;

    const int facing = dir_to_facedir(placer.get_look_dir());
    w.set_node(target, Node{std::string(CLOSED_PREFIX) + colour, 0, uint8_t(facing)});

    // This may refer into stack, so the stack is not touched until the fields are written.
    const std::string& raw = stack.meta().legacy();
    Value table = Value::table();
    NodeMeta& meta = w.get_meta(target);
    // Text that cannot be read gives an empty book. Text that reads as something other than a
    // table, such as "return 5", also gives an empty book but is kept whole under _recover.
    if (std::optional<Value> read = deserialize(raw)) {
        if (read->is_table())
            table = std::move(*read);
        else
            meta.set_string("_recover", raw);
    }
    const std::string title = table_text(table, "title");
    meta.set_string("title", title);
    meta.set_string("text", table_text(table, "text"));
    meta.set_string("owner", table_text(table, "owner"));
    if (!title.empty()) meta.set_string("infotext", title);

    // Creative players keep the item in hand.
    if (!game().get<creative::Creative>().is_enabled_for(name)) stack.take_item(1);
    return stack;
}

// Returns false, with the block left standing, for a digger that is no player, a protected cell or
// a name colour_of does not know.
bool DwellkitBooks::dig_book(Pos pos, const Node& node, const ObjectRef& digger) {
    Server& s = server();
    if (!digger.is_player()) return false;
    if (s.routines().is_protected(pos, digger.get_player_name())) return false;
    const std::optional<std::string> colour = colour_of(node.name);
    if (!colour) return false;

    World& w = s.world();
    Value table = Value::table();
    const NodeMeta* meta = w.find_meta(pos);
    // All four keys are written even when empty. place_book reads back the first three.
    for (const char* key : {"title", "text", "owner", "_recover"})
        table.set(key, meta ? meta->get_string(key) : std::string());
    // An open book becomes a closed item as well.
    ItemStack item(std::string(CLOSED_PREFIX) + *colour);
    item.meta().set_legacy(serialize(table));

    Inventory* inv = digger.get_inventory();
    // What does not fit comes back as the remainder; without an inventory that is the whole item,
    // which is then dropped 1.2 above the cell.
    ItemStack left = inv ? inv->add_item("main", item) : item;
    if (!left.empty()) s.routines().item_drop(left, digger, Vec3(pos) + Vec3{0, 1.2, 0});
    // Comes last because removing the node discards the metadata the item was built from.
    w.remove_node(pos);
    return true;
}

void DwellkitBooks::punch_book(Pos pos, const Node& node) {
    const std::optional<std::string> colour = colour_of(node.name);
    if (!colour) return;
    Server& s = server();
    const bool open = node.name.starts_with(OPEN_PREFIX);
    const std::string other = std::string(open ? CLOSED_PREFIX : OPEN_PREFIX) + *colour;
    // swap_node keeps the cell's metadata, so the text survives; set_node would start the cell
    // anew. param2 is passed on so that the book keeps its facing.
    s.world().swap_node(pos, Node{other, node.param1, node.param2});
    // Holds the state before the punch, so the sound belongs to closing.
    if (open) {
        SoundParams sp;
        sp.pos = Vec3(pos);
        sp.gain = 2;
        sp.max_hear_distance = 3;
        s.sounds().play(SimpleSound{"dwellkit_book_close"}, sp, true);
    }
}

void DwellkitBooks::show_book(Pos pos, const ObjectRef& clicker) {
    const std::string name = clicker.get_player_name();
    const BookText book = read_book(server().world(), pos);
    const bool may_write = book.owner.empty() || book.owner == name;
    // One cell per player: opening a second book replaces the first. The submission names no
    // position, so this entry is the link back to the book.
    player_current_book[name] = pos;
    server().screens().show(name, std::string(SCREEN),
                            may_write ? editor_screen(book) : reader_screen(book));
}

bool DwellkitBooks::receive_fields(const std::string& player, const std::string& screen_name,
                                   const Fields& fields) {
    // False leaves the submission to the handlers of other screens.
    if (screen_name != SCREEN) return false;
    auto current = player_current_book.find(player);
    if (current == player_current_book.end()) return true;
    // Copied out before the erase, which invalidates the iterator. Any submission uses up the
    // entry, so another save needs the book shown again.
    const Pos pos = current->second;
    player_current_book.erase(current);

    Server& s = server();
    World& w = s.world();
    // The cell may hold something else by now (the book dug, a chest placed there): only a
    // book within the player's reach is written.
    const std::optional<Node> here = w.get_node_or_nil(pos);
    const ObjectRef ref = s.objects().find_player(player);
    // A book closed in the meantime is refused as well, since the name must have the open prefix.
    if (!here || !here->name.starts_with(OPEN_PREFIX) || !colour_of(here->name) ||
        !s.actions().reaches_cell(ref, pos))
        return true;

    // Read again now, not taken from when the screen was shown: if two players open an unowned
    // book and one saves, the other's later save is refused.
    const std::string owner = read_book(w, pos).owner;
    if ((!owner.empty() && owner != player) || !fields.contains("save")) return true;

    const std::string title = field(fields, "title"), text = field(fields, "text");
    NodeMeta& meta = w.get_meta(pos);
    meta.set_string("title", title);
    meta.set_string("text", text);
    meta.set_string("owner", player);
    // An empty title leaves the previous infotext in place.
    if (!title.empty()) meta.set_string("infotext", title);
    // The log gives the player's position, not the book's.
    const std::optional<Vec3> at = ref.get_pos();
    s.log().action(S("@1 has written in a book (title: \"@2\"): \"@3\" at location @4",
                     {player, title, text, at ? vec_to_string(*at, 3) : std::string("?")}));
    return true;
}

}  // namespace tessera::dwellkit_books
