/*
 * Registers the base package's simple items and runs the writable book. Using a book calls
 * book_on_use, which shows an editor to its owner, or to anyone if it has none, and a reader to
 * other players. Their button presses arrive through the handler set in load_craftitems at
 * on_book_fields, which saves the text or turns the page and puts the stack back into the player's
 * hand. Title, text, owner and page live in the stack's metadata, so nothing is remembered here
 * between calls.
 */
#include "mods/default/craftitems.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/serialize.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/ui/screen.h"
#include "engine/ui/screens.h"
#include "mods/default/default.h"
#include "mods/default/loaders.h"

namespace tessera::default_ {

namespace {

constexpr std::string_view BOOK = "default:book";
constexpr std::string_view BOOK_WRITTEN = "default:book_written";
// A title up to this long is shown whole in the description.
constexpr size_t SHORT_TITLE_LIMIT = 38;

struct CraftItemRow {
    const char* name;  // after "default:"; the image is default_<name>.png
    const char* description;
    Groups groups;
};

// clang-format off
// name                      description               groups
const CraftItemRow kCraftItems[] = {
    {"blueberries",            "Blueberries",            {{"food_blueberries", 1},
                                                          {"food_berry", 1}}},
    {"book",                   "Book",                   {{"book", 1}, {"flammable", 3}}},
    {"book_written",           "Book with Text",         {{"book", 1}, {"flammable", 3},
                                                          {"not_in_creative_inventory", 1}}},
    {"bronze_ingot",           "Bronze Ingot",           {}},
    {"clay_brick",             "Clay Brick",             {}},
    {"clay_lump",              "Clay Lump",              {}},
    {"coal_lump",              "Coal Lump",              {{"coal", 1}, {"flammable", 1}}},
    {"copper_ingot",           "Copper Ingot",           {}},
    {"copper_lump",            "Copper Lump",            {}},
    {"diamond",                "Diamond",                {}},
    {"flint",                  "Flint",                  {}},
    {"gold_ingot",             "Gold Ingot",             {}},
    {"gold_lump",              "Gold Lump",              {}},
    {"iron_lump",              "Iron Lump",              {}},
    {"mese_crystal",           "Mese Crystal",           {}},
    {"mese_crystal_fragment",  "Mese Crystal Fragment",  {}},
    {"obsidian_shard",         "Obsidian Shard",         {}},
    {"paper",                  "Paper",                  {{"flammable", 3}}},
    {"steel_ingot",            "Steel Ingot",            {}},
    {"stick",                  "Stick",                  {{"stick", 1}, {"flammable", 2}}},
    {"tin_ingot",              "Tin Ingot",              {}},
    {"tin_lump",               "Tin Lump",               {}},
};
// clang-format on

// --- the book -----------------------------------------------------------------------------

std::string escaped_translation(const Default& d, std::string_view tmpl,
                                std::initializer_list<std::string_view> args = {}) {
    // Escaping comes last, so that arguments put into the template, such as an owner's name, are
    // escaped along with it.
    return escape(d.get_translator(tmpl, args));
}

// The names `title`, `text` and `save` are the keys on_book_fields and save_book look up, so they
// have to change together. The player's own words are escaped, or special characters in them would
// be read as screen markup.
std::string book_editor_uidesc(const Default& d, std::string_view title, std::string_view text) {
    ScreenBuilder b;
    b.append(frame_head(10, 8, "book_frame.png"));
    b.add("field", {"0.5,1", "7.5,1", "title", escaped_translation(d, "Title:"), escape(title)});
    b.add("textarea",
          {"0.5,2", "9.25,5", "text", escaped_translation(d, "Contents:"), escape(text)});
    b.add("button_exit", {"3.5,7.1", "3,0.8", "save", escaped_translation(d, "Save")});
    b.append(frame_close_button(10));
    return b.take();
}

// Has no save button; on_book_fields reacts to the names `book_prev` and `book_next`. shown_text
// is a single page, or the whole text when there is no page to show.
std::string book_reader_uidesc(const Default& d, std::string_view owner, std::string_view title,
                               std::string_view shown_text, int64_t page, int64_t page_max) {
    const std::string page_s = std::to_string(page), page_max_s = std::to_string(page_max);
    ScreenBuilder b;
    b.append(frame_head(10, 8, "book_frame_red.png"));
    b.add("label", {"0.5,1", escaped_translation(d, "by @1", {owner})});
    b.add("tableoptions", {"background=#00000000", "highlight=#00000000", "border=false"});
    b.add("table", {"0.4,0.3", "7.5,0.6", "title", "#FFFF00," + escape(title)});
    b.add("textarea", {"0.5,1.6", "9.25,5.4", "", "", escape(shown_text)});
    b.add("button", {"2.4,7.1", "0.8,0.8", "book_prev", "<"});
    b.add("label", {"3.6,7.3", escaped_translation(d, "Page @1 of @2", {page_s, page_max_s})});
    b.add("button", {"6.8,7.1", "0.8,0.8", "book_next", ">"});
    b.append(frame_close_button(10));
    return b.take();
}

// Lines of a text split at each line feed (n line feeds make n + 1 lines).
std::vector<std::string_view> split_lines(std::string_view text) {
    // The views point into `text`, which has to outlive them; book_on_use keeps it in a local
    // string.
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (;;) {
        size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos) break;
        lines.push_back(text.substr(start, lf - start));
        start = lf + 1;
    }
    lines.push_back(text.substr(start));
    return lines;
}

// Pages count from 1: page 2 starts at index lpp and takes up to lpp lines, fewer when the text
// ends first. An empty result makes book_on_use fall back to the whole text.
std::string page_text(const std::vector<std::string_view>& lines, int64_t page) {
    std::string out;
    // Checked before multiplying: a page past the text is empty whatever its number.
    if (page < 1 || static_cast<uint64_t>(page - 1) >= lines.size()) return out;
    const size_t first = static_cast<size_t>(page - 1) * lpp;
    for (size_t i = first; i < first + lpp && i < lines.size(); ++i) {
        out += lines[i];
        out += '\n';
    }
    return out;
}

// Carriage-return line ends (with or without a line feed) become line feeds.
std::string normalize_line_ends(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out += text[i];
        } else {
            out += '\n';
            // A carriage return followed by a line feed is one line end, so the second is skipped;
            // otherwise a blank line would follow each such line.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        }
    }
    return out;
}

