#pragma once
// The console of the server program: one command a line, printing what players would see.
// help_text() is the full description of the commands and of the output lines.
//
// Every command either succeeds, printing its own lines, then the events it caused, then
// `ok`; or prints exactly one `error <reason>` line and leaves the world as it was. No
// exception escapes execute().
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessera {

class Server;

class Console {
public:
    // Installs a log sink on the server's logger (action, warning and error lines), removed
    // again by the destructor; the console must not outlive the server.
    Console(Server& server, std::ostream& out);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Made from the command table, as are the usage errors.
    static std::string help_text();
    // The usage of every command, in --help order (its first word the command's name).
    static std::vector<std::string> command_usages();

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

    Server& server_;
    std::ostream& out_;
    std::vector<std::string> pending_;
    int sink_id_ = 0;
    bool quit_ = false;
};

}  // namespace tessera
