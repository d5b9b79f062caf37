/*
 * Filters log lines by level, optionally records them, and hands them to the registered sinks. A
 * line goes through the level check, then the capture list, then a copy of the sink list; print
 * takes the same path without the check. Captured lines and sinks receive the raw message, and
 * escaping happens only where a line is formatted by single_log_line, as the standard error sink
 * does.
 */
#include "engine/core/log.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace tessera {

std::string_view log_level_name(LogLevel level) {
    switch (level) {
        case LogLevel::None:
            return "none";
        case LogLevel::Error:
            return "error";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Action:
            return "action";
        case LogLevel::Info:
            return "info";
        case LogLevel::Verbose:
            return "verbose";
    }
    return "none";
}

// Tries each level against log_level_name, so the two cannot disagree on spelling. The match is
// exact and case-sensitive: "Error" gives nullopt. A new level has to be added to this list as
// well as to the switch.
std::optional<LogLevel> parse_log_level(std::string_view name) {
    for (LogLevel l : {LogLevel::None, LogLevel::Error, LogLevel::Warning, LogLevel::Action,
                       LogLevel::Info, LogLevel::Verbose})
        if (log_level_name(l) == name) return l;
    return std::nullopt;
}

std::string single_log_line(LogLevel level, std::string_view message) {
    std::string line(log_level_name(level));
    line += ": ";
    append_escaped(line, message);
    return line;
}

void append_escaped(std::string& out, std::string_view text, bool keep_text_escapes) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    for (size_t i = 0; i < text.size(); ++i) {
        // Unsigned, because a negative char would put UTF-8 bytes from 0x80 up below 0x20 and
        // escape them as control bytes.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != 0x7F) {
            out += text[i];
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == 0x1B && keep_text_escapes && i + 3 < text.size() && text[i + 1] == '(' &&
                   std::isalpha(static_cast<unsigned char>(text[i + 2])) && text[i + 3] == '@') {
            // Only the ESC is copied here; the "(", letter and "@" after it are printable and
            // follow in the next rounds.
            out += text[i];
        } else {
            out += "\\x";
            // High four bits, then low four: 0x1B becomes \x1B.
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
}

std::string LogLine::text() const {
    std::string out(log_level_name(level));
    out += ": ";
    out += message;
    return out;
}

// Relies on the enum running from least to most detail. With a minimum of Warning, Error passes
// and Info is dropped. None is refused even when it is the minimum.
bool Logger::enabled(LogLevel level) const {
    return level != LogLevel::None && static_cast<int>(level) <= static_cast<int>(min_level_);
}

// Ids count up and are not reused after a removal, so an old id cannot remove a newer sink.
int Logger::add_sink(Sink sink) {
    int id = next_sink_id_++;
    sinks_.emplace_back(id, std::move(sink));
    return id;
}

void Logger::remove_sink(int id) {
    std::erase_if(sinks_, [id](const auto& s) { return s.first == id; });
}

int Logger::add_stderr_sink() {
    return add_sink([](LogLevel level, std::string_view message) {
        std::string line = single_log_line(level, message);
        // A print line has no level, so the leading "none: " (4 + 2 characters) is cut off again.
        if (level == LogLevel::None) line.erase(0, log_level_name(level).size() + 2);
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stderr);
    });
}

void Logger::log(LogLevel level, std::string_view message) {
    if (!enabled(level)) return;
    // Recorded before the sinks run, and as an owned string, since the view need not outlive the
    // call.
    if (capture_) captured_.push_back({level, std::string(message)});
    // A copy, so that a sink may add or remove sinks while being called.
    auto sinks = sinks_;
    for (const auto& [id, sink] : sinks) sink(level, message);
}

// Captured under LogLevel::None, so captured_messages(LogLevel::None) finds these lines and
// captured_text shows them with "none: " in front.
void Logger::print(std::string_view message) {
    if (capture_) captured_.push_back({LogLevel::None, std::string(message)});
    auto sinks = sinks_;
    for (const auto& [id, sink] : sinks) sink(LogLevel::None, message);
}

std::vector<std::string> Logger::captured_text() const {
    std::vector<std::string> out;
    out.reserve(captured_.size());
    for (const auto& l : captured_) out.push_back(l.text());
    return out;
}

std::vector<std::string> Logger::captured_messages(LogLevel level) const {
    std::vector<std::string> out;
    for (const auto& l : captured_)
        if (l.level == level) out.push_back(l.message);
    return out;
}

bool Logger::has_captured(LogLevel level, std::string_view message) const {
    return std::any_of(captured_.begin(), captured_.end(),
                       [&](const LogLine& l) { return l.level == level && l.message == message; });
}

}  // namespace tessera
