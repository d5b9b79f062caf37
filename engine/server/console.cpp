/*
 * Runs text commands against the server, one line at a time, and writes what they print, what they
 * caused and whether they succeeded. The constructor joins the engine's command sections with the
 * caller's and adds a log sink; `execute` looks up the first word, checks the argument count
 * against the usage and calls the row's handler. Events and log lines gather in `pending_` in the
 * order they happened, and are written before a command's output or between that output and its
 * closing `ok`. Help and usage lists are built from the same sections, so they follow the command
 * tables.
 */
#include "engine/server/console.h"

#include <exception>
#include <map>
#include <stdexcept>
#include <ostream>

#include "engine/core/log.h"
#include "engine/mapgen/mapgen.h"
#include "engine/media/events.h"
#include "engine/server/console_run.h"
#include "engine/server/server.h"

namespace tessera {

using console::CommandRow;
using console::CommandSection;
using console::fail;

namespace {

// Built on the first call and kept for the life of the program, so later calls return the same
// sections.
const std::vector<CommandSection>& engine_sections() {
    static const std::vector<CommandSection> all = {
        console::player_commands(),
        console::action_commands(),
        console::looking_commands(),
        console::world_commands(),
    };
    return all;
}

// The engine's sections, then `more`.
template <class Fn>
void each_section(const std::vector<CommandSection>& more, Fn fn) {
    for (const CommandSection& s : engine_sections()) fn(s);
    for (const CommandSection& s : more) fn(s);
}

// Whether `n` arguments fit the usage: its plain words are required, each `[...]` group is
// given whole or not at all (groups in order), a last word ending in `...` takes any number,
// as does a word that takes the rest of the line.
bool arity_fits(const CommandRow& row, size_t n) {
    // Split at spaces alone: a usage word such as `#ID` is a placeholder, not a comment.
    std::vector<console::Word> words;
    std::string_view u = row.usage;
    for (size_t i = 0; i < u.size();) {
        size_t j = u.find(' ', i);
        if (j == std::string_view::npos) j = u.size();
        // Runs of blanks add no empty word, which keeps `front()` and `back()` below valid.
        if (j > i) words.push_back({u.substr(i, j - i), i});
        i = j + 1;
    }
    size_t required = 0;
    std::vector<size_t> groups;
    bool open_ended = row.rest_of_line;
    bool in_group = false;
    // Word 0 is the command's own name and does not count as an argument.
    for (size_t i = 1; i < words.size(); ++i) {
        std::string_view w = words[i].text;
        if (w.front() == '[') {
            in_group = true;
            groups.push_back(0);
        }
        // Inside a group each word counts toward that group, whatever its ending. `[X Y]` splits
        // into `[X` and `Y]` and makes one group of 2.
        if (in_group) {
            ++groups.back();
        } else if (w.size() > 3 && w.substr(w.size() - 3) == "...") {
            open_ended = true;
        } else {
            ++required;
        }
        if (w.back() == ']') in_group = false;
    }
    // Without an upper limit only the required words matter; the group sizes are not looked at.
    if (open_ended) return n >= required;
    size_t fits = required;
    if (n == fits) return true;
    // `fits` grows group by group. For `cmd A [B C] [D]` it goes 1, 3, 4, so 2 arguments are
    // refused, and D cannot be given without B and C.
    for (size_t g : groups)
        if (n == (fits += g)) return true;
    return false;
}

// A usage and its summary: the summary in a column (after a long usage, from the next line),
// wrapped to the width of a terminal.
std::string help_row(std::string_view head, std::string_view summary) {
    constexpr size_t COLUMN = 29;
    constexpr size_t WIDTH = 100;
    std::string text = "  " + std::string(head);
    // A head of up to 25 bytes stays on the summary's line (2 + 25 + 2 = 29). A longer one gets a
    // line of its own, so the padding below cannot go negative and at least two blanks separate
    // the two.
    if (text.size() + 2 > COLUMN) text += "\n";
    size_t line_start = text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1;
    text += std::string(COLUMN - (text.size() - line_start), ' ');
    // Split at single blanks, so that a double blank inside the summary stays.
    size_t column = COLUMN;
    std::string_view rest = summary;
    // `first` lets an empty summary pass through once, and keeps the first word from being wrapped
    // or given a blank.
    for (bool first = true; !rest.empty() || first; first = false) {
        const size_t blank = rest.find(' ');
        const std::string_view word = rest.substr(0, blank);
        rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
        // At column 95 a word of 4 bytes still fits (95 + 1 + 4 = 100), while one of 5 starts a
        // new line, which takes the place of the blank. A word wider than the column is not cut.
        if (!first && !word.empty() && column + 1 + word.size() > WIDTH) {
            text += "\n" + std::string(COLUMN, ' ');
            column = COLUMN;
        } else if (!first) {
            text += ' ';
            ++column;
        }
        text += word;
        column += word.size();
    }
    return text + "\n";
}

}  // namespace

Console::Console(Server& server, std::ostream& out, std::vector<CommandSection> more)
    : server_(server), out_(out) {
    each_section(more, [&](const CommandSection& s) { sections_.push_back(s); });
    // The map points into `sections_`, so it is filled only once that vector is complete; growing
    // it could move the rows.
    std::map<std::string_view, const CommandRow*> by_name;
    for (const CommandSection& s : sections_)
        for (const CommandRow& row : s.rows) {
            auto [it, fresh] = by_name.emplace(row.name(), &row);
            if (!fresh)
                throw std::invalid_argument("console command " + std::string(row.name()) +
                                            " is given twice: `" + it->second->usage + "` and `" +
                                            row.usage + "`");
        }
    // Added last: a duplicate name throws before this, and since no destructor runs for a
    // half-built console, a sink added earlier would stay behind with a dangling `this`.
    sink_id_ = server_.log().add_sink([this](LogLevel level, std::string_view message) {
        if (level != LogLevel::Error && level != LogLevel::Warning && level != LogLevel::Action)
            return;
        // Events raised before this message are queued first, so the output keeps the true order.
        collect_events();
        pending_.push_back("log " + single_log_line(level, message));
    });
}

// The sink captures `this`, so it must go before the console does; the server therefore has to
// outlive the console.
Console::~Console() {
    server_.log().remove_sink(sink_id_);
}

void Console::collect_events() {
    for (const Event& e : server_.events().drain()) pending_.push_back(e.line());
}

void Console::print_pending() {
    for (const std::string& l : pending_) write_line(l);
    pending_.clear();
}

void Console::write_line(std::string_view line) {
    // Player text and stored text reach the terminal only escaped; the game's own colour
    // escapes (screens, display elements) are kept, as transcripts show them.
    std::string safe;
    safe.reserve(line.size() + 1);
    // The line's own newline is added after escaping, so it stays a real line end.
    append_escaped(safe, line, true);
    safe += '\n';
    out_ << safe;
}

void Console::flush() {
    collect_events();
    print_pending();
    out_.flush();
}

// Names are unique, as the constructor checks, so the first match is the only one. The pointer
// leads into `sections_`.
const CommandRow* Console::find_command(std::string_view name) const {
    for (const CommandSection& s : sections_)
        for (const CommandRow& row : s.rows)
            if (row.name() == name) return &row;
    return nullptr;
}

std::vector<std::string> Console::command_usages(const std::vector<CommandSection>& more) {
    std::vector<std::string> out;
    each_section(more, [&](const CommandSection& s) {
        for (const CommandRow& row : s.rows) out.push_back(row.usage);
    });
    return out;
}

std::string Console::help_text(const std::vector<CommandSection>& more) {
    const std::string limit = std::to_string(MAP_LIMIT);
    std::string text =
        "Console: one command a line, from standard input or the --script file.\n"
        "  A word starting with # (other than an object id #ID) starts a comment to the end of the "
        "line.\n"
        "  Positions are x,y,z: whole numbers within -" +
        limit + ".." + limit +
        " (move also takes fractions).\n"
        R"(  An inventory slot is LOCATION:LIST:INDEX with LOCATION player (the acting player),
  node@x,y,z or detached@NAME, and INDEX counted from 1.
  Percent-encoded words (meta and field keys and values, screen names) write a byte as %XX;
  the console writes every byte outside ! to ~, and % = #, that way.
  The acting player NAME must be in (joined). Time only moves by step; block timers and
  periodic block actions run only within active_block_range sections of a player.
)";
    each_section(more, [&](const CommandSection& s) {
        text += "\n" + s.title + "\n";
        for (const CommandRow& row : s.rows) text += help_row(row.usage, row.summary);
    });
    text += "\nMap generators (setting mg_name; a world keeps its own in world.conf):\n";
    for (const MapgenKindInfo& k : MAPGEN_KINDS) {
        // The default generator is marked `(new worlds)` by comparing names, so the mark follows
        // `MAPGEN_DEFAULT_KIND`.
        const bool is_default = std::string_view(k.name) == MAPGEN_DEFAULT_KIND;
        text += help_row(std::string(k.name) + (is_default ? " (new worlds)" : ""), k.summary);
    }
    text += R"(
Output, one line each, first word its kind:
  chat screen close hud sound particle   what players were shown or heard
  log LEVEL: MESSAGE                     log lines of level action, warning and error
  node column meta inv light timer object player record hotbar time find nodes found
  dir file                               results of the looking commands (column also
                                         prints indented "  Y NAME" lines)
  ok [...]                               the command is done
  error REASON                           the command was refused; nothing changed
  A command prints its own lines, then the events it caused, then ok; a refused command
  prints exactly one error line. Numbers are in shortest form; player positions and
  looks are rounded to 3 decimals, the time of day to 6. Control bytes in any line are
  written as \n, \r, \t or \xNN (the game's colour escapes stay); an error line repeats at
  most 200 bytes of its input.
)";
    return text;
}

