#pragma once
// Inside the console: the command table's row type, the command being run, and the word
// readers and number writers every command shares. Only the console's own files include this.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/pos.h"

namespace tessera {

class Server;
class ObjectRef;
class ItemStack;

namespace console {

// A refused command: its text becomes the one `error` line.
struct CommandError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const std::string& why);

// A word of the line, with where it starts (for commands that take the rest of the line).
struct Word {
    std::string_view text;
    size_t start;
};

// Splits at blanks; a word starting with `#` that is not an object id (`#` and digits) starts
// a comment that runs to the end of the line.
std::vector<Word> split_words(std::string_view line);

// Shortest text of a number rounded to `decimals` places (never "-0").
std::string num(double v, int decimals);
std::string cell_text(Pos p);
std::string point_text(Vec3 v);
// At most the first 200 bytes of `s` (then "..."): what an error line repeats of the input.
std::string echo(std::string_view s);
std::string in_quotes(std::string_view s);

double parse_real(std::string_view w, const std::string& what);
int64_t parse_whole(std::string_view w, const std::string& what, int64_t lo, int64_t hi);
std::vector<std::string_view> split_commas(std::string_view s);
// Whole numbers within the map limit.
Pos parse_cell(std::string_view w);
// Fractions allowed, within the map limit.
Vec3 parse_point(std::string_view w);
// `#` and digits; nothing for a word that does not start with `#`.
std::optional<uint32_t> parse_object_id(std::string_view w);
bool is_face_neighbour(Pos a, Pos b);

// One command being run: its words, the server, and the lines it prints itself.
struct Run {
    Server& server;
    std::string_view line;
    std::vector<Word> words;
    const char* usage = "";
    std::vector<std::string> out{};
    bool quit = false;
    // Moves the events recorded so far into the console's output (a long `step` drains after
    // every step so that the record cannot overflow).
    std::function<void()> collect_events{};

    size_t args() const { return words.size() - 1; }
    std::string_view arg(size_t i) const { return words[i + 1].text; }
    // The line from argument i to its end (blanks inside kept, trailing blanks dropped).
    std::string rest(size_t i) const;
    [[noreturn]] void usage_error() const;

    ObjectRef online(std::string_view name) const;
    std::string known_player(std::string_view name) const;
    // Emerges the cell's area; a cell that still has no section cannot be used.
    void loaded(Pos p) const;
    ItemStack stack(std::string_view text) const;
    // `ok refused` ends the output when the game did not accept the action.
    void done(bool accepted);
};

// One command: its usage (the first word is the command's name; `[...]` groups are optional,
// a last word ending in `...` repeats), a one-line summary for --help, and its handler.
// `rest_of_line`: the last word of the usage takes the rest of the line, blanks included.
struct CommandRow {
    const char* usage;
    const char* summary;
    void (*run)(Run&);
    bool rest_of_line = false;
};

struct CommandSection {
    const char* title;
    std::vector<CommandRow> rows;
};

// The sections in --help order, one per file.
CommandSection player_commands();
CommandSection action_commands();
CommandSection looking_commands();
CommandSection world_commands();
CommandSection path_commands();

}  // namespace console
}  // namespace tessera
