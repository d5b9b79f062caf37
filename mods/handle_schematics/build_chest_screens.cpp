// The build chest's one screen: the page the chest's state gives, the submit handler with its
// action table and the placement request, and the global handler that takes the screen's
// submits. A submit is taken only when every field it carries is a control of the screen it
// answers: the chest's stored screen, or the page last shown to that player.
#include <algorithm>
#include <cmath>

#include "engine/server/player_actions.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/ui/chat.h"
#include "engine/ui/privileges.h"
#include "engine/ui/screen.h"
#include "engine/ui/screens.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/handle_schematics/handle_schematics.h"
#include "mods/handle_schematics/preview_images.h"
#include "mods/handle_schematics/replacement_screen.h"

namespace tessera::handle_schematics {

using HS = HandleSchematics;
namespace key = chest_key;

namespace {

// Limits are in bytes. The larger one holds for a field's text, the smaller one for a field's name
// and for texts that name a block.
constexpr size_t MAX_FIELD_BYTES = 4096;
constexpr size_t MAX_NAME_BYTES = 256;
// Fields that carry a block kind's name.
constexpr std::string_view NAME_FIELDS[] = {"replace_row_with", "replace_row_material",
                                            "set_wood", "set_farming", "set_roof"};
// Group button / choice field / group name, in the order the page choice tests them.
struct GroupFields {
    // `button` is the field that opens a group's page and carries the material to replace;
    // `choice` is the field the page's selection arrives in.
    std::string_view button, choice, group;
};
constexpr GroupFields GROUPS[] = {{"set_wood", "wood_selection", "wood"},
                                  {"set_farming", "farming_selection", "farming"},
                                  {"set_roof", "roof_selection", "roof"}};
// Where the menu's first row and a page's first line below the header stand.
constexpr double BODY_TOP = 3.0;
// Eight rows in three columns give 24 places, the same as MAX_OPTIONS. The paging buttons follow
// at 3.0 + 8 x 0.7 = 8.6, inside the screen's height of 10. Change these values together.
constexpr double ROW = 0.7;
constexpr size_t MENU_ROWS = 8;

// A field sent with empty text counts as present here, while value() cannot tell it from a missing
// one. Buttons are tested with this, group materials by their text.
bool has(const ChestFields& f, std::string_view name) {
    return f.find(name) != f.end();
}

const std::string& value(const ChestFields& f, std::string_view name) {
    static const std::string none;
    auto it = f.find(name);
    return it == f.end() ? none : it->second;
}

// A submit none of whose fields passes its cap is taken; any other is refused whole.
bool within_caps(const ChestFields& fields) {
    // One field over its limit refuses the whole submit, so an action does not run with part of
    // its input.
    for (const auto& [name, text] : fields) {
        if (name.size() > MAX_NAME_BYTES || text.size() > MAX_FIELD_BYTES) return false;
        for (std::string_view f : NAME_FIELDS)
            if (name == f && text.size() > MAX_NAME_BYTES) return false;
    }
    return true;
}

// A whole number of up to nine digits, else nothing.
std::optional<int> whole_number(std::string_view text) {
    // No sign is accepted, so "-1" gives nothing. Nine digits stay below the largest int.
    if (text.empty() || text.size() > 9) return std::nullopt;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

// The row of a table event "KIND:ROW:COLUMN", else nothing.
std::optional<int> table_row(std::string_view event) {
    // For "CHG:3:1" the colons are at 3 and 5, and the text between them gives row 3. The column
    // is not returned but has to be a number as well: "CHG:3" and "CHG:3:x" both give nothing.
    const size_t a = event.find(':');
    if (a == std::string_view::npos) return std::nullopt;
    const size_t b = event.find(':', a + 1);
    if (b == std::string_view::npos || !whole_number(event.substr(b + 1))) return std::nullopt;
    return whole_number(event.substr(a + 1, b - a - 1));
}

// "(x,y,z)" of a cell within the map limit, each coordinate a whole number; else nothing.
std::optional<Pos> whole_position(std::string_view text) {
    // Comparing with floor refuses fractions, and also a value that is not a number, since that
    // differs even from itself.
    std::optional<Vec3> v = string_to_vec(text);
    if (!v || v->x != std::floor(v->x) || v->y != std::floor(v->y) || v->z != std::floor(v->z))
        return std::nullopt;
    // Converting a double that does not fit in an int is undefined, so the values are clamped
    // first. A huge or infinite one ends at a billion and then goes through the map limit test
    // like the rest.
    const Pos p{static_cast<int>(std::clamp(v->x, -1e9, 1e9)),
                static_cast<int>(std::clamp(v->y, -1e9, 1e9)),
                static_cast<int>(std::clamp(v->z, -1e9, 1e9))};
    if (!within_map_limit(p)) return std::nullopt;
    return p;
}

// Ties a screen to its chest: form_input_handler reads the position from this field, and
// receive_stored_screen_fields treats a submit without it as no answer.
std::string hidden_position(Pos pos) {
    return "field[-20,-20;0.1,0.1;pos2str;Pos;" + escape(pos_to_string(pos)) + "]";
}

}  // namespace

std::string chest_label(double x, double y, std::string_view text) {
    return "label[" + screen_xy(x, y) + ";" + escape(text) + "]";
}

std::string chest_button(double x, double y, double w, std::string_view name,
                         std::string_view text) {
    return "button[" + screen_xy(x, y) + ";" + screen_xy(w, 0.6) + ";" + std::string(name) + ";" +
           escape(text) + "]";
}

// Builds the list of what a page can send from the page text itself, so a new button or field is
// accepted without being registered elsewhere. An element kind not named below adds no control,
// and its fields would get the submit refused.
ScreenControls ScreenControls::of(std::string_view desc) {
    ScreenControls out;
    for (const ScreenElement& e : parse_screen(desc)) {
        const std::string& kind = e.name;
        // Buttons sharing a name collect their labels in one set. The menu depends on this: its
        // entries are all called "selection" and differ only by label.
        auto pressed = [&](size_t name_arg, size_t label_arg) {
            out.controls_[e.arg(name_arg)].labels.insert(e.arg(label_arg));
        };
        auto typed = [&](size_t name_arg) { out.controls_[e.arg(name_arg)].any_value = true; };
        if (kind == "button" || kind == "button_exit")
            pressed(2, 3);
        else if (kind == "image_button" || kind == "image_button_exit" ||
                 kind == "item_image_button")
            pressed(3, 4);
        else if (kind == "field")
            typed(e.arg_count() == 3 ? 0 : 2);
        else if (kind == "pwdfield" || kind == "textarea" || kind == "table" ||
                 kind == "textlist" || kind == "dropdown")
            typed(2);
        else if (kind == "checkbox")
            typed(1);
    }
    // Elements without a name end up under the empty key. It is removed so that a field with an
    // empty name matches no control.
    out.controls_.erase("");
    return out;
}

// One unknown field or one foreign label refuses the submit as a whole. A control that is both a
// button and a text field takes any text. An empty set of fields would pass, but both callers ask
// for the position field first.
bool ScreenControls::answers(const ChestFields& fields) const {
    for (const auto& [name, text] : fields) {
        auto it = controls_.find(name);
        if (it == controls_.end()) return false;
        if (!it->second.any_value && !it->second.labels.count(text)) return false;
    }
    return true;
}

// Returns false on each path, also after the submit has been carried out.
bool HS::form_input_handler(const std::string& player, const std::string& screen_name,
                            const ChestFields& fields) {
    if (screen_name != BUILD_CHEST || !build_chest) return false;
    auto pos_field = fields.find("pos2str");
    if (pos_field == fields.end()) return false;
    const std::optional<Pos> pos = whole_position(pos_field->second);
    auto ctx = build_chest->screen_context.find(player);
    // The position in the fields must be the chest whose page this player was last shown. A player
    // without a context, or with the page of another chest, gets no action.
    if (!pos || ctx == build_chest->screen_context.end() || ctx->second.chest != *pos) return false;
    if (!within_caps(fields) || !ctx->second.controls.answers(fields)) return false;
    // The context is replaced by the page this submit shows.
    const Pos chest = ctx->second.chest;
    on_receive_fields(chest, screen_name, fields, player);
    return false;
}

void HS::receive_stored_screen_fields(Pos pos, const ChestFields& fields,
                                      const std::string& player) {
    // A mere closing carries no field of the screen.
    if (player.empty() || !has(fields, "pos2str") || !within_caps(fields)) return;
    const NodeMeta* meta = server().world().find_meta(pos);
    if (!meta) return;
    // A right-click shows the stored screen, not a player's own page, so the fields are held
    // against the text stored now. A submit with controls that have since left the stored screen
    // is dropped.
    if (!ScreenControls::of(meta->get_string(key::STORED_SCREEN)).answers(fields)) return;
    on_receive_fields(pos, PlayerActions::nodemeta_screen_name(pos), fields, player);
}

// Both ways in end here. The fields are taken by value because the action and the page use them as
// a notepad: they add an error message or erase a field to steer which page comes next.
void HS::on_receive_fields(Pos pos, const std::string&, ChestFields fields,
                           const std::string& player) {
    Server& s = server();
    World& world = s.world();
    // The block at the position may be another one by now, and its metadata must not be touched
    // then.
    if (!build_chest || world.get_node(pos).name != BUILD_CHEST) return;
    {
        NodeMeta& meta = world.get_meta(pos);
        const std::string owner = meta.get_string(key::OWNER);
        // The owner passes without a protection check, and so does anybody while there is no
        // owner. Another player passes only where is_protected does not hold against them.
        if (!owner.empty() && owner != player && s.routines().is_protected(pos, player)) {
            s.chat().send_player(player, "Sorry. This construction sign belongs to " + owner +
                                             " and only accepts input from its owner or other "
                                             "players who can build here.");
            return;
        }
        // The first player whose submit gets this far becomes the owner.
        if (owner.empty()) meta.set_string(key::OWNER, player);
        // The building's data has to be there before the action runs, since placement_request
        // refuses a building without a size.
        read_selected_building(meta);
    }
    // The error page's text area sends its message back; only an action's message counts.
    fields.erase("error_msg");
    // The action comes first and the page after it, so the page shows the state the action left
    // behind.
    run_chest_action(pos, fields, player);
    std::optional<SaveForm> form;
    std::string page = build_chest_page(pos, "main", player, fields, form) + hidden_position(pos);
    world.get_meta(pos).set_string(key::STORED_SCREEN, page);
    // The controls and the save form must describe the very page being shown, as the next submit
    // is checked against them. They are taken before the page text is moved away below.
    build_chest->screen_context[player] = {pos, ScreenControls::of(page), form};
    s.screens().show(player, std::string(BUILD_CHEST), std::move(page));
}

// Made while the chest is being set up, so there is no player and no submitted field. The position
// field is added here just as for later pages.
std::string HS::build_chest_first_screen(Pos pos) {
    ChestFields none;
    return update_uidesc(pos, "main", "", none) + hidden_position(pos);
}

// Reads only when the store has no entry for the name or one without a size. A failed read leaves
// no size, so the next call tries again.
void HS::read_selected_building(const NodeMeta& meta) {
    const std::string name = meta.get_string(key::BUILDING_NAME);
    if (name.empty()) return;
    auto it = build_chest->building.find(name);
    if (it == build_chest->building.end() || !it->second.has_size()) read_building(name);
}

// At most one action runs per submit, the first in this chain whose field is present. Text fields
// come along with any button of their page, so branches are chosen by the buttons' names and the
// texts are read inside them.
void HS::run_chest_action(Pos pos, ChestFields& f, const std::string& player) {
    // The save form the player was shown at this chest, read before this submit's page
    // replaces it.
    std::optional<SaveForm> save_form;
    if (auto ctx = build_chest->screen_context.find(player);
        ctx != build_chest->screen_context.end() && ctx->second.chest == pos)
        save_form = ctx->second.save_form;
    NodeMeta& meta = server().world().get_meta(pos);
    if (has(f, "back")) {
        // Back on a group choice page leaves only that page.
        bool on_group_page = false;
        for (const GroupFields& g : GROUPS)
            if (!value(f, g.button).empty()) {
                // The group's field is what makes the page choice open the group page. Erasing it
                // brings back the list the player came from.
                f.erase(std::string(g.button));
                on_group_page = true;
            }
        if (on_group_page) return;
        // Leaving a preview only clears the mark; the menu path and the selected building stay.
        if (!meta.get_string(key::PREVIEW).empty()) {
            meta.set_string(key::PREVIEW, "");
            return;
        }
        // One level up: "main", "worlds" becomes "main", and an empty path stays empty. The
        // selection is cleared as well, otherwise the page of the building would be shown again
        // instead of the menu.
        std::vector<std::string> path = current_path_of(meta);
        if (!path.empty()) path.pop_back();
        set_current_path(meta, path);
        meta.set_string(key::BUILDING_NAME, "");
        meta.set_int(key::REPLACE_ROW, 0);
        meta.set_int(key::PAGE_NR, 0);
    } else if (has(f, "selection")) {
        std::vector<std::string> path = current_path_of(meta);
        // The label has passed ScreenControls::answers, so it was on a button of the screen this
        // submit answers.
        path.push_back(value(f, "selection"));
        set_current_path(meta, path);
    } else if (has(f, "prev")) {
        meta.set_int(key::PAGE_NR, std::max<int64_t>(0, meta.get_int(key::PAGE_NR) - 1));
    } else if (has(f, "next")) {
        // There is no upper limit here; build_chest_menu knows the number of entries and pulls the
        // stored page back to the last one.
        meta.set_int(key::PAGE_NR, std::max<int64_t>(0, meta.get_int(key::PAGE_NR)) + 1);
    } else if (has(f, "build_chest_replacements")) {
        const std::optional<int> row = table_row(value(f, "build_chest_replacements"));
        // Row 0 and unreadable events leave the chosen row unchanged.
        if (row && *row > 0 && build_chest->building.count(meta.get_string(key::BUILDING_NAME)))
            meta.set_int(key::REPLACE_ROW, *row);
    } else if (has(f, "store_replacement")) {
        const std::string& with = value(f, "replace_row_with");
        const std::string& material = value(f, "replace_row_material");
        if (!with.empty() && !material.empty())
            replacements_apply(*this, pos, meta, material, with, "");
    } else if (has(f, "replace_rest_with_air")) {
        replacements_replace_rest_with_air(*this, pos, meta);
    } else if (has(f, "wood_selection") || has(f, "farming_selection") ||
               has(f, "roof_selection")) {
        // Only the first group in the table's order with a choice present is applied. The material
        // it replaces comes from the hidden field under the button's name.
        for (const GroupFields& g : GROUPS) {
            if (!has(f, g.choice)) continue;
            replacements_apply_for_group(*this, pos, meta, g.group, value(f, g.choice),
                                         value(f, g.button), "");
            // Must follow the call above, which still reads this field. Without the erase the
            // group page would open again after the choice was made.
            f.erase(std::string(g.button));
            break;
        }
    } else if (has(f, "proceed_with_scaffolding")) {
        placement_request(pos, f, player);
    } else if (has(f, "restore_backup")) {
        if (meta.get_string(key::BACKUP).empty())
            f["error_msg"] = "Error: There is no backup of the landscape to restore.";
        else
            restore_landscape(meta, player, false, pos);
    } else if (has(f, "yes_abort_project")) {
        if (meta.get_string(key::BACKUP).empty()) {
            f["error_msg"] = "Error: There is no project to abort.";
        } else {
            // The indicators go first, while the project's record is still complete. An empty
            // backup is then what ends the project: the page returns to the menu side, and the
            // chest can be dug again.
            abort_project_remove_indicators(meta);
            server().world().get_meta(pos).set_string(key::BACKUP, "");
        }
    } else if (has(f, "set_end_pos")) {
        set_end_pos(pos, player);
    } else if (has(f, "set_start_pos")) {
        if (std::optional<std::string> error = set_start_pos(pos, player)) f["error_msg"] = *error;
    } else if (has(f, "abort_set_start_pos")) {
        abort_set_start_pos(player);
    } else if (has(f, "save_as")) {
        // A save needs a form this player was shown at this chest; without one the submit does
        // nothing.
        if (has(f, "save_as_filename") && save_form) save_as(pos, f, player, *save_form);
    }
}

// The checks and the landscape backup come before the placement, so a request that fails early has
// changed no block through it. Errors are left in the fields for the page that follows.
void HS::placement_request(Pos pos, ChestFields& f, const std::string& player) {
    Server& s = server();
    NodeMeta& meta = s.world().get_meta(pos);
    const std::string name = meta.get_string(key::BUILDING_NAME);
    const std::optional<Pos> start = stored_corner(meta, key::START_POS);
    const std::optional<Pos> end = stored_corner(meta, key::END_POS);
    if (name.empty() || !start || !end) {
        f["error_msg"] = "Error: Select a building first.";
        return;
    }
    auto it = build_chest->building.find(name);
    if (it == build_chest->building.end() || !it->second.has_size()) {
        f["error_msg"] = "Error: Unable to read data file of this building.";
        return;
    }
    backup_landscape(meta, *start, *end, player, false);
    // Without a saved landscape the project could never be undone: no placement then. The
    // backup has told the player why.
    if (s.world().get_meta(pos).get_string(key::BACKUP).empty()) return;
    // The metadata is fetched again after the backup call instead of using the reference from
    // before it. Clearing the flag makes the chest show the project's buttons and not those of a
    // restoration.
    NodeMeta& chest = s.world().get_meta(pos);
    chest.set_int(key::IS_RESTORE, 0);
    PlaceRequest q;
    q.start_pos = *start;
    q.end_pos = *end;
    q.building_name = name;
    q.replacement_list = replacements_get_current(chest, "");
    q.rotate = chest.get_string(key::ROTATE);
    q.axis = it->second.record.axis;
    q.mirror = false;
    q.keep_ground = false;
    // Players without the creative privilege get the scaffolding only.
    q.scaffolding_only = !s.privileges().has(player, PRIV_CREATIVE);
    q.plotmarker_pos = pos;
    // Points into the building store, so the entry must not be removed or replaced while the
    // placement uses the request.
    q.binfo = &it->second.record;
    q.player_name = player;
    if (std::optional<std::string> error = place_building_from_file_or_cache(q))
        f["error_msg"] = "Error: " + *error;
}

// For callers that only want the text; a save form the page may have filled is dropped.
std::string HS::update_uidesc(Pos pos, std::string_view page, const std::string& player,
                              ChestFields& fields) {
    std::optional<SaveForm> form;
    return build_chest_page(pos, page, player, fields, form);
}

// Picks one page body by priority: the materials list, then a project, then the save pages, a
// group choice, a preview, the selected building and last the menu. The header comes first in the
// text, and each page function adds to it.
std::string HS::build_chest_page(Pos pos, std::string_view page, const std::string& player,
                                 ChestFields& fields, std::optional<SaveForm>& form) {
    World& world = server().world();
    // Another page name changes nothing and gives back the screen already stored.
    if (page != "main" && page != "please_remove" && page != "finished")
        return world.get_meta(pos).get_string(key::STORED_SCREEN);
    // Comes before the header, which shows the size of the selected building and needs its data
    // for that.
    read_selected_building(world.get_meta(pos));
    NodeMeta& meta = world.get_meta(pos);
    std::string out = build_chest_header(pos, meta);
    bool shows_preview = false;
    const std::vector<std::string> path = current_path_of(meta);
    if (!value(fields, "show_materials").empty()) {
        out += replacements_get_list_uidesc(*this, pos, false, &meta, "", std::nullopt, -1);
    } else if (!meta.get_string(key::BACKUP).empty()) {
        // "No" sends no_abort, which no test reacts to, so the next page is simply the project
        // page again.
        if (has(fields, "abort_project"))
            out += chest_label(0.1, BODY_TOP, "Abort this project and select a new one?") +
                   chest_button(2, BODY_TOP + 1, 2, "yes_abort_project", "Yes") +
                   chest_button(5, BODY_TOP + 1, 2, "no_abort", "No");
        else if (has(fields, "save_file_as"))
            out += save_current_building_form(pos, meta, form);
        else
            out += build_chest_project_page(pos, meta, meta.get_int(key::IS_RESTORE) == 1);
    } else {
        // At the top of the menu there is no level to go back to, so the button is left out.
        if (!path.empty()) out += chest_button(11.4, 0.1, 1.5, "back", "Back");
        std::optional<std::string> group_page;
        if (!path.empty() && path.front() == "save a building") {
            // The header and its Back button are handed over, and the complete page comes back in
            // their place.
            out = update_uidesc_save_building(std::move(out), pos, player, fields, form);
        } else if ((group_page = get_uidesc_group_replacement(pos, fields, out))) {
            out = std::move(*group_page);
        } else if (has(fields, "preview")) {
            // The mark lets the next Back close just the preview. It survives the clearing below
            // because shows_preview is set with it.
            meta.set_string(key::PREVIEW, value(fields, "preview"));
            shows_preview = true;
            out += preview_image_uidesc(*this, meta.get_string(key::BUILDING_NAME),
                                        replacements_get_current(meta, ""),
                                        value(fields, "preview"));
        } else if (!meta.get_string(key::BUILDING_NAME).empty() &&
                   stored_corner(meta, key::START_POS)) {
            // A selected building without a stored start position goes to the menu instead, which
            // selects it afresh. save_as relies on this when it empties the start position.
            out += build_chest_replacement_page(pos, meta);
        } else {
            out += build_chest_menu(pos, path);
        }
    }
    // `preview` says whether the screen shows a preview, so that Back leaves only that page.
    if (!shows_preview) world.get_meta(pos).set_string(key::PREVIEW, "");
    // Messages of all actions end up here, except one the save page has already shown and erased.
    if (const std::string& error = value(fields, "error_msg"); !error.empty())
        out += chest_label(5.5, 2.5, error);
    return out;
}

// Every page begins with this text. Without a readable village position both the distance and the
// centre show "?".
std::string HS::build_chest_header(Pos pos, const NodeMeta& meta) const {
    const std::optional<Pos> village_pos = stored_corner(meta, key::VILLAGE_POS);
    std::string distance = "?", centre = "?";
    if (village_pos) {
        const double dx = village_pos->x - pos.x, dy = village_pos->y - pos.y,
                     dz = village_pos->z - pos.z;
        // The straight-line distance, rounded down: offsets of 3, 0 and 4 give 5, and 1, 1 and 0
        // give 1. The differences are kept as doubles, so squaring them cannot overflow an int.
        distance = std::to_string(static_cast<int64_t>(std::floor(std::sqrt(dx * dx + dy * dy + dz * dz))));
        centre = pos_to_string(*village_pos);
    }
    return "size[13,10]" + chest_label(0.1, 0.1, "Building box") + chest_label(0.1, 0.6, "Located at:") +
           chest_label(2.6, 0.6, pos_to_string(pos) + ", which is " + distance + " m away") +
           chest_label(2.6, 1.0, "from the village center") + chest_label(0.1, 1.5, "Part of village:") +
           chest_label(2.6, 1.5, meta.get_string(key::VILLAGE)) + chest_label(6.5, 1.5, "located at " + centre) +
           chest_label(0.1, 2.0, "Owned by:") + chest_label(2.6, 2.0, meta.get_string(key::OWNER)) +
           chest_label(0.1, 2.5, "Click on a menu entry to select it:") +
           show_size_data(meta.get_string(key::BUILDING_NAME));
}

// The list of needed blocks is read straight from the chest's inventory. Its 8 by 6 places match
// the 48 slots the chest is given when it is built, so the two have to change together.
std::string HS::build_chest_project_page(Pos pos, const NodeMeta& meta, bool restore) const {
    std::string out = chest_label(0.1, BODY_TOP, "Materails needed to complete project:") +
                      chest_label(0.1, BODY_TOP + 0.4,
                            std::to_string(meta.get_int(key::NODES_TO_DIG)) +
                                " blocks need to be digged/removed") +
                      "list[nodemeta:" + std::to_string(pos.x) + "," + std::to_string(pos.y) +
                      "," + std::to_string(pos.z) + ";" + key::NEEDED + ";" +
                      screen_xy(0.1, BODY_TOP + 0.9) + ";8,6;]";
    struct Row {
        const char* name;
        const char* text;
    };
    // Both sets use the same field names with different texts. Aborting is offered only in the
    // second one, so a player has to start restoring the landscape first.
    static const Row project[] = {{"proceed_with_scaffolding", "Check project status/update"},
                                  {"restore_backup", "Restore original landscape"},
                                  {"show_materials", "Show materials used"},
                                  {"save_file_as", "Save current building as.."}};
    static const Row restoring[] = {{"restore_backup", "Check landscape restauration state/update"},
                                    {"proceed_with_scaffolding", "Switch back to planned project"},
                                    {"show_materials", "Show materials used"},
                                    {"abort_project", "Abort this project and select new"},
                                    {"save_file_as", "Save current building as.."}};
    double y = BODY_TOP + 0.9;
    // Adds one button and moves y down by 0.8: the first stands at 3.9, a fifth at 7.1.
    auto add = [&](const Row& r) {
        out += chest_button(8.4, y, 4.4, r.name, r.text);
        y += 0.8;
    };
    if (restore)
        for (const Row& r : restoring) add(r);
    else
        for (const Row& r : project) add(r);
    return out;
}

std::string HS::build_chest_replacement_page(Pos pos, NodeMeta& meta) {
    // The stored row is 64-bit and is limited before it is narrowed to an int. The lower bound,
    // -1, is also what the materials page passes.
    return replacements_get_list_uidesc(*this, pos, true, &meta, "",
                                        meta.get_string(key::BUILDING_NAME),
                                        static_cast<int>(std::clamp<int64_t>(
                                            meta.get_int(key::REPLACE_ROW), -1, 1 << 30)));
}

std::optional<std::string> HS::get_uidesc_group_replacement(Pos pos, const ChestFields& fields,
                                                            const std::string& uidesc) {
    // The first group whose field carries a material gets the page. An empty field counts as
    // absent, and with no material at all the caller goes on to its next choice.
    for (const GroupFields& g : GROUPS) {
        const std::string& material = value(fields, g.button);
        if (material.empty()) continue;
        std::string out = uidesc;
        if (g.group == "wood")
            out += chest_label(1, BODY_TOP, "Select replacement for " + material + ".") +
                   chest_label(1, BODY_TOP + 0.4,
                         "Trees, saplings and other blocks will be replaced accordingly as well.");
        else if (g.group == "farming")
            out += chest_label(1, BODY_TOP, "Select the fruit the farm is going to grow:");
        else
            out += chest_label(1, BODY_TOP, "Select a roof type for the house:");
        // Sends the material back with the choice, as the button that brought it is not on this
        // page. Its presence also tells the Back action that a group page is open.
        out += "field[-20,-21;0.1,0.1;" + std::string(g.button) + ";;" + escape(material) + "]";
        out += replacements_get_group_list_uidesc(*this, pos, g.group, g.choice);
        return out;
    }
    return std::nullopt;
}

std::string HS::build_chest_menu(Pos pos, const std::vector<std::string>& path) {
    NodeMeta& meta = server().world().get_meta(pos);
    // Labels that are no child of the current node are skipped, so an outdated path still ends on
    // an existing node, at worst the root.
    const MenuNode* node = &build_chest->menu;
    for (const std::string& l : path)
        if (const MenuNode* child = node->child(l)) node = child;
    std::vector<std::string_view> entries;
    entries.reserve(node->children.size());
    for (const auto& [l, child] : node->children) entries.push_back(l);
    // A path can end on the building itself, as it does after a save. The leaf has no children, so
    // its own label is taken as the single entry.
    if (entries.empty() && !path.empty() && build_chest->building.count(path.back()))
        entries.push_back(path.back());
    // A single entry that is a building needs no click and is selected at once. A single entry
    // that is only a label still gets its button.
    if (entries.size() == 1 && build_chest->building.count(entries[0]))
        return select_building(pos, std::string(entries[0]));

    // The tree keeps its labels in ascending order.
    const size_t n = entries.size();
    size_t first = 0, last = n;
    std::string out;
    if (n > BuildChest::MAX_OPTIONS) {
        // Rounded up: 50 entries give (50 + 23) / 24 = 3 pages. On page 2, counted from 0, first
        // is 48 and last is 50, shown as "Showing 49-50/50".
        const int64_t pages = static_cast<int64_t>((n + BuildChest::MAX_OPTIONS - 1) /
                                                   BuildChest::MAX_OPTIONS);
        const int64_t stored = meta.get_int(key::PAGE_NR);
        // The stored page may lie past the end after "next" or when the menu has changed. It is
        // corrected in the metadata too, so that "prev" counts from the page really shown.
        const int64_t page = std::clamp<int64_t>(stored, 0, pages - 1);
        if (page != stored) meta.set_int(key::PAGE_NR, page);
        first = static_cast<size_t>(page) * BuildChest::MAX_OPTIONS;
        last = std::min(first + BuildChest::MAX_OPTIONS, n);
        out += chest_label(5.0, BODY_TOP + MENU_ROWS * ROW + 0.1,
                     "Showing " + std::to_string(first + 1) + "-" + std::to_string(last) + "/" +
                         std::to_string(n));
        if (page > 0) out += chest_button(0.3, BODY_TOP + MENU_ROWS * ROW, 2, "prev", "prev");
        if (last < n) out += chest_button(10.6, BODY_TOP + MENU_ROWS * ROW, 2, "next", "next");
    }
    const size_t shown = last - first;
    for (size_t i = 0; i < shown; ++i) {
        const size_t column = i / MENU_ROWS, row = i % MENU_ROWS;
        // Up to eight entries stand in one centred column. More fill columns at 0.3, 4.5 and 8.7
        // from top to bottom: entry 10 goes to column 1, row 2, at x 4.5 and y 4.4.
        const double x = shown <= MENU_ROWS ? 4.5 : 0.3 + 4.2 * static_cast<double>(column);
        out += chest_button(x, BODY_TOP + ROW * static_cast<double>(row), 4, "selection",
                      entries[first + i]);
    }
    return out;
}

// The name is stored before the start position is worked out, since get_start_pos is handed only
// the chest's position. If that fails, its message takes the place of the menu.
std::string HS::select_building(Pos pos, const std::string& name) {
    server().world().get_meta(pos).set_string(key::BUILDING_NAME, name);
    const StartPosOrMessage start = get_start_pos(pos);
    if (!start.start_pos)
        return chest_label(1, BODY_TOP, "Error reading building data:") +
               chest_label(1, BODY_TOP + 0.5, start.message);
    // Starts from an empty list, so replacements chosen for an earlier building do not carry over.
    // The game-specific set, if there is one, is applied before the global one.
    ReplacementList list;
    if (replacements_group && replacements_group->realtest) replacements_group->realtest->replace(list);
    apply_global_replacements(list);
    NodeMeta& meta = server().world().get_meta(pos);
    // Stored before the page is built, because the page is given only the position and the
    // metadata, not this list.
    replacements_set_current(meta, "", list);
    // The header was built before this building was selected, so its size is added here.
    return show_size_data(name) + build_chest_replacement_page(pos, meta);
}

}  // namespace tessera::handle_schematics
