// Saving an area of the world as a building file. A chest behind the building marks its back
// (the end marker), a chest in front of it marks its front (the start marker); the front chest
// then offers the save form. A chest with a project saves the project's area as it stands.
// The file goes into the world's "schems" folder, named after the burial depth and the
// saving chest's facing, and the chest's menu offers it at once.
#include <cstdlib>

#include "engine/server/server.h"
#include "engine/storage/world_storage.h"
#include "engine/ui/chat.h"
#include "engine/ui/screen.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/handle_schematics/handle_schematics.h"

namespace tessera::handle_schematics {

using HS = HandleSchematics;
namespace key = chest_key;

namespace {

constexpr double TOP = 3.0;
constexpr double LINE = 0.4;
constexpr size_t MAX_SAVE_NAME = 64;
// A saved area stays within what the compact file and a placement take.
constexpr int MAX_HEIGHT = 2048;
// The bound holds in both directions: save_as takes offsets from -2048 to 2048.
constexpr int MAX_OFFSET = 2048;
constexpr int MAX_SIDE = 2048;
// The product of the three sides, so a cube of 160 (160 x 160 x 160 = 4,096,000) still passes
// although each side could go up to 2048.
constexpr int64_t MAX_CELLS = 4'096'000;
constexpr const char* TOO_LARGE = "The area is too large to be saved.";
constexpr const char* NOT_SAVED = "Error: The building could not be saved.";
constexpr const char* SAVE_FLOW = "save a building";

// The negative coordinates put the field outside the visible screen, yet its text comes back with
// each submit. Only the text is escaped; the name is written as it is and has to be a plain
// literal.
std::string hidden(std::string_view name, std::string_view text) {
    return "field[-20,-22;0.1,0.1;" + std::string(name) + ";;" + escape(text) + "]";
}

std::string text_field(double x, double y, double w, std::string_view name,
                       std::string_view text) {
    return "field[" + screen_xy(x, y) + ";" + screen_xy(w, 0.6) + ";" + std::string(name) +
           ";;" + escape(text) + "]";
}

// Labels one below the other from y on; y ends below the last.
std::string lines(double x, double& y, std::initializer_list<std::string_view> texts) {
    // The caller's y moves along with each label, so the next element can be placed right below.
    // Two texts starting at 3.0 leave y at 3.8.
    std::string out;
    for (std::string_view t : texts) {
        out += chest_label(x, y, t);
        y += LINE;
    }
    return out;
}

// A missing field reads the same as an empty one. The static string lets the function return a
// reference in both cases; a reference to a present field holds until that field is erased from
// the map.
const std::string& value(const ChestFields& f, std::string_view name) {
    static const std::string none;
    auto it = f.find(name);
    return it == f.end() ? none : it->second;
}

// A whole number with an optional sign and up to nine digits, else nothing.
std::optional<int> signed_whole(std::string_view text) {
    // "-12" drops its sign, builds 1 and then 12, and gives -12. A sign alone leaves nothing and
    // is refused. Nine digits reach at most 999,999,999, so n cannot overflow an int.
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.size() > 9) return std::nullopt;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return negative ? -n : n;
}

// The end marker's corners with the chests taken out on the axis they face along.
struct FormArea {
    // Both corners are inclusive and in no fixed order. Width runs across the markers' facing and
    // depth along it, so which of x and z each one means depends on the facing.
    Pos p1, p2;
    int width = 0, depth = 0, height = 0;
};
// The start marker must be set, as it is read without a test; the save page calls this only after
// checking it. With the start at x 0, z 0, the end at x 4, z 10 and the end marker facing 2, the z
// values shrink to 1 and 9, which gives width 5 and depth 9.
FormArea form_area(const EndMarker& end) {
    FormArea a{end.start_pos->pos, end.pos};
    Pos& p1 = a.p1;
    Pos& p2 = a.p2;
    a.height = std::abs(p1.y - p2.y) + 1;
    // The pointer to member picks the axis once, so the code below serves both orientations: z for
    // facing 0 and 2, x for any other value.
    int Pos::*along = (end.param2 == 0 || end.param2 == 2) ? &Pos::z : &Pos::x;
    // Each corner moves one cell towards the other, so the chests' own rows stay out of the saved
    // area. The direction depends on which corner has the higher value, and set_start_pos has made
    // sure that the two values differ.
    if (p1.*along > p2.*along) {
        p1.*along -= 1;
        p2.*along += 1;
    } else {
        p1.*along += 1;
        p2.*along -= 1;
    }
    const int dx = std::abs(p1.x - p2.x) + 1, dz = std::abs(p1.z - p2.z) + 1;
    a.width = along == &Pos::z ? dx : dz;
    a.depth = along == &Pos::z ? dz : dx;
    return a;
}

// The corners may come in any order. The map limit is tested first, so that the differences below
// are taken from bounded coordinates.
bool area_can_be_saved(Pos p1, Pos p2) {
    if (!within_map_limit(p1) || !within_map_limit(p2)) return false;
    const int64_t sx = std::abs(p1.x - p2.x) + 1, sy = std::abs(p1.y - p2.y) + 1,
                  sz = std::abs(p1.z - p2.z) + 1;
    // The sides are 64-bit because three sides of 2048 multiply to 8,589,934,592, which does not
    // fit in 32 bits. The product is only worked out once each side has passed its own limit.
    return sx <= MAX_SIDE && sy <= MAX_SIDE && sz <= MAX_SIDE && sx * sy * sz <= MAX_CELLS;
}

// The field names here are the ones save_as looks up. The y value runs down the page, so adding a
// line of text shifts everything after it without further changes.
std::string save_form_page(const FormArea& a) {
    double y = TOP;
    std::string out = hidden("save_as_p1", pos_to_string(a.p1)) +
                      hidden("save_as_p2", pos_to_string(a.p2));
    out += lines(0.1, y,
                 {"How high is your building? This does *not* include the height offset below. "
                  "The",
                  "default value is calculated from the height difference between start and end "
                  "position."});
    // The field starts with the measured height. Sent back unchanged, it equals the form's own
    // height, and save_as then leaves the second corner where it was.
    out += chest_label(0.1, y + 0.1, "Total height of your building:") +
           text_field(5.5, y, 2, "save_as_height", std::to_string(a.height));
    y += 0.7;
    out += lines(0.1, y,
                 {"The hight offset sets how deep your building will be burried in the ground. "
                  "Examples:",
                  "A value of -4 will include a cellar which extends 4 nodes below this "
                  "construction sign.",
                  "A value of -1 will include the floor below the sign, but no cellar.",
                  "A positive value will make your building float in the air."});
    out += chest_label(0.1, y + 0.1, "Add height offset:") +
           text_field(5.5, y, 2, "save_as_yoff", "0");
    y += 0.7;
    const std::string volume = pos_to_string(a.p1) + " to " + pos_to_string(a.p2) +
                               " and span a volume of " + std::to_string(a.width) +
                               " (width) x " + std::to_string(a.depth) + " (depth) x " +
                               std::to_string(a.height) + " (height)";
    out += lines(0.1, y,
                 {"Without the changes entered in the input form above, your building will "
                  "extend from",
                  volume,
                  "Please enter a descriptive filename. Allowed charcters: a-z, A-Z, 0-9, -, _, ."});
    out += chest_label(0.1, y + 0.1, "Save schematic as:") +
           text_field(5.5, y, 4, "save_as_filename", "");
    y += 0.7;
    // Abort forgets only the start marker; the end marker stays, so the player can go on from
    // another chest.
    out += chest_button(2, y, 3, "abort_set_start_pos", "Abort") +
           chest_button(7, y, 3, "save_as", "Save building now");
    return out;
}

}  // namespace

