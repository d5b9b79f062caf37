#pragma once
// The console of the server program: one command a line, printing what players would see.
// help_text() is the full description of the commands and of the output lines.
//
// Every command either succeeds, printing its own lines, then the events it caused, then
// `ok`; or prints exactly one `error <reason>` line and leaves the world as it was. No
// exception escapes execute().
//
// Its commands are a table of rows (usage, summary, handler): the engine's own, and those the
// program hands over when it makes the console (the packages' commands, bound to them).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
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

// --- the word readers and number writers every command shares; each fails with the one
// `error` line when the word does not read ------------------------------------------------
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
// Percent-decoded (see Console::percent_encode).
std::string parse_encoded(std::string_view w);
bool is_face_neighbour(Pos a, Pos b);

// One command being run: its words, the server, and the lines it prints itself.
struct Run {
    Server& server;
    std::string_view line;
    std::vector<Word> words;
    std::string_view usage = "";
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

    // A line of the command's own output (printed before the events it caused).
    void print(std::string line) { out.push_back(std::move(line)); }
    // Refuses the command: `error WHY` is all it prints.
    [[noreturn]] static void fail(const std::string& why) { console::fail(why); }
    // `ok refused` ends the output when the game did not accept the action.
    void done(bool accepted);

    ObjectRef online(std::string_view name) const;
    std::string known_player(std::string_view name) const;
    // Emerges the cell's area; a cell that still has no section cannot be used.
    void loaded(Pos p) const;
    ItemStack stack(std::string_view text) const;
};

// One command: its usage (the first word is the command's name; `[...]` groups are optional,
// a last word ending in `...` repeats), a one-line summary for --help, and its handler (empty
// in a row that only describes the command, as --help gathers them).
// `rest_of_line`: the last word of the usage takes the rest of the line, blanks included.
struct CommandRow {
    std::string usage;
    std::string summary;
    std::function<void(Run&)> run;
    bool rest_of_line = false;

    std::string_view name() const { return std::string_view(usage).substr(0, usage.find(' ')); }
};

struct CommandSection {
    std::string title;
    std::vector<CommandRow> rows;
};

}  // namespace console

class Console {
public:
    // Installs a log sink on the server's logger (action, warning and error lines), removed
    // again by the destructor; the console must not outlive the server. `more` are commands
    // besides the engine's own (the packages'), in --help order after them. A command name
    // given twice throws std::invalid_argument naming both rows.
    Console(Server& server, std::ostream& out, std::vector<console::CommandSection> more = {});
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Made from the command table, as are the usage errors.
    static std::string help_text(const std::vector<console::CommandSection>& more = {});
    // The usage of every command, in --help order (its first word the command's name).
    static std::vector<std::string> command_usages(
        const std::vector<console::CommandSection>& more = {});

    // Runs one line; blank lines and comments print nothing. false when it printed `error`.
    bool execute(std::string_view line);
    bool quit_requested() const { return quit_; }
    // Prints the events and log lines recorded since the last output (steps run outside the
    // console's own commands).
    void flush();

    // Percent-encoding of console words: bytes other than 0x21..0x7E, and `%`, `=`, `#`,
    // become %XX, so that any text fits in one word of one line.
    static std::string percent_encode(std::string_view text);
    // Nothing on a `%` not followed by two hex digits.
    static std::optional<std::string> percent_decode(std::string_view text);

private:
    // Moves new events into the pending output, keeping them in the order they happened
    // relative to log lines.
    void collect_events();
    void print_pending();
    void write_line(std::string_view line);
    const console::CommandRow* find_command(std::string_view name) const;

    Server& server_;
    std::ostream& out_;
    std::vector<console::CommandSection> sections_;
    std::vector<std::string> pending_;
    int sink_id_ = 0;
    bool quit_ = false;
};

}  // namespace tessera
