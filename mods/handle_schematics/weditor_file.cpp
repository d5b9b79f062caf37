// World-editor text files: telling the version, reading the node list of each version, and
// the building made of the nodes.
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <functional>

#include "engine/core/serialize.h"
#include "engine/core/value.h"
#include "mods/handle_schematics/handle_schematics.h"

namespace tessera::handle_schematics {

namespace weditor_file {

namespace {

// Compares with the ASCII range directly: `std::isdigit` is undefined for negative `char` values,
// which bytes above 0x7F can be.
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// An optionally signed whole number at `i`; `i` moves past it.
bool signed_number(std::string_view t, size_t& i) {
    // Works on a copy of the position, so `i` stays where it was on failure. A lone "-" has no
    // digits and fails.
    size_t j = i;
    if (j < t.size() && (t[j] == '-' || t[j] == '+')) ++j;
    const size_t digits = j;
    while (j < t.size() && is_digit(t[j])) ++j;
    if (j == digits) return false;
    i = j;
    return true;
}

// Moves `i` past a run of blanks and needs at least one, which is what keeps two numbers apart in
// `has_three_numbers`.
bool spaces(std::string_view t, size_t& i) {
    const size_t start = i;
    while (i < t.size() && is_space(t[i])) ++i;
    return i > start;
}

// Tries every start in the text, so the numbers may follow other characters: "ab 1 -2 3" matches
// from its "1". Only blanks may separate them, so "1,2,3" does not match.
bool has_three_numbers(std::string_view t) {
    for (size_t s = 0; s < t.size(); ++s) {
        size_t i = s;
        if (signed_number(t, i) && spaces(t, i) && signed_number(t, i) && spaces(t, i) &&
            signed_number(t, i))
            return true;
    }
    return false;
}

// Some text without quotes, then "{digits}": the flat table format's references.
bool looks_flat(std::string_view t) {
    // Starts at 1 because a reference needs something before it, at least the outer brace. In
    // "{{2},{3}}" the brace at index 1 is followed by "2}" and matches. In a list such as
    // {{["x"]=1}} the first quote ends the search before any match.
    for (size_t i = 1; i < t.size(); ++i) {
        if (t[i - 1] == '"' || t[i - 1] == '\'') return false;
        if (t[i] != '{') continue;
        size_t j = i + 1;
        while (j < t.size() && is_digit(t[j])) ++j;
        // At least one digit is required, so an empty table "{}" is not taken for a reference.
        if (j > i + 1 && j < t.size() && t[j] == '}') return true;
    }
    return false;
}

// Reads the text as a table, whether or not it begins with "return"; blanks before that word are
// allowed for. The limits bound the size of the input and the number of values, and a result that
// is not a table counts as a failure.
std::optional<Value> read_table_text(std::string_view content) {
    SerializeLimits limits;
    limits.max_input = MAX_TEXT;
    limits.max_values = MAX_VALUES;
    size_t i = 0;
    while (i < content.size() && is_space(content[i])) ++i;
    std::optional<Value> v = content.substr(i).starts_with("return")
                                 ? deserialize(content, nullptr, limits)
                                 : deserialize("return " + std::string(content), nullptr, limits);
    if (!v || !v->is_table()) return std::nullopt;
    return v;
}

// Gives nothing for a value that is not a number or does not fit an `int`, so the cast cannot
// change it. For a coordinate this makes the caller reject the node; for a param the field just
// stays unset.
std::optional<int> small_int(const Value& v) {
    if (!v.is_number()) return std::nullopt;
    const int64_t n = v.as_int();
    if (n < INT32_MIN || n > INT32_MAX) return std::nullopt;
    return static_cast<int>(n);
}

// The metadata of a node: fields hold texts, inventory lists stack strings.
void read_meta(const Value& meta, WeNode& node, const std::function<const Value*(const Value&)>& deref) {
    // `deref` hides the difference between the formats: `load_flat` passes a lookup by table
    // number, `load_list` one that returns the nested table itself. `has_meta` is set even if
    // nothing usable follows, so users must also look at the fields and lists.
    if (!meta.is_table()) return;
    node.has_meta = true;
    if (const Value* fields = deref(meta.get("fields")); fields && fields->table_ptr())
        for (const auto& [k, v] : *fields->table_ptr())
            if (k.is_string() && v.is_string()) node.fields[k.as_string()] = v.as_string();
    const Value* inv = deref(meta.get("inventory"));
    if (!inv || !inv->table_ptr()) return;
    for (const auto& [k, v] : *inv->table_ptr()) {
        const Value* list = deref(v);
        if (!k.is_string() || !list || !list->table_ptr()) continue;
        std::vector<std::string>& slots = node.inventory[k.as_string()];
        const size_t n = list->list_size();
        for (size_t s = 1; s <= n; ++s) {
            const Value& stack = list->get(Value(s));
            // A slot that is not a string becomes an empty one instead of being left out, so the
            // stacks after it keep their slot: {"a", {}, "b"} gives "a", "", "b".
            slots.push_back(stack.is_string() ? stack.as_string() : std::string());
        }
    }
}

// The node's fields in one pass over its entries (a lookup per field would search the table
// seven times); `meta` is set to its "meta" value when asked for.
bool read_node_fields(const Value& t, WeNode& node, const Value** meta = nullptr) {
    // Coordinates are gathered in optionals first, so a missing or unusable one is noticed at the
    // end. By then the name and params may already be set, so a caller must discard the node on
    // false. `meta` points into `t` and is valid only as long as that table is.
    const Table* table = t.table_ptr();
    if (!table) return false;
    std::optional<int> x, y, z;
    for (const auto& [k, v] : *table) {
        if (!k.is_string()) continue;
        const std::string& key = k.as_string();
        if (key == "x") x = small_int(v);
        else if (key == "y") y = small_int(v);
        else if (key == "z") z = small_int(v);
        else if (key == "name") node.name = v.as_string();
        else if (key == "param1") node.param1 = small_int(v);
        else if (key == "param2") node.param2 = small_int(v);
        else if (key == "meta" && meta) *meta = &v;
    }
    if (!x || !y || !z) return false;
    node.x = *x;
    node.y = *y;
    node.z = *z;
    return true;
}

// The list items 1..n with no gap, in order, by one walk over the table (numbers come after
// booleans and before texts, in ascending order).
template <typename Visit>
void for_each_list_item(const Value& list, Visit visit) {
    const Table* table = list.table_ptr();
    if (!table) return;
    double next = 1;
    for (const auto& [k, v] : *table) {
        if (k.is_bool()) continue;
        if (!k.is_number()) return;
        const double n = k.as_number();
        // Keys below the next expected number, such as 0 or a fraction, are passed over, while a
        // key above it means a gap and ends the walk. With keys 0, 1, 1.5, 2 and 4 the items 1 and
        // 2 are visited.
        if (n < next) continue;
        if (n > next || v.is_nil()) return;
        visit(v);
        ++next;
    }
}

// Versions 1 and 2: every table-valued field stands for the list's table of that number. They
// are looked up where they are read, never copied, so a cycle or a much-shared table costs
// nothing and nesting deeper than the format's own is never followed.
std::optional<std::vector<WeNode>> load_flat(std::string_view content, int version) {
    // Table 1 lists the nodes as references. In version 1 a node refers on to a position table and
    // a block table: with {{{2}}, {{3},{4}}, {x=1,y=2,z=3}, {name="a"}} the item {2} leads to
    // table 2, which takes the position from table 3 and the name from table 4. In version 2 the
    // node's table holds these fields itself.
    std::optional<Value> root = read_table_text(content);
    if (!root) return std::nullopt;
    const Value& tables = *root;
    // The returned pointers lead into `root`, which therefore has to outlive every use of them. A
    // reference to a number without a table gives null.
    auto deref = [&](const Value& field) -> const Value* {
        if (!field.is_table()) return nullptr;
        const Value& target = tables.get(field.get(Value(1)));
        return target.is_table() ? &target : nullptr;
    };
    const Value& list = tables.get(Value(1));
    // Without the node list the whole file is refused; a broken node further down is only left
    // out.
    if (!list.is_table()) return std::nullopt;
    std::vector<WeNode> nodes;
    for_each_list_item(list, [&](const Value& item) {
        const Value* t = deref(item);
        if (!t) return;
        WeNode node;
        if (version == 1) {
            const Value* pos = deref(t->get(Value(1)));
            const Value* block = deref(t->get(Value(2)));
            if (!pos || !block) return;
            // Joins the two tables into one, so that version 1 goes through the same field reader
            // and the same checks as the other versions.
            Value merged = Value::table();
            for (const char* k : {"x", "y", "z"}) merged.set(k, pos->get(k));
            for (const char* k : {"name", "param1", "param2"}) merged.set(k, block->get(k));
            if (!read_node_fields(merged, node)) return;
        } else {
            const Value* m = nullptr;
            if (!read_node_fields(*t, node, &m)) return;
            // A node whose metadata reference leads nowhere is dropped altogether. A node with no
            // metadata, or with a value there that is not a table, is kept without any.
            if (m && m->is_table()) {
                const Value* meta = deref(*m);
                if (!meta) return;
                read_meta(*meta, node, deref);
            }
        }
        nodes.push_back(std::move(node));
    });
    return nodes;
}

// Versions 4 and 5: the root is itself the node list and all tables are nested in place, so
// nothing has to be looked up by number. An item that is not a table or lacks a coordinate is
// skipped, and the walk goes on.
std::optional<std::vector<WeNode>> load_list(std::string_view content) {
    std::optional<Value> root = read_table_text(content);
    if (!root) return std::nullopt;
    auto direct = [](const Value& v) -> const Value* { return v.is_table() ? &v : nullptr; };
    std::vector<WeNode> nodes;
    // The number of keys is an upper bound on the list items. `table_ptr` cannot be null here,
    // since `read_table_text` returns nothing but tables.
    nodes.reserve(root->table_ptr()->size());
    for_each_list_item(*root, [&](const Value& t) {
        WeNode node;
        const Value* meta = nullptr;
        if (!t.is_table() || !read_node_fields(t, node, &meta)) return;
        if (meta) read_meta(*meta, node, direct);
        nodes.push_back(std::move(node));
    });
    return nodes;
}

bool parse_int(std::string_view f, int64_t& out) {
    // `std::from_chars` takes a leading "-" but not a "+", so the plus is removed first. The
    // number must then fill the whole piece: "12a" fails, and so does a value too large for 64
    // bits.
    if (!f.empty() && f[0] == '+') f.remove_prefix(1);
    auto [end, ec] = std::from_chars(f.data(), f.data() + f.size(), out);
    return ec == std::errc() && end == f.data() + f.size();
}

// Version 3: one node per line, x y z name param1 param2; the rest of a line is skipped.
std::vector<WeNode> load_lines(std::string_view content, Pos origin) {
    std::vector<WeNode> nodes;
    while (!content.empty()) {
        const size_t eol = content.find('\n');
        std::string_view line = content.substr(0, eol);
        // Without a line break the rest of the text is the last line, and taking all of it ends
        // the loop.
        content.remove_prefix(eol == std::string_view::npos ? content.size() : eol + 1);
        std::string_view f[6];
        size_t i = 0;
        int count = 0;
        // Splits off up to six pieces at blanks. A carriage return counts as a blank, so lines
        // ending in "\r\n" read the same. Fewer than six pieces means the line is skipped below.
        for (; count < 6; ++count) {
            while (i < line.size() && is_space(line[i])) ++i;
            const size_t start = i;
            while (i < line.size() && !is_space(line[i])) ++i;
            if (i == start) break;
            f[count] = line.substr(start, i - start);
        }
        int64_t x = 0, y = 0, z = 0, p1 = 0, p2 = 0;
        // The count is tested first, because only then are all six pieces known to be non-empty
        // and `f[4][0]` may be read. Coordinates may carry a sign, params may not: "1 -2 3
        // default:stone 0 5" is read, while a last piece of "+5" drops the line.
        if (count < 6 || !parse_int(f[0], x) || !parse_int(f[1], y) || !parse_int(f[2], z) ||
            !parse_int(f[4], p1) || !parse_int(f[5], p2) || f[4][0] == '-' || f[5][0] == '-' ||
            f[4][0] == '+' || f[5][0] == '+')
            continue;
        // Far past any record's box; keeps the sum with the origin in range.
        constexpr int64_t FAR = int64_t{1} << 32;
        if (std::abs(x) > FAR || std::abs(y) > FAR || std::abs(z) > FAR) continue;
        WeNode node;
        // The lines hold positions relative to an origin. `load_schematic` passes (0, 0, 0) if the
        // caller has none, which leaves them unchanged.
        node.x = x + origin.x;
        node.y = y + origin.y;
        node.z = z + origin.z;
        node.name = std::string(f[3]);
        // A param of 0 stays unset, as if the field were absent; `analyze_we_file` reads an unset
        // param2 as 0 again. Larger values are capped at the `int` maximum, so 5000000000 becomes
        // 2147483647.
        if (p1 != 0) node.param1 = static_cast<int>(std::min<int64_t>(p1, INT32_MAX));
        if (p2 != 0) node.param2 = static_cast<int>(std::min<int64_t>(p2, INT32_MAX));
        nodes.push_back(std::move(node));
    }
    return nodes;
}

}  // namespace

// Takes the version from a leading "number,extras:" if there is one, and otherwise guesses it from
// the text. With "5,a,b:return {}" the version is 5, the extras are "a" and "b", and the content
// starts after the colon.
Header read_header(std::string_view value) {
    Header h;
    size_t digits = 0;
    while (digits < value.size() && is_digit(value[digits])) ++digits;
    // The character after the digits decides whether this is a header. A version 3 line such as "0
    // 0 0 default:dirt 0 0" also starts with a digit, but a blank follows, so it goes on to the
    // guess.
    if (digits > 0 && digits < value.size() && (value[digits] == ':' || value[digits] == ',' || value[digits] == '-')) {
        const size_t colon = value.find(':');
        // Digits that look like a header but have no colon after them leave the version unset,
        // which makes `load_schematic` refuse the text.
        if (colon == std::string_view::npos) {
            h.content = value;
            return h;
        }
        std::vector<std::string> pieces;
        std::string_view head = value.substr(0, colon);
        while (!head.empty()) {
            const size_t comma = head.find(',');
            std::string_view piece = head.substr(0, comma);
            if (!piece.empty()) pieces.emplace_back(piece);
            head.remove_prefix(comma == std::string_view::npos ? head.size() : comma + 1);
        }
        int version = 0;
        if (!pieces.empty()) {
            const std::string& first = pieces.front();
            auto [end, ec] = std::from_chars(first.data(), first.data() + first.size(), version);
            // The first piece must be a number to its end. A text starting "3-1:" enters this
            // branch, but "3-1" is not one whole number, so no version is set.
            if (ec == std::errc() && end == first.data() + first.size()) h.version = version;
            pieces.erase(pieces.begin());
        }
        h.extra = std::move(pieces);
        h.content = value.substr(colon + 1);
        return h;
    }
    h.content = value;
    const bool brace = value.find('{') != std::string_view::npos;
    // The order matters. Flat text contains braces too, so it must be recognised before the plain
    // brace test, which would call it version 4. The "meta" key tells version 2 from 1. Version 5
    // is never guessed and comes only from a header.
    if (!brace && has_three_numbers(value)) h.version = 3;
    else if (looks_flat(value))
        h.version = value.find("[\"meta\"]") != std::string_view::npos ? 2 : 1;
    else if (brace) h.version = 4;
    return h;
}

std::optional<std::vector<WeNode>> load_schematic(std::string_view value,
                                                  const std::optional<Pos>& we_origin) {
    // The header decides the reader, and no known version means no result. The origin matters only
    // for version 3; the table formats are read with their positions as they stand.
    const Header h = read_header(value);
    if (!h.version) return std::nullopt;
    switch (*h.version) {
        case 1: case 2: return load_flat(h.content, *h.version);
        case 3: return load_lines(h.content, we_origin.value_or(Pos{0, 0, 0}));
        case 4: case 5: return load_list(h.content);
        default: return std::nullopt;
    }
}

}  // namespace weditor_file

std::optional<Binfo> HandleSchematics::analyze_we_file(const std::string& scm,
                                                       const std::optional<Pos>& we_origin) const {
    // `scm` is the path without its ending. The ".wem" file is tried only if the ".we" file cannot
    // be read, not if its content turns out unusable.
    std::optional<std::string> text = read_building_file(scm + ".we", weditor_file::MAX_TEXT);
    if (!text) text = read_building_file(scm + ".wem", weditor_file::MAX_TEXT);
    if (!text) return std::nullopt;
    std::optional<std::vector<WeNode>> nodes = weditor_file::load_schematic(*text, we_origin);
    if (!nodes) return std::nullopt;
    Binfo r;
    // One name lookup per node (its index kept for the second pass), bed membership per name.
    std::map<std::string, int, std::less<>> index_of;
    std::vector<int> node_index(nodes->size(), 0);
    // Name indices count from 1, and the entry at 0 stands for nodes without a name. It keeps this
    // list in step with the indices stored in `node_index`.
    std::vector<char> is_bed(1, 0);
    int64_t mx = 0, my = 0, mz = 0;
    for (size_t k = 0; k < nodes->size(); ++k) {
        const WeNode& n = (*nodes)[k];
        if (n.name.empty()) continue;
        auto [it, added] = index_of.try_emplace(n.name, 0);
        if (added) {
            // Cells store the index as a `uint16_t`, so at most 0xFFFF names fit beside the 0; one
            // more would wrap round in the cast below.
            if (r.nodenames.size() >= 0xFFFF) return std::nullopt;
            r.nodenames.push_back(n.name);
            it->second = static_cast<int>(r.nodenames.size());
            is_bed.push_back(bed_node_names.count(n.name) ? 1 : 0);
        }
        node_index[k] = it->second;
        // Nodes at negative positions do not count towards the size and get no cell, but their
        // name has already been entered in `nodenames`.
        if (n.x < 0 || n.y < 0 || n.z < 0) continue;
        // The size is the highest position plus one, and nothing is shifted towards zero: nodes at
        // x 2..4 give a width of 5 with the first two columns unfilled.
        mx = std::max(mx, n.x + 1);
        my = std::max(my, n.y + 1);
        mz = std::max(mz, n.z + 1);
    }
    // Must come before the casts to `int`: positions are wider than that, and version 3 admits
    // values up to 2^32 before the origin is added.
    if (mx > MAX_RECORD_SIDE || my > MAX_RECORD_SIDE || mz > MAX_RECORD_SIDE) return std::nullopt;
    if (!r.resize({static_cast<int>(mx), static_cast<int>(my), static_cast<int>(mz)}))
        return std::nullopt;
    // The second pass fills the cells, which can only be done once the first has found the size
    // for `resize`. It skips the same nodes that the first left out of the size, so every position
    // lies inside the record.
    for (size_t k = 0; k < nodes->size(); ++k) {
        WeNode& n = (*nodes)[k];
        if (n.name.empty() || n.x < 0 || n.y < 0 || n.z < 0) continue;
        const int x = static_cast<int>(n.x) + 1, y = static_cast<int>(n.y) + 1,
                  z = static_cast<int>(n.z) + 1;
        // Only the low byte is kept, so a param2 of 300 becomes 44; an unset one becomes 0.
        const uint8_t p2 = static_cast<uint8_t>(n.param2.value_or(0) & 0xFF);
        // Metadata positions count from 0 while cells and beds count from 1, hence the step back.
        // Metadata with neither fields nor lists is not recorded. The maps are moved out of the
        // node, which is not read for them again.
        if (n.has_meta && (!n.fields.empty() || !n.inventory.empty()))
            r.metadata.push_back({x - 1, y - 1, z - 1, std::move(n.fields), std::move(n.inventory)});
        const int index = node_index[k];
        r.set_cell(x, y, z, static_cast<uint16_t>(index), p2);
        // Looks up the flag worked out once per name in the first pass, so `bed_node_names` is not
        // searched for every node. The entry repeats the cell's position, param2 and name index.
        if (is_bed[static_cast<size_t>(index)]) {
            ++r.bed_count;
            r.bed_list.push_back({x, y, z, p2, index});
        }
    }
    return r;
}

}  // namespace tessera::handle_schematics