// A field of an older book's table as text; tables and other values are not kept.
std::optional<std::string> legacy_field_text(const Value& v) {
    if (v.is_string()) return v.as_string();
    if (v.is_number()) return serialize_number(v.as_number());
    if (v.is_bool()) return std::string(v.as_bool() ? "true" : "false");
    return std::nullopt;
}

// An older book keeps its fields as a serialised table in the legacy text: they replace the
// stack's metadata. A legacy text that is no such table is left as it is.
void convert_legacy_book(ItemStack& stack) {
    // This refers into the stack's own metadata, so that metadata may be replaced only after the
    // last use of `legacy`.
    const std::string& legacy = stack.meta().legacy();
    if (legacy.empty()) return;
    std::optional<Value> table = deserialize(legacy);
    if (!table || !table->is_table()) return;
    StackMeta converted;
    for (const auto& [key, value] : table->as_table()) {
        std::optional<std::string> k = legacy_field_text(key);
        std::optional<std::string> v = legacy_field_text(value);
        // An entry is dropped when its key or value cannot be turned into text; the rest of the
        // table is still kept.
        if (k && v) converted.set_string(*k, *v);
    }
    stack.meta() = std::move(converted);
}

std::string book_description(const Default& d, std::string_view title, std::string_view owner) {
    std::string short_title(title);
    // Sizes are in bytes: a title of 38 stays whole, one of 39 is cut to at most short_title_size
    // bytes and gets three dots.
    if (title.size() > SHORT_TITLE_LIMIT)
        short_title = std::string(utf8_prefix(title, short_title_size)) + "...";
    return d.get_translator("\"@1\" by @2", {short_title, owner});
}

