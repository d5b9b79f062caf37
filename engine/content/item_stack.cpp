/*
 * Converts item stacks and their metadata to and from text, and moves items between stacks.
 * ItemStack::from_string splits off name, count and wear, unquote undoes the quoting, and
 * StackMeta::deserialize splits the payload with read_segment; to_string runs the same layers in
 * reverse. Fields read from text go in through set_string, so parsed and hand-set metadata obey
 * the same rules. The stack operations rely on set_count to turn a count of zero into the empty
 * state, which also stands for "nothing left over" and "could not parse".
 */
#include "engine/content/item_stack.h"

#include <charconv>
#include <cstdio>
#include <limits>

#include "engine/content/registry.h"

namespace tessera {

namespace {

constexpr char FIELDS_START = '\x01';
constexpr char KEY_END = '\x02';
constexpr char SEGMENT_END = '\x03';
constexpr char LEGACY_START = '\x04';
constexpr char ESCAPE = '\x1b';

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

bool needs_segment_escape(char c) {
    return c == FIELDS_START || c == KEY_END || c == SEGMENT_END || c == LEGACY_START ||
           c == ESCAPE;
}

// Escaping keeps the reserved bytes out of the contents, so a raw one in the written text is
// structure and read_segment can split on it. A byte 02 in a key, for example, is written as 1B
// 42.
void append_segment(std::string& out, std::string_view s) {
    for (char c : s) {
        if (needs_segment_escape(c)) {
            out += ESCAPE;
            out += static_cast<char>(c + 0x40);
        } else {
            out += c;
        }
    }
}

// Reads an escaped segment up to `end` (consumed); nothing when the text ends first or an
// escape is malformed.
std::optional<std::string> read_segment(std::string_view s, size_t& pos, char end) {
    std::string out;
    while (pos < s.size()) {
        char c = s[pos++];
        if (c == end) return out;
        if (c == ESCAPE) {
            if (pos >= s.size()) return std::nullopt;
            char e = static_cast<char>(s[pos++] - 0x40);
            // Only reserved bytes may be escaped, so a text has one written form: 1B 42 gives back
            // 02, while 1B 61 would give 21 and is refused.
            if (!needs_segment_escape(e)) return std::nullopt;
            out += e;
        } else if (needs_segment_escape(c)) {
            // A raw reserved byte other than `end` means the structure is off, such as a key end
            // inside a value.
            return std::nullopt;
        } else {
            out += c;
        }
    }
    return std::nullopt;
}

std::string quote(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the u < 0x20 test;
        // as unsigned they are copied unchanged.
        auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (u < 0x20 || u == 0x7f) {
                    char buf[5];
                    std::snprintf(buf, sizeof buf, "\\x%02x", u);
                    out += buf;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads a quoted text starting at s[pos] == '"'; pos ends after the closing quote.
std::optional<std::string> unquote(std::string_view s, size_t& pos) {
    if (pos >= s.size() || s[pos] != '"') return std::nullopt;
    ++pos;
    std::string out;
    while (pos < s.size()) {
        char c = s[pos++];
        if (c == '"') return out;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (pos >= s.size()) return std::nullopt;
        char e = s[pos++];
        switch (e) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'x': {
                // Both digits must be there before they are read; pos already stands past the x.
                // \x1b then gives 1 * 16 + 11 = 27.
                if (pos + 2 > s.size()) return std::nullopt;
                int hi = hex_digit(s[pos]), lo = hex_digit(s[pos + 1]);
                if (hi < 0 || lo < 0) return std::nullopt;
                out += static_cast<char>(hi * 16 + lo);
                pos += 2;
                break;
            }
            default:
                return std::nullopt;
        }
    }
    return std::nullopt;
}

// The end check refuses trailing text, so "20x" fails instead of giving 20. A value too large for
// T fails as well: 70000 is no wear, since uint16_t ends at 65535.
template <class T>
std::optional<T> parse_whole(std::string_view s) {
    if (s.empty()) return std::nullopt;
    T value{};
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// The number a metadata field starts with (spaces and a "+" allowed before it); 0 when it
// starts with none.
template <class T>
T parse_leading(std::string_view text) {
    std::string_view s = trim(text);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    T value{};
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    (void)end;
    // A number out of range for T also gives 0, not the nearest limit.
    return ec == std::errc() ? value : T{};
}

// The next space-separated word of `s` from pos (pos moves past it).
std::string_view next_word(std::string_view s, size_t& pos) {
    while (pos < s.size() && is_space(s[pos])) ++pos;
    size_t start = pos;
    while (pos < s.size() && !is_space(s[pos])) ++pos;
    return s.substr(start, pos - start);
}

bool valid_name(std::string_view name) {
    for (char c : name) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || c == '"') return false;
    }
    return true;
}

}  // namespace

// --- StackMeta ---------------------------------------------------------------------------

std::string StackMeta::get_string(std::string_view key) const {
    auto it = fields_.find(key);
    return it == fields_.end() ? std::string() : it->second;
}

void StackMeta::set_string(std::string_view key, std::string_view value) {
    auto it = fields_.find(key);
    // Removing on an empty value keeps stored fields non-empty. Otherwise two stacks could differ
    // by a field that reads like an absent one, and would not merge.
    if (value.empty()) {
        if (it != fields_.end()) fields_.erase(it);
    } else if (it == fields_.end()) {
        fields_.emplace(std::string(key), std::string(value));
    } else {
        // The temporary copy is made before the old text is replaced, so value may be a view into
        // this same field.
        it->second = std::string(value);
    }
}

int64_t StackMeta::get_int(std::string_view key) const {
    return parse_leading<int64_t>(get_string(key));
}

void StackMeta::set_int(std::string_view key, int64_t value) {
    set_string(key, std::to_string(value));
}

double StackMeta::get_float(std::string_view key) const {
    return parse_leading<double>(get_string(key));
}

void StackMeta::set_float(std::string_view key, double value) {
    char buf[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // 0.1 as "0.1"; that takes at most 24 characters.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    set_string(key, ec == std::errc() ? std::string_view(buf, end - buf) : "0");
}

bool StackMeta::contains(std::string_view key) const {
    return fields_.find(key) != fields_.end();
}

std::string StackMeta::serialize() const {
    // Legacy text alone goes out bare unless it starts with byte 01, which deserialize would take
    // for the field form. Such a text is wrapped: 01 'a' becomes 01 04 1B 41 'a' 03.
    if (fields_.empty() && (legacy_.empty() || legacy_.front() != FIELDS_START)) return legacy_;
    std::string out(1, FIELDS_START);
    if (!legacy_.empty()) {
        out += LEGACY_START;
        append_segment(out, legacy_);
        out += SEGMENT_END;
    }
    for (const auto& [key, value] : fields_) {
        append_segment(out, key);
        out += KEY_END;
        append_segment(out, value);
        out += SEGMENT_END;
    }
    return out;
}

std::optional<StackMeta> StackMeta::deserialize(std::string_view text) {
    StackMeta meta;
    if (text.empty() || text.front() != FIELDS_START) {
        meta.legacy_ = std::string(text);
        return meta;
    }
    size_t pos = 1;
    if (pos < text.size() && text[pos] == LEGACY_START) {
        ++pos;
        auto legacy = read_segment(text, pos, SEGMENT_END);
        if (!legacy) return std::nullopt;
        meta.legacy_ = std::move(*legacy);
    }
    while (pos < text.size()) {
        auto key = read_segment(text, pos, KEY_END);
        if (!key) return std::nullopt;
        auto value = read_segment(text, pos, SEGMENT_END);
        if (!value) return std::nullopt;
        // Through set_string a repeated key keeps its last value, and an empty last value removes
        // the field.
        meta.set_string(*key, *value);
    }
    return meta;
}

// --- ItemStack ---------------------------------------------------------------------------

ItemStack ItemStack::from_string(std::string_view raw) {
    std::string_view text = trim(raw);
    size_t pos = 0;
    std::string_view name = next_word(text, pos);
    if (name.empty() || !valid_name(name)) return {};

    uint32_t count = 1;
    uint16_t wear = 0;
    std::string_view word = next_word(text, pos);
    if (!word.empty()) {
        // Metadata needs both numbers before it: a quoted text in the place of count or wear is no
        // number and makes the whole string invalid.
        auto c = parse_whole<uint32_t>(word);
        if (!c) return {};
        count = *c;
        word = next_word(text, pos);
        if (!word.empty()) {
            auto w = parse_whole<uint16_t>(word);
            if (!w) return {};
            wear = *w;
        }
    }
    ItemStack stack(std::string(name), count, wear);

    while (pos < text.size() && is_space(text[pos])) ++pos;
    if (pos < text.size()) {
        std::string payload;
        if (text[pos] == '"') {
            auto q = unquote(text, pos);
            if (!q || !trim(text.substr(pos)).empty()) return {};
            payload = std::move(*q);
        } else {
            payload = std::string(text.substr(pos));
        }
        auto meta = StackMeta::deserialize(payload);
        if (!meta) return {};
        // An empty stack must carry no metadata, or it would not equal a default-made one. A count
        // of 0 therefore drops the payload.
        if (!stack.empty()) stack.meta_ = std::move(*meta);
    }
    return stack;
}

ItemStack ItemStack::from_string(std::string_view text, const Registry& reg) {
    ItemStack stack = from_string(text);
    if (!stack.empty()) stack.name_ = reg.resolve(stack.name_);
    return stack;
}

std::string ItemStack::to_string() const {
    if (empty()) return {};
    std::string out = name_;
    bool has_meta = !meta_.empty();
    // The words are read by position, so a later one forces out those before it: wear 5 on a
    // single item gives "name 1 5".
    if (count_ != 1 || wear_ != 0 || has_meta) out += " " + std::to_string(count_);
    if (wear_ != 0 || has_meta) out += " " + std::to_string(wear_);
    if (has_meta) out += " " + quote(meta_.serialize());
    return out;
}

uint32_t ItemStack::get_stack_max(const Registry& reg) const {
    const ItemDef* def = reg.find_item(name_);
    if (!def) return 99;
    // The type decides before the stored limit, since an override may have changed stack_max on a
    // tool.
    if (def->type == ItemType::Tool) return 1;
    return def->stack_max == 0 ? 1 : def->stack_max;
}

uint32_t ItemStack::get_free_space(const Registry& reg) const {
    uint32_t max = get_stack_max(reg);
    // A stack can hold more than the maximum, as the parser and set_count do not cap it; plain
    // subtraction would then wrap round.
    return count_ >= max ? 0 : max - count_;
}

bool ItemStack::is_known(const Registry& reg) const {
    return reg.is_known(name_);
}

ItemStack ItemStack::add_item(const ItemStack& item, const Registry& reg) {
    // Merging needs the same name, so the item's limit is this stack's limit too.
    return add_item(item, item.get_stack_max(reg));
}

ItemStack ItemStack::add_item(const ItemStack& item, uint32_t stack_max) {
    if (item.empty()) return {};
    if (empty()) {
        *this = item;
        if (count_ <= stack_max) return {};
        ItemStack rest = item;
        // Must come before set_count below, which lowers count_. With 120 items and a limit of 99,
        // rest gets 21 and this stack keeps 99. A limit of 0 empties this stack again and returns
        // everything.
        rest.set_count(count_ - stack_max);
        set_count(stack_max);
        return rest;
    }
    if (!can_merge(item)) return item;
    // With 90 here, 20 offered and a limit of 99, room is 9, so 9 move and 11 come back. count_
    // ends at stack_max at most.
    uint32_t room = count_ >= stack_max ? 0 : stack_max - count_;
    uint32_t moved = item.count() < room ? item.count() : room;
    count_ += moved;
    ItemStack rest = item;
    // When all have moved, the 0 normalizes rest to the empty stack that item_fits and other
    // callers test for.
    rest.set_count(item.count() - moved);
    return rest;
}

bool ItemStack::item_fits(const ItemStack& item, const Registry& reg) const {
    ItemStack copy = *this;
    return copy.add_item(item, reg).empty();
}

ItemStack ItemStack::take_item(uint32_t n) {
    ItemStack taken = peek_item(n);
    // Taking the last item also clears name, wear and metadata, so the taken part is copied out
    // first.
    set_count(count_ - taken.count());
    return taken;
}

ItemStack ItemStack::peek_item(uint32_t n) const {
    if (empty() || n == 0) return {};
    ItemStack taken = *this;
    taken.set_count(n < count_ ? n : count_);
    return taken;
}

// From a wear of 65000, adding 535 leaves the tool whole at 65535 and adding 536 breaks it.
// Breaking clears the whole stack, whatever its count.
bool ItemStack::add_wear(uint32_t amount) {
    if (empty() || amount == 0) return false;
    if (uint32_t{wear_} + amount >= 65536) {
        clear();
        return true;
    }
    wear_ = static_cast<uint16_t>(wear_ + amount);
    return false;
}

bool ItemStack::can_merge(const ItemStack& other) const {
    return name_ == other.name_ && wear_ == other.wear_ && meta_ == other.meta_;
}

}  // namespace tessera
