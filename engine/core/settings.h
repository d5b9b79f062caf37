#pragma once
// The engine's settings file: "key = value" lines, "#" comments, blank lines, and values that
// span lines between """ marks. Keys keep the order in which they were first set.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessera {

class Settings {
  public:
    // Told about values that do not read as the asked type; the message names the key.
    using WarningCallback = std::function<void(const std::string& message)>;

    Settings() = default;

    // Replaces the contents with the parsed text. A line that is no setting is skipped with a
    // warning; a multi-line value without its closing """ fails the whole parse (and leaves the
    // contents as they were), since it would swallow the rest of the file.
    bool parse(std::string_view text, std::string* error = nullptr);
    bool load(const std::filesystem::path& file, std::string* error = nullptr);
    // The contents as file text (a parse of it gives the same settings).
    std::string to_text() const;
    // Written through a temporary file in the same folder, flushed and renamed over `file`.
    bool write(const std::filesystem::path& file, std::string* error = nullptr) const;

    void set_warning_callback(WarningCallback cb) { warn_ = std::move(cb); }
    // Told the key after every set or remove, and each key a parse or clear touched.
    using ChangeCallback = std::function<void(const std::string& key)>;
    void set_change_callback(ChangeCallback cb) { changed_ = std::move(cb); }
    // Passes a message about a value to the warning callback.
    void warn(const std::string& message) const;

    std::optional<std::string> get(std::string_view key) const;
    std::string get_or(std::string_view key, std::string_view fallback) const;
    bool has(std::string_view key) const;
    // true/yes/on/1 and false/no/off/0 (any letter case); other text is unset with a warning.
    std::optional<bool> get_bool(std::string_view key) const;
    bool get_bool_or(std::string_view key, bool fallback) const;
    // A switch whose default depends on the kind of game: `key` when set, else the opposite of
    // `inverted_key` (an older name that said the reverse; "" for none) when set, else
    // `fallback`.
    bool get_switch(std::string_view key, std::string_view inverted_key, bool fallback) const;
    // A number that fills the whole value (spaces around allowed); other text is unset with a
    // warning.
    std::optional<double> get_number(std::string_view key) const;
    double get_number_or(std::string_view key, double fallback) const;
    // A number with its fraction cut off, within the range of int64.
    std::optional<int64_t> get_int(std::string_view key) const;
    int64_t get_int_or(std::string_view key, int64_t fallback) const;

    // Keys are trimmed and must be non-empty without "=", line breaks or a leading "#"; a value
    // may not hold a line that reads as a closing """. False (nothing set) otherwise.
    bool set(std::string_view key, std::string_view value);
    void set_bool(std::string_view key, bool value) { set(key, value ? "true" : "false"); }
    void set_number(std::string_view key, double value);
    bool remove(std::string_view key);
    void clear();

    std::vector<std::string> keys() const;
    size_t size() const { return entries_.size(); }

  private:
    std::vector<std::pair<std::string, std::string>>::const_iterator find(
        std::string_view key) const;
    void changed(const std::string& key) const;
    void replace_all(std::vector<std::pair<std::string, std::string>> entries);

    std::vector<std::pair<std::string, std::string>> entries_;
    WarningCallback warn_;
    ChangeCallback changed_;
};

}  // namespace tessera