// Rounds up: lpp lines fit one page, and lpp + 1 lines give (2 * lpp) / lpp = 2. An empty text
// counts as one line and so has one page. page_text has to divide by the same lpp.
int64_t count_pages(std::string_view text) {
    const int64_t lines = static_cast<int64_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    return (lines + static_cast<int64_t>(lpp) - 1) / static_cast<int64_t>(lpp);
}

bool is_book(std::string_view name) {
    return name == BOOK || name == BOOK_WRITTEN;
}

bool has_text(const Fields& fields, std::string_view key) {
    auto it = fields.find(key);
    return it != fields.end() && !it->second.empty();
}

// Writes the book from the editor's fields; false when nothing changed.
bool save_book(const Default& d, const ObjectRef& player, ItemStack& wielded,
               const Fields& fields) {
    Server& server = d.server();
    const std::string name = player.get_player_name();
    std::optional<ItemStack> split_off;
    StackMeta meta;
    // A blank book starts from fresh metadata. A single one becomes the written book in place;
    // from a stack of 5, 4 stay blank in the hand and one written book is split off.
    if (wielded.name() == BOOK) {
        if (wielded.count() == 1) {
            wielded.set_name(std::string(BOOK_WRITTEN));
        } else {
            wielded.take_item(1);
            split_off = ItemStack(std::string(BOOK_WRITTEN));
        }
    } else {
        // Starts from a copy of the present metadata, so entries not set below survive. Once a
        // book has an owner, a save by another player is refused; one without an owner takes the
        // writer's name.
        meta = wielded.meta();
        const std::string owner = meta.get_string("owner");
        if (!owner.empty() && owner != name) return false;
    }

    // The caller must have checked that both fields exist, as the iterators are used unchecked.
    // Normalising can only shorten the text, so the byte limit still holds, and it has to precede
    // count_pages, which counts line feeds only.
    const std::string title(utf8_prefix(fields.find("title")->second, max_title_size));
    const std::string text =
        normalize_line_ends(utf8_prefix(fields.find("text")->second, max_text_size));
    meta.set_string("title", title);
    meta.set_string("owner", name);
    meta.set_string("description", book_description(d, title, name));
    meta.set_string("text", text);
    meta.set_int("page", 1);
    meta.set_int("page_max", count_pages(text));

    if (split_off) {
        split_off->meta() = std::move(meta);
        Inventory* inv = player.get_inventory();
        // Without room in the main list the written book is dropped at the player's position
        // rather than lost.
        if (inv && inv->room_for_item("main", *split_off)) {
            inv->add_item("main", *split_off);
        } else {
            server.objects().spawn_item(player.get_pos().value_or(Vec3{}), *split_off);
        }
    } else {
        wielded.meta() = std::move(meta);
    }
    return true;
}

// Turns the page of the wielded book and shows it again; a book without pages stays as it is.
void turn_page(const Default& d, const ObjectRef& player, ItemStack& wielded, bool forward) {
    StackMeta& meta = wielded.meta();
    if (!meta.contains("page")) return;
    int64_t page = meta.get_int("page");
    const int64_t page_max = meta.get_int("page_max");
    // Compared before stepping, so that no stored number can overflow.
    if (forward) {
        // With page_max 3, forward from 3 leads to 1 and back from 1 leads to 3. A stored page
        // beyond the last also goes forward to 1.
        page = page >= page_max ? 1 : page + 1;
    } else {
        page = page <= 1 ? page_max : page - 1;
    }
    meta.set_int("page", page);
    // The new page has to be stored before this call, because book_on_use reads it from the stack
    // to build the screen.
    wielded = d.book_on_use(std::move(wielded), player);
}

// Acts on the stack held when the fields arrive, whatever was held when the screen opened;
// anything but a book is ignored.
void on_book_fields(const Default& d, const std::string& player_name, const Fields& fields) {
    const ObjectRef player = d.server().objects().find_player(player_name);
    if (!player.is_valid()) return;
    ItemStack wielded = player.get_wielded_item();
    if (!is_book(wielded.name())) return;

    if (fields.count("save") && has_text(fields, "title") && has_text(fields, "text")) {
        if (!save_book(d, player, wielded, fields)) return;
    } else if (fields.count("book_next") || fields.count("book_prev")) {
        turn_page(d, player, wielded, fields.count("book_next") > 0);
    }
    // `wielded` is a separate object, so a save or page turn takes effect only here. Without this,
    // a hand that had one book split off would keep its full count.
    player.set_wielded_item(wielded);
}

