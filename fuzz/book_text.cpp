// A written book's text as its item carries it (the item's single metadata text, as inventories,
// dropped items and building files keep it). The first byte picks the book's colour (its upper
// bits) and what the rest is (bit 0): 0 the item's metadata text, 1 a whole stack string read
// as an inventory reads it. The book is placed, opened, shown to its owner and to another
// player, saved from the editing screen without typing and again with its texts typed in
// swapped, dug and placed again, and:
// - the block keeps what the item's table gives as text, nothing else;
// - both screens read back as their elements, title, text and owner each whole in its place
//   (escaped, so no typed "]" or ";" ends an element or starts one);
// - a save without typing keeps the title and text as they were, a typed one stores them as
//   typed;
// - the dug item is a valid stack whose text reads back as the block's fields, and places the
//   same book again.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/inventory.h"
#include "engine/content/item_stack.h"
#include "engine/content/registry.h"
#include "engine/core/serialize.h"
#include "engine/core/value.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/server/player_actions.h"
#include "engine/server/players.h"
#include "engine/ui/screen.h"
#include "engine/ui/screens.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/game_server.h"
#include "mods/dwellkit_modpack/dwellkit_books/dwellkit_books.h"

using namespace tessera;
using dwellkit_books::BookText;
using dwellkit_books::DwellkitBooks;

