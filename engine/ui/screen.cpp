/*
 * Reads screen descriptions, texts made of elements such as "label[1,2;Hi]", and also builds them.
 * parse_screen cuts the text into elements, splits and unescapes their arguments and checks each
 * against a table of known kinds; a bad one stays in the result as a "?" element with its reason.
 * The line listing and screen_submission both work from that parsed form. screen_submission plays
 * a player's action against it and yields the fields that would be sent, or an error if the action
 * names something the screen lacks.
 */
#include "engine/ui/screen.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <set>

#include "engine/media/events.h"

namespace tessera {

namespace {

// Computed at compile time. Entries are 0 or 1 because escape uses them as numbers: the sum is the
// count of extra backslashes, and a single one is a step of the write pointer.
constexpr std::array<uint8_t, 256> kEscaped = [] {
    std::array<uint8_t, 256> t{};
    for (unsigned char c : std::string_view("\\[];,")) t[c] = 1;
    return t;
}();

uint8_t needs_escape(char c) {
    // The cast matters where char is signed: a UTF-8 byte above 127 would otherwise be a negative
    // index.
    return kEscaped[static_cast<unsigned char>(c)];
}

// What each element kind takes: a set of allowed arg counts (bit n: n args) or, for the kinds
// that take a free list of args, a lowest count.
struct ElementKind {
    std::string_view name;
    uint32_t counts;  // 0: any count from `min_any` up
    int min_any;
    bool inventory_location;  // its first arg is an inventory location
};

constexpr uint32_t n(int count) {
    // Valid for 0 to 31 only, the width of the mask. n(3) | n(4) is 8 + 16 = 24, which reads as "3
    // or 4 args".
    return 1u << count;
}

// clang-format off
constexpr ElementKind kElementKinds[] = {
    // name                  arg counts               free  location
    {"anchor",               n(1),                    0,    false},
    {"animated_image",       n(7) | n(8),             0,    false},
    {"background",           n(3) | n(4) | n(5),      0,    false},
    {"background9",          n(5),                    0,    false},
    {"bgcolor",              n(1) | n(2) | n(3),      0,    false},
    {"box",                  n(3),                    0,    false},
    {"button",               n(4),                    0,    false},
    {"button_exit",          n(4),                    0,    false},
    {"checkbox",             n(3) | n(4),             0,    false},
    {"container",            n(1),                    0,    false},
    {"container_end",        n(0),                    0,    false},
    {"dropdown",             n(5) | n(6),             0,    false},
    {"field",                n(3) | n(5),             0,    false},
    {"field_close_on_enter", n(2),                    0,    false},
    {"hypertext",            n(4),                    0,    false},
    {"image",                n(3) | n(4),             0,    false},
    {"image_button",         n(5) | n(8),             0,    false},
    {"image_button_exit",    n(5) | n(8),             0,    false},
    {"item_image",           n(3),                    0,    false},
    {"item_image_button",    n(5),                    0,    false},
    {"label",                n(2),                    0,    false},
    {"list",                 n(4) | n(5),             0,    true},
    {"listcolors",           n(2) | n(3) | n(5),      0,    false},
    {"listring",             n(0) | n(2),             0,    true},
    {"no_prepend",           n(0),                    0,    false},
    {"padding",              n(1),                    0,    false},
    {"position",             n(1),                    0,    false},
    {"pwdfield",             n(4),                    0,    false},
    {"real_coordinates",     n(1),                    0,    false},
    {"scroll_container",     n(4) | n(5) | n(6),      0,    false},
    {"scroll_container_end", n(0),                    0,    false},
    {"scrollbar",            n(5),                    0,    false},
    {"scrollbaroptions",     0,                       1,    false},
    {"set_focus",            n(1) | n(2),             0,    false},
    {"size",                 n(1) | n(2),             0,    false},
    {"style",                0,                       1,    false},
    {"style_type",           0,                       1,    false},
    {"table",                n(4) | n(5),             0,    false},
    {"tablecolumns",         0,                       1,    false},
    {"tableoptions",         0,                       0,    false},
    {"tabheader",            n(4) | n(5) | n(6) | n(7), 0,  false},
    {"textarea",             n(5),                    0,    false},
    {"textlist",             n(4) | n(5) | n(6),      0,    false},
    {"tooltip",              n(2) | n(3) | n(4) | n(5), 0,  false},
    {"vertlabel",            n(2),                    0,    false},
};
// clang-format on

const ElementKind* find_kind(std::string_view name) {
    for (const ElementKind& k : kElementKinds)
        if (k.name == name) return &k;
    return nullptr;
}

std::string counts_text(uint32_t counts) {
    std::vector<std::string> parts;
    // Turns a mask back into words: 56 has bits 3, 4 and 5 set and becomes "3, 4 or 5".
    for (int i = 0; i < 32; ++i)
        if (counts & n(i)) parts.push_back(std::to_string(i));
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += i + 1 == parts.size() ? " or " : ", ";
        out += parts[i];
    }
    return out;
}

bool is_int(std::string_view s) {
    // One leading minus is allowed, but "-" alone fails, as nothing is left after it. Only the
    // form is checked, so a number too large for an int passes too.
    if (!s.empty() && s.front() == '-') s.remove_prefix(1);
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// current_player, context, current_name, nodemeta:x,y,z or detached:name.
bool valid_location(const std::vector<std::string>& items) {
    // The argument arrives already split at its commas, so "nodemeta:1,2,3" comes as the three
    // items "nodemeta:1", "2" and "3", while the other forms are a single item.
    if (items.size() == 1) {
        const std::string& l = items[0];
        if (l == "current_player" || l == "context" || l == "current_name") return true;
        // Nine is the length of "detached:", so the size check demands at least one character of
        // name after it.
        return l.size() > 9 && l.compare(0, 9, "detached:") == 0;
    }
    if (items.size() == 3 && items[0].compare(0, 9, "nodemeta:") == 0)
        return is_int(std::string_view(items[0]).substr(9)) && is_int(items[1]) && is_int(items[2]);
    return false;
}

bool valid_name(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::vector<std::vector<std::string>> split_args(std::string_view content) {
    std::vector<std::vector<std::string>> args;
    // No content means no arguments, which is what lets "container_end[]" match a count of 0. Any
    // other content has one argument more than it has unescaped semicolons.
    if (content.empty()) return args;
    std::vector<std::string> items;
    std::string cur;
    for (size_t i = 0; i < content.size(); ++i) {
        char c = content[i];
        if (c == '\\' && i + 1 < content.size()) {
            // The character after a backslash is taken as plain text, so an escaped separator does
            // not split: "1,2;a\;b" gives the items "1" and "2", then the single item "a;b".
            cur += content[++i];
        } else if (c == ',') {
            items.push_back(std::move(cur));
            // A moved-from string has an unspecified value, so it must be cleared before reuse;
            // the same goes for `items` below.
            cur.clear();
        } else if (c == ';') {
            items.push_back(std::move(cur));
            cur.clear();
            args.push_back(std::move(items));
            items.clear();
        } else {
            cur += c;
        }
    }
    // The last item and argument have no separator after them and are stored here. "a;" therefore
    // has two arguments, the second being one empty item.
    items.push_back(std::move(cur));
    args.push_back(std::move(items));
    return args;
}

ScreenElement malformed(std::string_view raw, std::string error) {
    ScreenElement e;
    // valid_name refuses "?", so a malformed element can never be mistaken for a real kind when
    // elements are looked up by name.
    e.name = "?";
    e.raw = std::string(raw);
    e.error = std::move(error);
    return e;
}

// Checks a well-bracketed element against its kind; returns the reason it is malformed.
std::string check_element(const ScreenElement& e) {
    // An empty result means well-formed. The kind is checked first, then the argument count, then
    // the location, and only the first problem is reported: "label[1,2]" holds one argument of two
    // items and gives "label" takes 2 args, not 1.
    const ElementKind* kind = find_kind(e.name);
    if (!kind) return "unknown element \"" + e.name + "\"";
    size_t count = e.args.size();
    // A mask of 0 marks the kinds with a free list. For the others, 32 or more arguments must be
    // ruled out before n() is called, since such a shift is undefined.
    if (kind->counts == 0) {
        if (count < static_cast<size_t>(kind->min_any))
            return "\"" + e.name + "\" needs at least " + std::to_string(kind->min_any) + " args";
    } else if (count >= 32 || !(kind->counts & n(static_cast<int>(count)))) {
        return "\"" + e.name + "\" takes " + counts_text(kind->counts) + " args, not " +
               std::to_string(count);
    }
    // The count is tested because "listring[]" is allowed and has no first argument to look at.
    if (kind->inventory_location && count > 0 && !valid_location(e.args[0]))
        return "unknown inventory location \"" + e.arg(0) + "\"";
    return {};
}

// Spells out line breaks and tabs so that an element takes exactly one line in the listing.
// Backslashes already in the text are not doubled.
std::string one_line(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (char c : raw) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out;
}

}  // namespace

std::string escape(std::string_view text) {
    // The first pass counts the characters to escape, so that the result is allocated once and
    // text with none of them is simply copied.
    size_t extra = 0;
    for (char c : text) extra += needs_escape(c);
    if (extra == 0) return std::string(text);
    // The string starts out as all backslashes and the loop writes only the text, stepping over
    // one place where an escape is due. "a;b" has one extra, so four places are made and only the
    // second keeps its backslash.
    std::string out(text.size() + extra, '\\');
    char* p = out.data();
    for (char c : text) {
        p += needs_escape(c);  // past the backslash already there
        *p++ = c;
    }
    return out;
}

std::string unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Skips the backslash and keeps whatever follows, so a doubled one becomes single. A lone
        // backslash at the very end has nothing to escape and is kept.
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

// Joins the items with commas again. Escapes are already resolved, so an escaped comma inside an
// item looks the same as a separator here; item() keeps them apart. An index past the end gives an
// empty string.
std::string ScreenElement::arg(size_t i) const {
    if (i >= args.size()) return {};
    std::string out;
    for (size_t k = 0; k < args[i].size(); ++k) {
        if (k > 0) out += ',';
        out += args[i][k];
    }
    return out;
}

const std::string& ScreenElement::item(size_t a, size_t i) const {
    // Static so that the reference returned for a missing item stays valid after the call.
    static const std::string none;
    if (a >= args.size() || i >= args[a].size()) return none;
    return args[a][i];
}

// Never fails as a whole. A stray "]", a bad name or a failed check costs one element and reading
// goes on after it; when no bracket is left or the closing one is missing, the rest of the text
// becomes one malformed element and reading ends.
std::vector<ScreenElement> parse_screen(std::string_view desc) {
    std::vector<ScreenElement> out;
    size_t pos = 0;
    const size_t end = desc.size();
    while (pos < end) {
        while (pos < end && is_space(desc[pos])) ++pos;
        if (pos >= end) break;
        size_t start = pos;
        size_t open = desc.find_first_of("[]", pos);
        if (open == std::string_view::npos) {
            out.push_back(malformed(desc.substr(start), "missing ["));
            break;
        }
        // A closing bracket came before any opening one, so the text up to and including it is
        // reported and skipped.
        if (desc[open] == ']') {
            out.push_back(malformed(desc.substr(start, open + 1 - start), "missing ["));
            pos = open + 1;
            continue;
        }
        // The element ends at the first `]` that no backslash escapes.
        size_t i = open + 1;
        while (i < end && desc[i] != ']') i += desc[i] == '\\' ? 2 : 1;
        // A backslash moves the scan by two, so it can land one past the end: in "label[a\" the
        // index goes from 7 to 9 with a size of 8. Hence >= and not ==.
        if (i >= end) {
            out.push_back(malformed(desc.substr(start), "missing ]"));
            break;
        }
        std::string_view raw = desc.substr(start, i + 1 - start);
        std::string_view name = desc.substr(start, open - start);
        // Set before the checks below, so that `continue` always resumes after this element and
        // the loop cannot stall.
        pos = i + 1;
        // The name is everything from the first non-space character up to the bracket, so "label
        // [" is refused for its trailing space.
        if (!valid_name(name)) {
            out.push_back(malformed(raw, "bad element name \"" + std::string(name) + "\""));
            continue;
        }
        ScreenElement e;
        e.name = std::string(name);
        e.args = split_args(desc.substr(open + 1, i - open - 1));
        e.raw = std::string(raw);
        // Has to run before the name and arguments are replaced, as its message is built from
        // them. The raw text is kept for the listing.
        std::string error = check_element(e);
        if (!error.empty()) {
            e.name = "?";
            e.args.clear();
            e.error = std::move(error);
        }
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<std::string> screen_element_lines(std::string_view desc) {
    return screen_element_lines(parse_screen(desc));
}

std::vector<std::string> screen_element_lines(const std::vector<ScreenElement>& elements) {
    std::vector<std::string> lines;
    lines.reserve(elements.size());
    size_t depth = 0;
    for (const ScreenElement& e : elements) {
        // A closing element steps back before its own line is written and an opening one steps in
        // after it, so the two line up with their content two spaces deeper. A closing element
        // with no partner stays at depth 0. Malformed elements are named "?" and do not move the
        // depth.
        bool closes = e.name == "container_end" || e.name == "scroll_container_end";
        if (closes && depth > 0) --depth;
        std::string line(depth * 2, ' ');
        if (e.malformed()) line += "? " + e.error + ": ";
        line += one_line(e.raw);
        lines.push_back(std::move(line));
        if (e.name == "container" || e.name == "scroll_container") ++depth;
    }
    return lines;
}

// The pointers lead into the caller's vector and are good only while it lives and is not changed.
std::vector<const ScreenElement*> find_elements(const std::vector<ScreenElement>& elements,
                                                std::string_view name) {
    std::vector<const ScreenElement*> out;
    for (const ScreenElement& e : elements)
        if (e.name == name) out.push_back(&e);
    return out;
}

bool is_screen_element(std::string_view name) {
    return find_kind(name) != nullptr;
}

namespace {

// Where an element keeps its name and, for buttons, label or, for text fields, default text.
struct Slots {
    // Argument positions counted from 0; -1 means that the element has no such argument.
    int name = -1;
    int value = -1;
};

Slots text_field_slots(const ScreenElement& e) {
    // The slots rely on the counts check_element lets through: a field has either 3 arguments,
    // with its name first, or 5, with its name third. Malformed elements have no arguments and
    // must be skipped before this is asked.
    if (e.name == "field") return e.arg_count() == 3 ? Slots{0, 2} : Slots{2, 4};
    if (e.name == "pwdfield") return {2, -1};
    if (e.name == "textarea") return {2, 4};
    return {};
}

Slots button_slots(const ScreenElement& e) {
    if (e.name == "button" || e.name == "button_exit") return {2, 3};
    // The name and label sit within the shortest allowed form, so the longer image buttons with 8
    // arguments need no case of their own.
    if (e.name == "image_button" || e.name == "image_button_exit" || e.name == "item_image_button")
        return {3, 4};
    return {};
}

// The name slot of an element that sends an event when clicked, or -1.
int event_name_slot(const ScreenElement& e) {
    if (e.name == "table" || e.name == "textlist" || e.name == "dropdown") return 2;
    if (e.name == "checkbox") return 1;
    // [x,y;name;captions;current(;transparent;border)], or with a size slot after x,y.
    if (e.name == "tabheader") return e.arg_count() % 2 == 0 ? 1 : 2;
    return -1;
}

bool is_exit_button(std::string_view name) {
    return name == "button_exit" || name == "image_button_exit";
}

}  // namespace

std::optional<std::map<std::string, std::string, std::less<>>> screen_submission(
    std::string_view desc, const ScreenAction& action, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    std::map<std::string, std::string, std::less<>> fields;
    std::set<std::string, std::less<>> text_fields, event_elements;
    // An action without a pressed button has nothing to find and counts as satisfied from the
    // start.
    bool pressed_found = action.pressed.empty();

    for (const ScreenElement& e : parse_screen(desc)) {
        if (e.malformed()) continue;
        if (Slots t = text_field_slots(e); t.name >= 0) {
            std::string name = e.arg(static_cast<size_t>(t.name));
            if (name.empty()) continue;  // a text without a name cannot be edited or sent
            auto typed = action.typed.find(name);
            // Every named text field is submitted, touched or not: with the typed text if there is
            // one, otherwise with its default, or empty when the kind has none. If two fields
            // share a name, the later one decides.
            fields[name] = typed != action.typed.end()
                               ? typed->second
                               : (t.value >= 0 ? e.arg(static_cast<size_t>(t.value)) : "");
            text_fields.insert(std::move(name));
        } else if (Slots b = button_slots(e); b.name >= 0) {
            std::string name = e.arg(static_cast<size_t>(b.name));
            // Only the pressed button adds a field, its label under its name. Exit variants also
            // add "quit".
            if (name.empty() || name != action.pressed) continue;
            pressed_found = true;
            fields[name] = e.arg(static_cast<size_t>(b.value));
            if (is_exit_button(e.name)) fields["quit"] = "true";
        } else if (int slot = event_name_slot(e); slot >= 0) {
            // Only the names are gathered here; such an element is submitted only if the action
            // carries an event for it.
            event_elements.insert(e.arg(static_cast<size_t>(slot)));
        }
    }

    // The checks wait until the whole screen has been read, because the element an action refers
    // to may come anywhere in it. The first mismatch refuses the whole submission and no partial
    // fields are returned.
    if (!pressed_found) return fail("no button \"" + action.pressed + "\"");
    for (const auto& kv : action.typed)
        if (!text_fields.count(kv.first)) return fail("no text field \"" + kv.first + "\"");
    for (const auto& [name, text] : action.events) {
        if (!event_elements.count(name)) return fail("no element \"" + name + "\" to click");
        // Written last, so an event's text replaces a field of the same name set above.
        fields[name] = text;
    }
    return fields;
}

std::string screen_xy(double x, double y) {
    char buf[72];
    // write_number returns the place just after what it wrote, where the comma and then the second
    // number go. The string is made from the range, so no terminator is needed.
    char* end = write_number(buf, x);
    *end++ = ',';
    end = write_number(end, y);
    return std::string(buf, end);
}

// Arguments are copied as they are, without escaping, so free text must go through escape first or
// a ";" in it would start a new argument. They must not be views of this builder's own text, as
// the resize may move it.
ScreenBuilder& ScreenBuilder::add(std::string_view name,
                                  std::initializer_list<std::string_view> args) {
    // One resize and plain copies: descriptions are built often and grow element by element.
    size_t len = name.size() + 2 + (args.size() > 0 ? args.size() - 1 : 0);
    // The total must match the writes below to the byte. For "label" with "1,2" and "Hi" it is 5
    // for the name, 2 brackets, 1 separator and 5 of text: 13, the length of "label[1,2;Hi]".
    for (std::string_view a : args) len += a.size();
    size_t at = out_.size();
    out_.resize(at + len);
    char* p = out_.data() + at;
    std::memcpy(p, name.data(), name.size());
    p += name.size();
    *p++ = '[';
    bool first = true;
    for (std::string_view a : args) {
        if (!first) *p++ = ';';
        first = false;
        std::memcpy(p, a.data(), a.size());
        p += a.size();
    }
    *p = ']';
    return *this;
}

}  // namespace tessera
