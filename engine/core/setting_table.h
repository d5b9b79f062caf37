#pragma once
// The declared settings: each engine area and each package lists its keys once (type, default,
// range, one line of help). A value is parsed and clamped when its text changes, not where it
// is read, and whoever keeps a copy is told through a watcher.
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tessera {

class Settings;

enum class SettingType { Bool, Int, Number, Text };

// The range end of a number that has none.
inline constexpr double NO_LIMIT = std::numeric_limits<double>::infinity();

struct SettingDef {
    std::string key;
    SettingType type = SettingType::Text;
    std::string default_value;
    // Numbers outside are clamped to the nearest end, with a warning naming the key.
    double min = -NO_LIMIT;
    double max = NO_LIMIT;
    std::string help;
    // Text only: when not empty, any other text reads as `fallback` (the default when empty).
    std::vector<std::string> choices;
    std::string fallback;
};

// The typed value of one key; the field of its type is the one that counts (an integer is also
// kept as a number).
struct SettingValue {
    bool boolean = false;
    int64_t integer = 0;
    double number = 0;
    std::string text;
};

class SettingTable {
public:
    using Watcher = std::function<void()>;

    // Reads and is told about changes of `store`, which must outlive the table.
    explicit SettingTable(Settings& store);
    ~SettingTable();
    SettingTable(const SettingTable&) = delete;
    SettingTable& operator=(const SettingTable&) = delete;

    // Declares the rows of one owner (an engine area or a package) and reads their values. A key
    // declared before by another owner throws std::logic_error; by the same owner, its row is
    // replaced.
    void declare(std::string_view owner, std::initializer_list<SettingDef> rows);
    void declare(std::string_view owner, const std::vector<SettingDef>& rows);
    bool declared(std::string_view key) const;

    // The value of a declared key; the reference stays valid as long as the table, so an area
    // may keep it as its handle. An undeclared key throws std::out_of_range.
    const SettingValue& value(std::string_view key) const;
    bool get_bool(std::string_view key) const { return value(key).boolean; }
    int64_t get_int(std::string_view key) const { return value(key).integer; }
    double get_number(std::string_view key) const { return value(key).number; }
    const std::string& get_text(std::string_view key) const { return value(key).text; }

    // Runs `fn` after any of `keys` changes (not now).
    void watch(std::initializer_list<std::string_view> keys, Watcher fn);
    // Runs every watcher once.
    void notify_all();

    // One line per key, in declaration order: key, type, default, range, help.
    std::string help_text() const;
    std::vector<const SettingDef*> rows() const;

private:
    struct Entry;
    Entry* find(std::string_view key);
    const Entry* find(std::string_view key) const;
    void read(Entry& e);
    void on_store_change(const std::string& key);

    Settings& store_;
    std::deque<Entry> entries_;  // a deque, so that values keep their addresses
    std::map<std::string, Entry*, std::less<>> by_key_;
    struct Watch {
        std::vector<std::string> keys;
        Watcher fn;
    };
    std::vector<Watch> watchers_;
};

std::string_view setting_type_name(SettingType type);

}  // namespace tessera