void register_craft_items(Default& d) {
    Server& server = d.server();
    // Holds a reference to `d`, which therefore has to live as long as the items can be used.
    auto book_use = [&d](ItemStack stack, const ObjectRef& user,
                         const PointedThing&) -> std::optional<ItemStack> {
        return d.book_on_use(std::move(stack), user);
    };
    for (const CraftItemRow& row : kCraftItems) {
        ItemDef def;
        def.name = std::string("default:") + row.name;
        def.description = d.get_translator(row.description);
        def.inventory_image = std::string("default_") + row.name + ".png";
        def.groups = row.groups;
        if (def.name == "default:blueberries") def.on_use = server.routines().item_eat(2, "");
        if (is_book(def.name)) def.on_use = book_use;
        // Metadata belongs to the whole stack, and each written book has its own text and page, so
        // a stack holds just one.
        if (def.name == BOOK_WRITTEN) def.stack_max = 1;
        server.registry().register_craftitem(std::move(def));
    }
}

}  // namespace

// Cuts to at most max_bytes without splitting a UTF-8 character. The text `aé` is three bytes;
// with a limit of 2 the cut falls on the second byte of é, moves back to 1 and leaves `a`.
std::string_view utf8_prefix(std::string_view text, size_t max_bytes) {
    if (text.size() <= max_bytes) return text;
    // Back off over continuation bytes to the start of the character the cut falls in; a
    // character is at most four bytes, so more than three in a row is not UTF-8 and is cut
    // where it is.
    size_t cut = max_bytes;
    for (int back = 0; back < 3 && cut > 0; ++back) {
        if ((static_cast<unsigned char>(text[cut]) & 0xC0) != 0x80) break;
        --cut;
    }
    if ((static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) cut = max_bytes;
    return text.substr(0, cut);
}

// Returns the stack for the caller to put back, since an older book may have been converted. The
// cast holds only for a CraftItems that is part of a Default.
ItemStack CraftItems::book_on_use(ItemStack stack, const ObjectRef& user) const {
    const Default& d = static_cast<const Default&>(*this);
    const std::string reader = user.get_player_name();
    if (reader.empty()) return stack;
    // Has to come before any read of the metadata, because an older book's owner and text are
    // found there only after the conversion.
    convert_legacy_book(stack);

    const StackMeta& meta = stack.meta();
    // The owner starts out as the reader, so a book without one opens in the editor with empty
    // fields.
    std::string title, text, owner = reader, shown;
    int64_t page = 1, page_max = 1;
    if (!meta.get_string("owner").empty()) {
        title = meta.get_string("title");
        text = meta.get_string("text");
        owner = meta.get_string("owner");
        if (meta.contains("page")) {
            page = meta.get_int("page");
            page_max = meta.get_int("page_max");
            shown = page_text(split_lines(text), page);
        }
    }

    // The editor gets the full text, not one page. If the book has no `page` entry, `shown` stays
    // empty and the reader shows everything as page 1 of 1.
    std::string desc =
        owner == reader
            ? book_editor_uidesc(d, title, text)
            : book_reader_uidesc(d, owner, title, shown.empty() ? text : shown, page, page_max);
    d.server().screens().show(reader, std::string(BOOK_SCREEN), std::move(desc));
    return stack;
}

void load_craftitems(Default& d) {
    register_craft_items(d);
    d.register_craft_metadata_copy(std::string(BOOK), std::string(BOOK_WRITTEN));
    d.server().screens().register_on_player_receive_fields(
        [&d](const std::string& player, const std::string& screen_name, const Fields& fields) {
            if (screen_name != BOOK_SCREEN) return false;
            on_book_fields(d, player, fields);
            return true;
        });
}

}  // namespace tessera::default_