// "house" with depth 4 and facing 0 becomes "house_4_90". A negative depth keeps its sign: -2
// gives "house_-2_90". The range test has to come before the table lookup, which has four entries.
std::string saved_base_name(const std::string& name, int depth, int chest_param2) {
    static constexpr const char* ROTATION[] = {"90", "0", "270", "180"};
    if (chest_param2 < 0 || chest_param2 > 3) return name;
    return name + "_" + std::to_string(depth) + "_" + ROTATION[chest_param2];
}

// Bytes are compared one by one, so a letter outside ASCII fails. An empty name passes here, as
// the loop finds nothing to refuse.
bool valid_save_name(std::string_view name) {
    if (name.size() > MAX_SAVE_NAME) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_' || c == '.'))
            return false;
    return true;
}

// The page follows from the player's markers, and the order of the tests matters: first this chest
// as the end, then this chest as the start, then a start elsewhere. What is left is a player
// without a start marker, who gets a pending error or the instructions. `form` is filled only on
// the page that offers a save.
std::string HS::update_uidesc_save_building(std::string out, Pos pos, const std::string& player,
                                            ChestFields& fields,
                                            std::optional<SaveForm>& form) const {
    auto it = build_chest->end_pos_list.find(player);
    const EndMarker* end = it == build_chest->end_pos_list.end() ? nullptr : &it->second;
    double y = TOP;
    if (end && end->pos == pos) {
        out += lines(0.1, y,
                     {"This construction sign marks the end position of your building. Please put",
                      "another construction sign in front of your building and save it with that "
                      "sign."});
        return out + chest_button(5, y + 0.2, 3, "back", "Back");
    }
    if (end && end->start_pos && end->start_pos->pos == pos) {
        const FormArea a = form_area(*end);
        // No offset is stored here, which tells save_as to read it from the field the player can
        // edit.
        form = SaveForm{a.p1, a.p2, std::nullopt};
        return out + save_form_page(a);
    }
    if (end && end->start_pos) {
        out += lines(0.1, y, {"You have selected another construction sign as start position."});
        return out + chest_button(2, y + 0.2, 3, "back", "Back") +
               chest_button(6, y + 0.2, 4, "abort_set_start_pos", "Reset start position");
    }
    if (auto error = fields.find("error_msg"); error != fields.end() && !error->second.empty()) {
        out += lines(0.1, y, {"Error while trying to set the start position:"});
        out += "textarea[" + screen_xy(0.1, y) + ";" + screen_xy(12, 2) + ";error_msg;;" +
               escape(error->second) + "]";
        // The text is copied into the page before the erase ends the reference to it. With the
        // field gone, build_chest_page does not add the same message again as a label.
        fields.erase(error);
        return out + chest_button(5, y + 2.3, 3, "back", "Back");
    }
    // Reached with no end marker, or with one at another chest that has no start yet. Both buttons
    // are shown either way; set_start_pos reports when the end is missing.
    out += lines(0.1, y, {"First, let us assume that you are facing the front of this construction "
                          "sign."});
    y += 0.2;
    out += lines(0.1, y,
                 {"Are you looking at the BACKSIDE of your building, and does said backside "
                  "stretch",
                  "to the right and in front of you? Then click on the button below:"});
    out += chest_button(2, y, 6, "set_end_pos", "Set this position as new end position");
    y += 0.9;
    out += lines(0.1, y,
                 {"Have you set the end position with another construction sign using the method",
                  "above in the meantime? And are you now looking at the FRONT of your building,",
                  "which streches in front of you and to the right? Then click on Proceed:"});
    out += chest_button(2, y, 6, "set_start_pos", "Proceed with saving");
    y += 0.9;
    out += lines(0.1, y, {"If this confuses you, you can also abort the process."});
    return out + chest_button(2, y, 6, "back", "Abort");
}