// Returns false only when the command ended in an error. A line without words counts as success
// but prints no `ok`.
bool Console::execute(std::string_view line) {
    // What happened before this command (steps outside the console) comes first.
    collect_events();
    print_pending();

    console::Run r{server_, line, console::split_words(line)};
    if (r.words.empty()) return true;
    r.collect_events = [this] { collect_events(); };
    const std::string_view name = r.words[0].text;
    bool ok = true;
    try {
        const CommandRow* cmd = find_command(name);
        if (!cmd) fail("unknown command " + console::in_quotes(name) + " (see --help)");
        r.usage = cmd->usage;
        // Checked before the handler runs, so a wrong argument count changes nothing.
        if (!arity_fits(*cmd, r.args())) r.usage_error();
        if (!cmd->run) fail("command " + console::in_quotes(name) + " has no handler here");
        cmd->run(r);
        // Once set, `quit_` stays set. A handler that throws skips this line, so its quit request
        // is lost.
        quit_ = quit_ || r.quit;
    } catch (const console::CommandError& e) {
        // A `CommandError` is a refusal and prints its reason alone; the handlers below mark
        // anything else as `internal`.
        write_line(std::string("error ") + e.what());
        ok = false;
    } catch (const std::exception& e) {
        write_line(std::string("error internal: ") + e.what());
        ok = false;
    } catch (...) {
        out_ << "error internal: unknown exception" << '\n';
        ok = false;
    }
    // Lines the handler had put in `r.out` before it threw are dropped, which leaves the error
    // line as the command's only output.
    if (!ok) {
        // Whatever the failed command caused is shown with the next output.
        out_.flush();
        return false;
    }
    // A command's own `ok ...` line (moveitem, refused actions) ends its output.
    std::string last_ok;
    // `rfind` with position 0 tests only the start of the line. The line is held back so that
    // events come before it: with `r.out` holding `inv ...` and `ok 3`, the output is `inv ...`,
    // the events, then `ok 3`.
    if (!r.out.empty() && r.out.back().rfind("ok", 0) == 0) {
        last_ok = std::move(r.out.back());
        r.out.pop_back();
    }
    for (const std::string& l : r.out) write_line(l);
    collect_events();
    print_pending();
    write_line(last_ok.empty() ? "ok" : last_ok);
    out_.flush();
    return true;
}

// Encoding `%` itself is what lets `percent_decode` restore the text exactly: `a b` becomes
// `a%20b`, and `%` becomes `%25`.
std::string Console::percent_encode(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Where `char` is signed, bytes from 0x80 up would be negative and index outside `hex`.
        auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c >= 0x7F || c == '%' || c == '=' || c == '#') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

// Accepts hex digits of either case and copies every byte outside a `%XX` group as it is. Decoding
// happens once: `%2541` gives `%41`, not `A`.
std::optional<std::string> Console::percent_decode(std::string_view text) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Two digits must follow: `%4` at the end of the text fails the whole decode, while `%41`
        // just fits.
        if (i + 2 >= text.size()) return std::nullopt;
        int hi = digit(text[i + 1]), lo = digit(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // `%3D` gives 3 * 16 + 13 = 61, the `=` sign.
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

}  // namespace tessera
