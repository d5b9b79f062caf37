/*
 * Keeps settings as an ordered list of key and value text, and converts a value to a boolean or
 * number each time it is asked for. A parse fills a separate list and swaps it in only once the
 * whole text has been read, while set and remove edit the list directly. Either way the list
 * changes first and the change callback is told after, so a callback reads the new state. Lookups,
 * set and remove trim the key they are given.
 */
#include "engine/core/settings.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace tessera {

namespace {

constexpr std::string_view MULTILINE = "\"\"\"";

// Returns a view into the argument, so the text behind it must live on. A line feed is not
// stripped; a CR is, which lets files with CR LF line ends read the same.
std::string_view trim(std::string_view s) {
    auto sp = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && sp(s.front())) s.remove_prefix(1);
    while (!s.empty() && sp(s.back())) s.remove_suffix(1);
    return s;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A key with "=" would be split at the wrong place when read back, and one starting with "#" would
// be taken for a comment.
bool valid_key(std::string_view key) {
    return !key.empty() && key.front() != '#' &&
           key.find_first_of("=\n\r") == std::string_view::npos;
}

// A value that a plain "key = value" line cannot carry unchanged.
bool needs_multiline(std::string_view value) {
    if (value.empty()) return false;
    // Each test finds something a plain line would lose: a line break ends the value, outer blanks
    // are trimmed off, and a lone mark opens a block.
    return value.find_first_of("\n\r") != std::string_view::npos ||
           trim(value).size() != value.size() || value == MULTILINE;
}

using Entries = std::vector<std::pair<std::string, std::string>>;

// Replaces the value of `key`, or appends it so that keys keep their first-set order.
void put(Entries& entries, std::string_view key, std::string value) {
    // For a key given twice the last value wins at the first position: a=1, b=2, a=3 gives a=3,
    // b=2.
    for (auto& e : entries)
        if (e.first == key) {
            e.second = std::move(value);
            return;
        }
    entries.emplace_back(std::string(key), std::move(value));
}

// Compares trimmed lines just as parse does when it looks for the end of a block. A mark with
// other text on its line is no match.
bool has_closing_line(std::string_view value) {
    size_t start = 0;
    while (start <= value.size()) {
        size_t end = value.find('\n', start);
        std::string_view line = value.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (trim(line) == MULTILINE) return true;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return false;
}

}  // namespace

bool Settings::parse(std::string_view text, std::string* error) {
    Entries parsed;
    std::vector<std::string_view> lines;
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            // Text that ends in a line feed gets no extra empty line: "a\nb\n" makes two lines.
            if (start < text.size()) lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    for (size_t n = 0; n < lines.size(); ++n) {
        std::string_view line = trim(lines[n]);
        if (line.empty() || line.front() == '#') continue;
        size_t eq = line.find('=');
        std::string_view key =
            eq == std::string_view::npos ? std::string_view{} : trim(line.substr(0, eq));
        if (!valid_key(key)) {
            warn("settings line " + std::to_string(n + 1) + " is not a setting: \"" +
                 std::string(line) + "\"");
            continue;
        }
        // Only the first "=" splits, so "a = b=c" holds "b=c". A "#" after the value is part of
        // it.
        std::string_view value = trim(line.substr(eq + 1));
        if (value != MULTILINE) {
            put(parsed, key, std::string(value));
            continue;
        }
        std::string joined;
        bool closed = false;
        // Serves twice: as an index it is the first line of the block, and as a number counted
        // from 1 it is the opening line named in the error.
        size_t first = n + 1;
        // Advances the outer loop's n, so that reading goes on after the closing mark and the
        // block's lines are not taken for settings.
        for (++n; n < lines.size(); ++n) {
            std::string_view raw = lines[n];
            if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
            if (trim(raw) == MULTILINE) {
                closed = true;
                break;
            }
            // Line feeds go between lines only: a block of one empty line gives an empty value,
            // two empty lines give a single line feed.
            if (n > first) joined += '\n';
            joined += raw;
        }
        if (!closed) {
            if (error)
                *error = "settings line " + std::to_string(first) + ": value of \"" +
                         std::string(key) + "\" has no closing \"\"\"";
            return false;
        }
        put(parsed, key, std::move(joined));
    }
    replace_all(std::move(parsed));
    return true;
}

void Settings::clear() { replace_all({}); }

void Settings::replace_all(Entries entries) {
    // The new list is in place before the first call. With old keys a, b and new keys b, c the
    // callback hears a, b, c, and b is told even if its value is the same. The second loop walks
    // entries_ itself, so the callback must not set or remove keys.
    Entries old = std::move(entries_);
    entries_ = std::move(entries);
    if (!changed_) return;
    for (const auto& e : old) changed(e.first);
    for (const auto& e : entries_)
        if (std::none_of(old.begin(), old.end(), [&](const auto& o) { return o.first == e.first; }))
            changed(e.first);
}

void Settings::changed(const std::string& key) const {
    if (changed_) changed_(key);
}

bool Settings::load(const std::filesystem::path& file, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open " + file.string();
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) {
        if (error) *error = "cannot read " + file.string();
        return false;
    }
    // An empty file parses successfully and so removes all settings.
    return parse(ss.str(), error);
}

std::string Settings::to_text() const {
    std::string out;
    for (const auto& [key, value] : entries_) {
        out += key;
        out += " = ";
        if (needs_multiline(value)) {
            out += MULTILINE;
            out += '\n';
            // The reader takes one CR off the end of each line (files written with CR LF), so
            // a line of the value that ends in CR is written with one more.
            for (size_t start = 0;;) {
                const size_t end = value.find('\n', start);
                const std::string_view line =
                    std::string_view(value).substr(start, end == std::string::npos ? end : end - start);
                out += line;
                if (!line.empty() && line.back() == '\r') out += '\r';
                out += '\n';
                // Tested after the line is written, so a value ending in a line feed gets a last
                // empty line, from which the reader restores that line feed.
                if (end == std::string::npos) break;
                start = end + 1;
            }
            out += MULTILINE;
        } else {
            out += value;
        }
        out += '\n';
    }
    return out;
}

