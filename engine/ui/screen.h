#pragma once
// Screen descriptions: the text a screen is sent as, a sequence of elements
// `name[arg;arg;...]` where an arg may be a comma list (`size[10,9.1]`,
// `list[current_player;main;2.5,8.33;5,1;]`). Inside an element, `\` takes the next byte
// literally; every text that comes from outside the code (typed by a player, stored in
// metadata, a translation, a name) goes through escape() before it is written into a
// description, so that it can never end its arg or element.
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessera {

// Puts a backslash before every `\`, `[`, `]`, `;` and `,`. Strips nothing:
// unescape(escape(s)) == s for every byte string.
std::string escape(std::string_view text);
// Removes one level of escaping: a backslash is dropped and the byte after it kept as it is.
// A lone backslash at the very end (which escape() never writes) is kept.
std::string unescape(std::string_view text);

struct ScreenElement {
    std::string name;  // "?" for a malformed element
    // Each arg's comma-separated items, unescaped. `name[]` has no args.
    std::vector<std::vector<std::string>> args;
    std::string raw;    // the element as written, from its name to its closing bracket
    std::string error;  // why it is malformed; "" when it is not

    bool malformed() const { return name == "?"; }
    size_t arg_count() const { return args.size(); }
    // The arg's items joined by commas; "" when there is no such arg.
    std::string arg(size_t i) const;
    // One item; "" when there is no such item.
    const std::string& item(size_t arg, size_t item) const;
};

// Reads a description into its elements. Never fails: an element with an unknown name, a
// count of args that its kind does not take, an unknown inventory location, a missing
// bracket or stray text is returned as an element named "?" with its raw text and the
// reason, and reading goes on after it. Whitespace between elements is skipped.
std::vector<ScreenElement> parse_screen(std::string_view desc);

// One line per element for the console: the element as written (line breaks inside it shown
// as \n), indented two spaces per open container; a malformed one as "? <reason>: <raw>".
std::vector<std::string> screen_element_lines(std::string_view desc);
std::vector<std::string> screen_element_lines(const std::vector<ScreenElement>& elements);

// The elements of one kind, in order.
std::vector<const ScreenElement*> find_elements(const std::vector<ScreenElement>& elements,
                                                std::string_view name);

// Whether `name` is an element kind the format knows.
bool is_screen_element(std::string_view name);

// What a player did on a screen, for building the fields a client sends.
struct ScreenAction {
    std::string pressed;  // name of the button pressed; "" : none (Enter in a text field)
    // Text typed into text fields, by field name; other text fields keep their defaults.
    std::map<std::string, std::string, std::less<>> typed;
    // Event texts of clicked tables, text lists, tab headers, dropdowns and checkboxes, by
    // name ("CHG:2", "2", "true"...); those not clicked send nothing.
    std::map<std::string, std::string, std::less<>> events;
};

// The fields a client sends for `action` on the screen `desc`: every named text field
// (hidden ones included) with its text, the pressed button with its label as value (and
// "quit" = "true" for an exit button), and the given events. Nothing when the action names
// a button, text field or event element that the screen does not have; `error` says which.
std::optional<std::map<std::string, std::string, std::less<>>> screen_submission(
    std::string_view desc, const ScreenAction& action, std::string* error = nullptr);

// "x,y" in shortest number form, for positions and sizes.
std::string screen_xy(double x, double y);

// Appends elements to a description. Args are written as given: escape outside text first.
class ScreenBuilder {
public:
    ScreenBuilder() = default;
    explicit ScreenBuilder(size_t reserve) { out_.reserve(reserve); }

    ScreenBuilder& add(std::string_view name, std::initializer_list<std::string_view> args = {});
    // Appends already written description text (another builder's output, a stored screen).
    ScreenBuilder& append(std::string_view desc) {
        out_ += desc;
        return *this;
    }

    const std::string& str() const { return out_; }
    std::string take() { return std::move(out_); }

private:
    std::string out_;
};

}  // namespace tessera