// The suggested filename is the part after the last slash: "a/schems/house_1_90" is offered as
// "house_1_90", and a name without a slash is offered whole.
std::string HS::save_current_building_form(Pos pos, const NodeMeta& meta,
                                           std::optional<SaveForm>& form) const {
    const std::optional<Pos> start = stored_corner(meta, key::START_POS);
    const std::optional<Pos> end = stored_corner(meta, key::END_POS);
    const std::string name = meta.get_string(key::BUILDING_NAME);
    const size_t slash = name.rfind('/');
    const std::string short_name = slash == std::string::npos ? name : name.substr(slash + 1);
    std::string out = chest_label(0.1, TOP, "Save the current building as..") +
                      chest_label(0.1, TOP + 0.8, "New filename:") +
                      text_field(3, TOP + 0.7, 5, "save_as_filename", short_name);
    // A project without its corners has no area to offer.
    if (start && end) {
        // The first corner is given at the chest's own height and the difference is kept as the
        // offset. With the chest at y 10 and the project's start at y 7, p1.y is 10 and yoff is
        // -3; save_as adds them back to 7 and names the file with depth 3.
        const Pos p1{start->x, pos.y, start->z};
        const int yoff = start->y - pos.y;
        form = SaveForm{p1, *end, yoff};
        out += hidden("save_as_p1", pos_to_string(p1)) + hidden("save_as_p2", pos_to_string(*end)) +
               hidden("save_as_yoff", std::to_string(yoff)) +
               chest_button(7, TOP + 1.7, 2, "save_as", "Save");
    }
    return out + chest_button(3, TOP + 1.7, 2, "no_abort", "Abort");
}