bool Settings::write(const std::filesystem::path& file, std::string* error) const {
    std::filesystem::path tmp = file;
    tmp += ".tmp";
    std::string text = to_text();
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        if (error) *error = "cannot create " + tmp.string();
        return false;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // The call stands left of "&& ok" so that it runs even after a failure; fclose in particular
    // must release the file. fsync comes before the rename, or a crash could leave the new name on
    // data that never reached the disk.
    ok = std::fflush(f) == 0 && ok;
    ok = ::fsync(fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        std::filesystem::remove(tmp);
        if (error) *error = "cannot write " + tmp.string();
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        std::filesystem::remove(tmp);
        if (error) *error = "cannot replace " + file.string() + ": " + ec.message();
        return false;
    }
    return true;
}

// Compares the key as given, so callers trim it first. The iterator is void once the list changes.
std::vector<std::pair<std::string, std::string>>::const_iterator Settings::find(
    std::string_view key) const {
    return std::find_if(entries_.begin(), entries_.end(),
                        [key](const auto& e) { return e.first == key; });
}

void Settings::warn(const std::string& message) const {
    if (warn_) warn_(message);
}

std::optional<std::string> Settings::get(std::string_view key) const {
    auto it = find(trim(key));
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

std::string Settings::get_or(std::string_view key, std::string_view fallback) const {
    auto v = get(key);
    return v ? *v : std::string(fallback);
}

bool Settings::has(std::string_view key) const {
    return find(trim(key)) != entries_.end();
}

std::optional<bool> Settings::get_bool(std::string_view key) const {
    auto v = get(key);
    if (!v) return std::nullopt;
    std::string t = lower(trim(*v));
    if (t == "true" || t == "yes" || t == "on" || t == "1") return true;
    if (t == "false" || t == "no" || t == "off" || t == "0") return false;
    warn("setting \"" + std::string(trim(key)) + "\" is not a boolean: \"" + *v + "\"");
    // An unreadable value and a missing key look alike to the caller; only the warning tells them
    // apart.
    return std::nullopt;
}

bool Settings::get_bool_or(std::string_view key, bool fallback) const {
    return get_bool(key).value_or(fallback);
}

bool Settings::get_switch(std::string_view key, std::string_view inverted_key,
                          bool fallback) const {
    // Text that is no boolean also falls through to the inverted key. With key unset and the
    // inverted key "yes", the result is false.
    if (auto on = get_bool(key)) return *on;
    if (!inverted_key.empty())
        if (auto off = get_bool(inverted_key)) return !*off;
    return fallback;
}

std::optional<double> Settings::get_number(std::string_view key) const {
    auto v = get(key);
    if (!v) return std::nullopt;
    std::string_view t = trim(*v);
    // std::from_chars takes no leading plus, so one is dropped: "+5" reads as 5. "+-5" keeps its
    // plus and is refused.
    if (t.size() > 1 && t.front() == '+' && t[1] != '-') t.remove_prefix(1);
    double d = 0;
    auto res = std::from_chars(t.data(), t.data() + t.size(), d);
    // The whole text must be used up, which refuses "12px"; the isfinite test refuses "inf" and
    // "nan", which from_chars accepts.
    if (t.empty() || res.ec != std::errc() || res.ptr != t.data() + t.size() || !std::isfinite(d)) {
        warn("setting \"" + std::string(trim(key)) + "\" is not a number: \"" + *v + "\"");
        return std::nullopt;
    }
    return d;
}

double Settings::get_number_or(std::string_view key, double fallback) const {
    return get_number(key).value_or(fallback);
}

std::optional<int64_t> Settings::get_int(std::string_view key) const {
    auto d = get_number(key);
    if (!d) return std::nullopt;
    double t = std::trunc(*d);
    // The limits are 2^63 and -2^63, both exact as doubles; a cast from outside them would be
    // undefined. The value has passed through a double, so 9223372036854775807 rounds up to 2^63
    // and is refused, and above 2^53 neighbouring integers can merge.
    if (t >= 9223372036854775808.0 || t < -9223372036854775808.0) {
        warn("setting \"" + std::string(trim(key)) + "\" is out of the whole-number range: \"" +
             *get(key) + "\"");
        return std::nullopt;
    }
    return static_cast<int64_t>(t);
}

int64_t Settings::get_int_or(std::string_view key, int64_t fallback) const {
    return get_int(key).value_or(fallback);
}

bool Settings::set(std::string_view key, std::string_view value) {
    key = trim(key);
    if (!valid_key(key) || has_closing_line(value)) return false;
    // The value is stored as given, outer blanks included, whereas parse trims a plain one. The
    // callback is told even when the text is the same as before.
    put(entries_, key, std::string(value));
    changed(std::string(key));
    return true;
}

void Settings::set_number(std::string_view key, double value) {
    char buf[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // which fits the buffer easily.
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    set(key, std::string_view(buf, static_cast<size_t>(res.ptr - buf)));
}

bool Settings::remove(std::string_view key) {
    auto it = find(trim(key));
    if (it == entries_.end()) return false;
    // Copied before the erase, which destroys the string that the iterator, and perhaps the
    // caller's key, refers to.
    const std::string gone = it->first;
    entries_.erase(it);
    changed(gone);
    return true;
}

// Returns copies, so a caller may set or remove keys while going through the list.
std::vector<std::string> Settings::keys() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) out.push_back(e.first);
    return out;
}

}  // namespace tessera