namespace {

const Pos AT{0, 0, 0};
const char* const PLAYERS[] = {"ann", "bob"};

struct Scene {
    Server& s;
    World& w;
    PlayerActions& actions;
    Screens& screens;
    ObjectRef ann, bob;
};

Scene& scene() {
    static Scene* sc = [] {
        fuzz::GameServer& g = fuzz::game_server();
        Server& s = *g.server;
        auto* out = new Scene{s, s.world(), s.actions(), s.screens(), {}, {}};
        out->ann = s.players().join("ann");
        out->bob = s.players().join("bob");
        out->ann.set_pos(Vec3{0, -0.5, -2});
        out->bob.set_pos(Vec3{1, -0.5, -2});
        out->ann.set_look_horizontal(0);
        s.step(0.05);
        return out;
    }();
    return *sc;
}

BookText block_text(const World& w, Pos p) {
    BookText b;
    if (const NodeMeta* m = w.find_meta(p)) {
        b.title = m->get_string("title");
        b.text = m->get_string("text");
        b.owner = m->get_string("owner");
    }
    return b;
}

bool same(const BookText& a, const BookText& b) {
    return a.title == b.title && a.text == b.text && a.owner == b.owner;
}

std::string table_text(const std::optional<Value>& table, const char* key) {
    if (!table || !table->is_table()) return {};
    const Value& v = table->get(key);
    return v.is_string() ? v.as_string() : std::string();
}

// The shown screen, element by element: every element well formed, the names in `names`'
// order, and the text args where the book's texts go holding exactly them.
void check_screen(const std::string& desc, const BookText& book, bool editor) {
    const std::vector<ScreenElement> els = parse_screen(desc);
    std::vector<std::string> names;
    for (const ScreenElement& e : els) {
        fuzz::check(!e.malformed(), "a book screen reads as well-formed elements");
        names.push_back(e.name);
    }
    using Args = std::vector<std::vector<std::string>>;
    if (editor) {
        fuzz::check(names == std::vector<std::string>{"size", "field", "textarea", "button_exit"},
                    "the editing screen has its four elements");
        fuzz::check(els[1].args == Args{{"0.5", "1"}, {"7.5", "0"}, {"title"}, {"Book title :"},
                                        {book.title}},
                    "the title field holds the whole title");
        fuzz::check(els[2].args == Args{{"0.5", "1.5"}, {"7.5", "7"}, {"text"}, {"Book content :"},
                                        {book.text}},
                    "the text area holds the whole text");
    } else {
        fuzz::check(names == std::vector<std::string>{"size", "button_exit", "label", "label",
                                                      "textarea", },
                    "the reading screen has its five elements");
        fuzz::check(els[2].args == Args{{"0.5", "0.5"}, {"by " + book.owner}},
                    "the owner's label holds the whole owner");
        fuzz::check(els[3].args == Args{{"0.5", "0"}, {book.title}},
                    "the title's label holds the whole title");
        fuzz::check(els[4].args == Args{{"0.5", "1.5"}, {"7.5", "7"}, {""}, {book.text}, {""}},
                    "the read-only text area holds the whole text");
    }
}

void clear_scene(Scene& sc) {
    sc.w.remove_meta_and_timer(AT);
    sc.w.remove_node(AT);
    for (const ObjectRef& p : {sc.ann, sc.bob}) {
        Inventory* inv = p.get_inventory();
        for (size_t i = 0; inv && i < inv->get_size("main"); ++i) inv->set_stack("main", i, {});
        p.set_wielded_item(ItemStack());
    }
    for (const ObjectRef& o : sc.s.objects().all_objects())
        if (!o.is_player()) o.remove();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Scene& sc = scene();
    const Registry& reg = sc.s.registry();
    const std::string colour(dwellkit_books::COLOURS[(data[0] >> 1) % dwellkit_books::COLOURS.size()]);
    const std::string_view rest = fuzz::text_of(data + 1, size - 1);

    ItemStack item;
    if (data[0] & 1) {
        item = ItemStack::from_string(rest, reg);
        const std::optional<std::string> c = DwellkitBooks::colour_of(item.name());
        // Only closed books are items a player holds; anything else is no book's text.
        if (!c || item.name() != std::string(dwellkit_books::CLOSED_PREFIX) + *c) return 0;
    } else {
        item = ItemStack(std::string(dwellkit_books::CLOSED_PREFIX) + colour);
        item.meta().set_legacy(std::string(rest));
    }
    const std::string closed = item.name();
    const std::string open = std::string(dwellkit_books::OPEN_PREFIX) + *DwellkitBooks::colour_of(closed);
    const std::string legacy = item.meta().legacy();

    // Placed: the block takes the text fields of the item's table.
    sc.ann.set_wielded_item(item);
    fuzz::check(sc.actions.place("ann", AT.below(), AT), "a book item places");
    fuzz::check(sc.w.get_node(AT).name == closed, "a placed book is the closed book of its colour");
    const std::optional<Value> table = deserialize(legacy);
    const BookText placed = block_text(sc.w, AT);
    fuzz::check(same(placed, BookText{table_text(table, "title"), table_text(table, "text"),
                                      table_text(table, "owner")}),
                "the block holds the text fields of the item's table");
    const NodeMeta* meta = sc.w.find_meta(AT);
    fuzz::check(meta != nullptr, "a placed book has its metadata");
    fuzz::check(meta->contains("_recover") == (table && !table->is_table()),
                "only a text that is some other value is kept aside");
    if (meta->contains("_recover"))
        fuzz::check(meta->get_string("_recover") == legacy, "the text kept aside is the item's own");
    if (!placed.title.empty())
        fuzz::check(meta->get_string("infotext") == placed.title, "the title is the info text");

    // Opened and shown to both players: the owner (or anybody, while it has none) writes.
    fuzz::check(sc.actions.punch_node("bob", AT), "a book is punched");
    fuzz::check(sc.w.get_node(AT).name == open, "a punched book opens");
    for (const char* who : PLAYERS) {
        fuzz::check(sc.actions.rightclick_node(who, AT), "an open book answers a right-click");
        const ShownScreen* shown = sc.screens.shown(who);
        fuzz::check(shown && shown->name == dwellkit_books::SCREEN, "a book screen is shown");
        const bool editor = placed.owner.empty() || placed.owner == who;
        check_screen(shown->text, placed, editor);
        if (!editor) {
            fuzz::check(sc.screens.accept_fields(who, std::string(dwellkit_books::SCREEN),
                                                 {{"close", "X"}, {"quit", "true"}}),
                        "the reading screen's close button is taken");
            fuzz::check(same(block_text(sc.w, AT), placed), "closing the reading screen stores nothing");
            continue;
        }
        // Saved as the client sends it without typing: the fields' defaults are the texts.
        std::string why;
        const auto fields = screen_submission(shown->text, ScreenAction{.pressed = "save"}, &why);
        fuzz::check(fields.has_value(), "the editing screen's save button submits");
        if (!sc.screens.accept_fields(who, std::string(dwellkit_books::SCREEN), *fields, &why)) {
            fuzz::check(!why.empty(), "a refused submission says why");
            continue;  // over the field limit the client could not have sent
        }
        const BookText saved = block_text(sc.w, AT);
        fuzz::check(saved.title == placed.title && saved.text == placed.text,
                    "a save without typing keeps title and text");
        fuzz::check(saved.owner == who, "the saver owns the book");
        // Typed by the owner (the title as text, the text as title): stored as typed, and
        // the other player reads it whole.
        fuzz::check(sc.actions.rightclick_node(who, AT), "the owner opens the book again");
        const ScreenAction typing{.pressed = "save",
                                  .typed = {{"title", placed.text}, {"text", placed.title}}};
        const auto typed = screen_submission(sc.screens.shown(who)->text, typing, &why);
        fuzz::check(typed.has_value(), "the owner types into both fields");
        fuzz::check(sc.screens.accept_fields(who, std::string(dwellkit_books::SCREEN), *typed),
                    "a typed save is taken");
        const BookText written{placed.text, placed.title, who};
        fuzz::check(same(block_text(sc.w, AT), written), "typed text is stored as typed");
        const char* other = who == std::string_view("ann") ? "bob" : "ann";
        fuzz::check(sc.actions.rightclick_node(other, AT), "the other player opens the book");
        check_screen(sc.screens.shown(other)->text, written, false);
        break;  // owned now: the other player would only read
    }

    // Dug: the item is a valid stack carrying the block's fields, and places them back.
    const BookText before = block_text(sc.w, AT);
    const NodeMeta* m = sc.w.find_meta(AT);
    const std::string recover = m ? m->get_string("_recover") : std::string();
    sc.ann.set_wielded_item(ItemStack());
    fuzz::check(sc.actions.dig("ann", AT), "a book is dug");
    fuzz::check(sc.w.get_node(AT).name == "air", "a dug book is gone");
    const ItemStack dug = sc.ann.get_inventory()->get_stack("main", 0);
    fuzz::check(dug.name() == closed && dug.count() == 1, "the dug book is one closed book");
    const std::string stored = dug.to_string();
    fuzz::check(ItemStack::from_string(stored, reg) == dug, "the dug book's stack string reads back");
    const std::optional<Value> carried = deserialize(dug.meta().legacy());
    fuzz::check(carried && carried->is_table(), "the dug book's text is a table");
    fuzz::check(same(BookText{table_text(carried, "title"), table_text(carried, "text"),
                              table_text(carried, "owner")},
                     before) &&
                    table_text(carried, "_recover") == recover,
                "the dug book carries the block's fields");
    sc.ann.get_inventory()->set_stack("main", 0, {});
    sc.ann.set_wielded_item(dug);
    fuzz::check(sc.actions.place("ann", AT.below(), AT), "a dug book places again");
    fuzz::check(same(block_text(sc.w, AT), before), "a dug book places the same book again");

    clear_scene(sc);
    sc.s.step(0.05);  // removals take effect
    return 0;
}
