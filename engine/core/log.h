#pragma once
// Levelled logging through a Logger object handed to whoever logs; sinks receive each line and
// tests may capture the lines instead of (or as well as) sending them on.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessera {

enum class LogLevel { None, Error, Warning, Action, Info, Verbose };

// "none", "error", "warning", "action", "info", "verbose".
std::string_view log_level_name(LogLevel level);
std::optional<LogLevel> parse_log_level(std::string_view name);

// "level: message" on one line: line breaks and other control bytes inside the message (a sign
// text, a chat line) are escaped (append_escaped), so that text from players can never forge a
// line of its own.
std::string single_log_line(LogLevel level, std::string_view message);
// Appends `text` with its control bytes (below 0x20, and 0x7F) written as \n, \r, \t or \xNN,
// so that text from players or from storage cannot steer the terminal that shows it. With
// `keep_text_escapes` an ESC that starts one of the game's own text escapes (ESC "(" letter
// "@", as colours are written) stays as it is.
void append_escaped(std::string& out, std::string_view text, bool keep_text_escapes = false);

struct LogLine {
    LogLevel level;
    std::string message;
    // "action: message"
    std::string text() const;
    bool operator==(const LogLine&) const = default;
};

class Logger {
  public:
    using Sink = std::function<void(LogLevel, std::string_view message)>;

    // Lines above `min_level` in detail are dropped (Verbose keeps all, None keeps nothing).
    explicit Logger(LogLevel min_level = LogLevel::Info) : min_level_(min_level) {}

    void set_min_level(LogLevel level) { min_level_ = level; }
    LogLevel min_level() const { return min_level_; }
    bool enabled(LogLevel level) const;

    // Returns an id for remove_sink.
    int add_sink(Sink sink);
    void remove_sink(int id);
    // Writes each line as text() plus a line feed to standard error.
    int add_stderr_sink();

    void log(LogLevel level, std::string_view message);
    void error(std::string_view m) { log(LogLevel::Error, m); }
    void warning(std::string_view m) { log(LogLevel::Warning, m); }
    void action(std::string_view m) { log(LogLevel::Action, m); }
    void info(std::string_view m) { log(LogLevel::Info, m); }
    void verbose(std::string_view m) { log(LogLevel::Verbose, m); }
    // A plain line without a level, for whoever runs the server (load reports): every sink
    // receives it as LogLevel::None whatever the filter, the standard error sink writes it
    // bare, and the console, which shows only levelled lines, leaves it out. log(None, ...)
    // stays dropped.
    void print(std::string_view m);

    // Capture keeps every line that passes the level filter; sinks still receive them.
    void set_capture(bool on) { capture_ = on; }
    bool capturing() const { return capture_; }
    const std::vector<LogLine>& captured() const { return captured_; }
    // The captured lines in text form ("warning: message").
    std::vector<std::string> captured_text() const;
    // Captured messages of one level, without the level prefix.
    std::vector<std::string> captured_messages(LogLevel level) const;
    bool has_captured(LogLevel level, std::string_view message) const;
    void clear_captured() { captured_.clear(); }

  private:
    LogLevel min_level_;
    std::vector<std::pair<int, Sink>> sinks_;
    int next_sink_id_ = 1;
    bool capture_ = false;
    std::vector<LogLine> captured_;
};

}  // namespace tessera
