#pragma once
// The build chest's shared state: the building store, the menu tree the chest's screen walks,
// the players' end markers and the names of the chest's metadata keys.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/pos.h"
#include "mods/handle_schematics/building_record.h"
#include "mods/handle_schematics/preview_images.h"
#include "mods/handle_schematics/replacement_groups.h"

namespace tessera {
class NodeMeta;
}

namespace tessera::handle_schematics {

// {1-based index into `nodenames`, count}, highest count first.
using NodeStatistic = std::vector<std::pair<int, int>>;

// A stub (only `scm` and `typ` "nn"), a read building (its record with the statistic and the
// views) or an empty entry left by a failed read of a name the store did not hold.
struct BuildingEntry {
    Binfo record;
    bool read = false;
    NodeStatistic statistic;
    std::optional<PreviewViews> preview;
    bool has_size() const { return record.size.x != 0; }
};

// A label's children; a leaf has none. A display name holds the building names under it.
struct MenuNode {
    std::map<std::string, std::unique_ptr<MenuNode>, std::less<>> children;
    const MenuNode* child(std::string_view label) const {
        auto it = children.find(label);
        return it == children.end() ? nullptr : it->second.get();
    }
};

struct EndMarker {
    Pos pos;
    int param2 = 0;
    struct Start {
        Pos pos;
        int param2 = 0;
    };
    std::optional<Start> start_pos;
};

// Submitted fields by name, as the screens hand them over.
using ChestFields = std::map<std::string, std::string, std::less<>>;

// The controls a screen description offers a submit: a button by the labels it sends, a text
// field or a table by its name alone (it sends any text).
class ScreenControls {
public:
    static ScreenControls of(std::string_view desc);
    // Whether this screen could have sent the fields: each names one of its controls, and a
    // button's value is one of that button's labels.
    bool answers(const ChestFields& fields) const;
    bool has(std::string_view name) const { return controls_.count(name) != 0; }

private:
    struct Control {
        bool any_value = false;
        std::set<std::string, std::less<>> labels;
    };
    std::map<std::string, Control, std::less<>> controls_;
};

// The corners a save form shows, and the burial offset of the save-current-building form
// (that form has no offset field the save could trust).
struct SaveForm {
    Pos p1, p2;
    std::optional<int> yoff;
};

// What the chest last showed a player under its screen name.
struct ScreenContext {
    Pos chest;
    ScreenControls controls;
    // Set when the page is a save form: the save takes these, never the hidden fields.
    std::optional<SaveForm> save_form;
};

struct BuildChest {
    static constexpr size_t MAX_OPTIONS = 24;
    std::map<std::string, BuildingEntry, std::less<>> building;
    MenuNode menu;
    std::map<std::string, EndMarker, std::less<>> end_pos_list;
    // By player name; made when the chest shows its screen, erased when the player leaves.
    std::map<std::string, ScreenContext, std::less<>> screen_context;

    // Replaces an earlier entry; an empty name does nothing.
    void add_building(const std::string& name, BuildingEntry entry);
    // Creates the missing nodes along the path; an empty path does nothing.
    void add_entry(const std::vector<std::string>& path);
    // The node at the end of the path from the root, or null.
    const MenuNode* find(const std::vector<std::string>& path) const;
};

// Keys of the chest's metadata record.
namespace chest_key {
constexpr const char* OWNER = "owner";
constexpr const char* CURRENT_PATH = "current_path";
constexpr const char* PAGE_NR = "page_nr";
constexpr const char* BUILDING_NAME = "building_name";
constexpr const char* START_POS = "start_pos";
constexpr const char* END_POS = "end_pos";
constexpr const char* ROTATE = "rotate";
constexpr const char* MIRROR = "mirror";
constexpr const char* REPLACEMENTS = "replacements";
constexpr const char* REPLACE_ROW = "replace_row";
constexpr const char* PREVIEW = "preview";
constexpr const char* BACKUP = "backup";
constexpr const char* IS_RESTORE = "is_restore";
constexpr const char* NODES_TO_DIG = "nodes_to_dig";
constexpr const char* NODES_TO_PLACE = "nodes_to_place";
constexpr const char* VILLAGE = "village";
constexpr const char* VILLAGE_POS = "village_pos";
constexpr const char* VILLAGE_ID = "village_id";
constexpr const char* PLOT_NR = "plot_nr";
// The stored screen a right-click shows.
constexpr const char* STORED_SCREEN = "uidesc";
constexpr const char* NEEDED = "needed";
}  // namespace chest_key

// Where a building beside a chest goes and how it is turned.
struct StartPosResult {
    int rotate = 0;
    Pos start_pos, end_pos, max;
};

// The building name of a list-file line and its menu path; nothing for a line that names no
// building (empty, or only an ending).
struct ListFileEntry {
    std::vector<std::string> path;
    std::string building_name, scm;
};
std::optional<ListFileEntry> list_file_entry(const std::string& line, const std::string& prefix);
// Every maximal run of characters other than CR and LF.
std::vector<std::string> list_file_lines(std::string_view text);

// A position as the chest stores it, and one read back: three whole numbers within the map
// limit, else nothing.
std::string pos_table_text(Pos p);
std::optional<Pos> stored_corner(const NodeMeta& meta, const char* key);

// Screen elements as every page of the chest writes them: a label, and a button 0.6 high.
std::string chest_label(double x, double y, std::string_view text);
std::string chest_button(double x, double y, double w, std::string_view name,
                         std::string_view text);

// The file's base name of a save: NAME_DEPTH_ROTATION for a chest facing 0 to 3 (0 gives
// "90", 1 "0", 2 "270", 3 "180"), NAME alone for another facing.
std::string saved_base_name(const std::string& name, int depth, int chest_param2);
// Whether a save may use the name: at most 64 bytes of a-z, A-Z, 0-9, "-", "_" and ".".
bool valid_save_name(std::string_view name);

// Where the chest's menu stands (`current_path`); unset or unreadable is the empty list.
std::vector<std::string> current_path_of(const NodeMeta& meta);
void set_current_path(NodeMeta& meta, const std::vector<std::string>& path);

}  // namespace tessera::handle_schematics