void HS::set_end_pos(Pos pos, const std::string& player) {
    // A player has one end marker at a time. Setting a new one replaces the old and drops its
    // start marker too. The facing is taken now, so turning the chest later does not change the
    // marker.
    build_chest->end_pos_list[player] = EndMarker{pos, server().world().get_node(pos).param2, {}};
}

// Returns the message to show, or nothing on success. The start marker is written only after the
// last test, so a refused attempt leaves an earlier start as it was.
std::optional<std::string> HS::set_start_pos(Pos pos, const std::string& player) {
    auto it = build_chest->end_pos_list.find(player);
    if (it == build_chest->end_pos_list.end())
        return "Please mark the end position of your building first!";
    EndMarker& end = it->second;
    const int f = server().world().get_node(pos).param2;
    if (f >= 0 && f <= 3) {
        // The two chests must face opposite ways: a start facing 3 needs an end facing (3 + 2) % 4
        // = 1. Facings outside 0 to 3 skip this test and the next.
        if (end.param2 != (f + 2) % 4)
            return "One construction sign needs to point to the front of your building, and the "
                   "other one to the backside. This does not seem to be the case.";
        const Pos e = end.pos;
        // For each facing the end has to lie ahead and to the right. A start facing 0 at x 0, z 0
        // accepts an end at x 4, z 9 but not one at x -4, z 9.
        const bool fits = (f == 0 && e.x >= pos.x && e.z >= pos.z) ||
                          (f == 1 && e.x >= pos.x && e.z <= pos.z) ||
                          (f == 2 && e.x <= pos.x && e.z <= pos.z) ||
                          (f == 3 && e.x <= pos.x && e.z >= pos.z);
        if (!fits) return "The end position does not fit to the orientation of this construction sign.";
    }
    // form_area takes one cell off each end of the facing axis and relies on two different values
    // there. Both axes are tested, whatever the facing.
    if (end.pos.x == pos.x) return "Start- and end position share the same x value.";
    if (end.pos.z == pos.z) return "Start- and end position share the same z value.";
    end.start_pos = EndMarker::Start{pos, f};
    return std::nullopt;
}

void HS::abort_set_start_pos(const std::string& player) {
    if (auto it = build_chest->end_pos_list.find(player); it != build_chest->end_pos_list.end())
        it->second.start_pos.reset();
}

// All tests on the input come before the world is touched. A value out of range leaves a message
// in `fields`, which the page built afterwards shows; text that is no number, or a name with other
// characters, ends the save without one.
void HS::save_as(Pos pos, ChestFields& fields, const std::string& player, const SaveForm& form) {
    Server& s = server();
    Pos p1 = form.p1, p2 = form.p2;
    // An empty number field keeps the form's value.
    if (const std::string& text = value(fields, "save_as_height"); !text.empty()) {
        const std::optional<int> n = signed_whole(text);
        if (!n) return;
        if (*n < 1 || *n > MAX_HEIGHT) {
            fields["error_msg"] = TOO_LARGE;
            return;
        }
        // A changed height is counted upwards from the first corner: p1.y 5 and height 4 put p2.y
        // at 8. An unchanged height must not go through this, since p2 may lie below p1 and would
        // be turned to the other side.
        if (*n != std::abs(p1.y - p2.y) + 1) p2.y = p1.y + *n - 1;
    }
    int d = 0;
    // An offset held by the form wins, and the submitted field is then not looked at.
    if (form.yoff) {
        d = *form.yoff;
    } else if (const std::string& text = value(fields, "save_as_yoff"); !text.empty()) {
        const std::optional<int> n = signed_whole(text);
        if (!n) return;
        if (*n < -MAX_OFFSET || *n > MAX_OFFSET) {
            fields["error_msg"] = TOO_LARGE;
            return;
        }
        d = *n;
    }
    // Only the first corner moves. With p1.y 5, p2.y 8 and an offset of -1 the saved layers run
    // from 4 to 8, five instead of four, so the offset adds to the entered height.
    p1.y += d;
    const std::string& name = value(fields, "save_as_filename");
    if (!valid_save_name(name)) return;
    // Tested after the offset, which can enlarge the area: height 2048 with offset -1 spans 2049
    // layers and is refused.
    if (!area_can_be_saved(p1, p2)) {
        fields["error_msg"] = TOO_LARGE;
        return;
    }
    // The sign turns here: an offset of -4 is a depth of 4 in the file name.
    const std::string base = saved_base_name(name, -d, s.world().get_node(pos).param2);
    // Empty only when the player gave no name and the chest's facing lies outside 0 to 3.
    if (base.empty()) return;
    // The lower and the upper corner are picked per axis, since p1 may lie on either side of p2.
    s.emerge_area({std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::min(p1.z, p2.z)},
                  {std::max(p1.x, p2.x), std::max(p1.y, p2.y), std::max(p1.z, p2.z)});
    // The markers stay and the menu is left alone when nothing was written, so that the
    // player can try again.
    if (!s.storage() || !create_schematic_with_meta(p1, p2, base)) {
        s.chat().send_player(player, NOT_SAVED);
        return;
    }
    build_chest->end_pos_list.erase(player);
    const std::string world_dir = s.world_dir().string();
    // The last "/worlds/" counts, and 8 is its length: "/a/worlds/b" gives "b". Without it the
    // whole path serves as the label.
    const size_t worlds = world_dir.rfind("/worlds/");
    const std::string world_name =
        worlds == std::string::npos ? world_dir : world_dir.substr(worlds + 8);
    const std::string building_name = s.storage()->dir().string() + "/schems/" + base;
    // The last label is the building's full name, the key used in the store. build_chest_menu ends
    // on that leaf, finds the key in the store and selects the building.
    const std::vector<std::string> path{"main", "worlds", world_name, "schems", base, building_name};
    build_chest->add_entry(path);
    // The stub has no size yet, so read_selected_building loads the file when the next page is
    // built. As add_building replaces an earlier entry, saving again under the same name also
    // drops the data read before.
    BuildingEntry stub;
    stub.record.scm = base;
    stub.record.typ = "nn";
    build_chest->add_building(building_name, std::move(stub));
    NodeMeta& meta = s.world().get_meta(pos);
    // The path now starts with "main", which takes the chest out of the save pages:
    // build_chest_page picks those by the first label.
    set_current_path(meta, path);
    meta.set_string(key::BUILDING_NAME, building_name);
    meta.set_int(key::REPLACE_ROW, 0);
    meta.set_int(key::PAGE_NR, 0);
    // Without a project the menu selects the saved building at this chest afresh; an earlier
    // building's start position would place it in the wrong box.
    if (meta.get_string(key::BACKUP).empty()) meta.set_string(key::START_POS, "");
    s.chat().send_player(player, "Created schematic '" + base + "'. Saved area from " +
                                     pos_to_string(p1) + " to " + pos_to_string(p2));
}

}  // namespace tessera::handle_schematics
