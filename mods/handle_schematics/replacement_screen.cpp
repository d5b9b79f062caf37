// The build chest's materials table and the operations behind its controls. The chest's list
// of replacements is written back after every change, so the table drawn next shows it.
#include "mods/handle_schematics/replacement_screen.h"

#include <charconv>

#include "engine/core/serialize.h"
#include "engine/ui/screen.h"
#include "engine/world/node_meta.h"
#include "mods/handle_schematics/handle_schematics.h"

namespace tessera::handle_schematics {

namespace {

constexpr const char* TABLE_NAME = "build_chest_replacements";
// Colour of a cell's text: green for a name that resolves to a block kind, yellow for one that
// does not, and white for counts, arrows and blanks.
constexpr const char* WHITE = "#fff";
constexpr const char* GREEN = "#0f0";
constexpr const char* YELLOW = "#ff0";
// Where the group buttons start and how far apart they stand.
constexpr double GROUP_BUTTONS_Y = 3.0;
constexpr double GROUP_BUTTON_STEP = 0.7;

// Names that never stand in the table: empty cells and cells a placement leaves alone.
bool never_listed(std::string_view name) {
    // The table and the replace-with-air operation share this filter, so these names neither take
    // up a row number nor get a pair.
    return name == "air" || name == "ignore" || name == "mg:ignore";
}

// Air passes without a look at the registry. Other names go through node_defined, so an old name
// counts as existing when the global table renames it to a registered kind.
bool exists_or_air(const HandleSchematics& hs, std::string_view name) {
    return name == "air" || hs.node_defined(name) != nullptr;
}

// Only looks the entry up and does not read the building's file. The pointer leads into the
// chest's own store; it is null without a build chest, for an empty name and for an unknown one.
const BuildingEntry* stored_building(const HandleSchematics& hs, std::string_view name) {
    if (!hs.build_chest || name.empty()) return nullptr;
    auto it = hs.build_chest->building.find(name);
    return it == hs.build_chest->building.end() ? nullptr : &it->second;
}

// A whole positive decimal number, else nothing.
std::optional<size_t> whole_number(std::string_view text) {
    size_t n = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, n);
    // The digits must fill the whole text, so "3x", "-1" and a number too large for size_t all
    // give nothing. "0" still comes back as 0, which the caller has to reject.
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return n;
}

// One visible cell is two table entries, colour then text, to match the alternating columns in
// tablecolumns. Nothing marks the end of a row, so each row must add exactly four cells (eight
// entries) or all later rows shift. The text is escaped so that a comma in it cannot start a new
// entry.
void add_cell(std::string& cells, std::string_view colour, std::string_view text) {
    if (!cells.empty()) cells += ',';
    cells += colour;
    cells += ',';
    cells += escape(text);
}

}  // namespace

ReplacementList replacements_get_current(const NodeMeta& meta, const std::string&) {
    ReplacementList list;
    const std::optional<Value> v = deserialize(meta.get_string(chest_key::REPLACEMENTS));
    if (!v || !v->is_table()) return list;
    const size_t n = v->list_size();
    // Stored lists count from 1. An entry whose two parts are not both texts is left out, and the
    // rest keep their order.
    for (size_t i = 1; i <= n; ++i) {
        const Value& pair = v->get(Value(i));
        const Value& source = pair.get(Value(1));
        const Value& target = pair.get(Value(2));
        if (source.is_string() && target.is_string())
            list.emplace_back(source.as_string(), target.as_string());
    }
    return list;
}

// Overwrites the whole key, so a caller reads the list, changes it and hands back all of it. Order
// and duplicate sources are kept, which matters because the later pair of a source counts.
void replacements_set_current(NodeMeta& meta, const std::string&, const ReplacementList& list) {
    std::vector<Value> pairs;
    pairs.reserve(list.size());
    for (const auto& [source, target] : list)
        pairs.push_back(Value::list({Value(source), Value(target)}));
    meta.set_string(chest_key::REPLACEMENTS, serialize(Value::list(std::move(pairs))));
}

ExtraButtons& replacements_get_extra_buttons(const HandleSchematics& hs, std::string_view group,
                                             const std::string& name,
                                             std::set<std::string, std::less<>>& types_found,
                                             std::string_view button_name, ExtraButtons& extra) {
    const ReplacementGroup* g =
        hs.replacements_group ? hs.replacements_group->group(group) : nullptr;
    if (!g) return extra;
    const std::string* found_type = nullptr;
    // The name may be a family's key or any member of its record. The search does not stop at a
    // hit, so the last matching family in registration order is taken. Families that already have
    // a button are passed over before their members are compared.
    for (const std::string& material : g->all) {
        if (material == name) {
            found_type = &material;
            continue;
        }
        if (types_found.contains(material)) continue;
        auto it = g->data.find(material);
        if (it == g->data.end()) continue;
        for (const std::string& member : it->second)
            if (!member.empty() && member == name) found_type = &material;
    }
    if (!found_type || types_found.contains(*found_type)) return extra;
    // Buttons stack downwards from the shared offset: the first stands at y 3.0, the second at
    // 3.7, the third at 4.4. The button's name tells the group, its text the material.
    extra.text += "button[" + screen_xy(10.2, GROUP_BUTTONS_Y + extra.offset) + ";3.5,0.5;" +
                  std::string(button_name) + ";" + escape(*found_type) + "]";
    extra.offset += GROUP_BUTTON_STEP;
    types_found.insert(*found_type);
    return extra;
}

// One pass over the statistic fills the cells and also settles whether all targets are known,
// which row is edited and which group buttons are needed. The screen text is put together only
// afterwards, because the choice of buttons depends on the whole pass.
std::string replacements_get_list_uidesc(HandleSchematics& hs, const std::optional<Pos>& pos,
                                         bool allow_changes, const NodeMeta* meta,
                                         const std::string& village_id,
                                         std::optional<std::string> building_name,
                                         int selected_row) {
    if (!pos) return "";
    if (selected_row < 1) selected_row = 0;
    // The chest's own fields count only when the caller gives neither a row nor a name. A row
    // without a name therefore ends in an empty text, and a name without a row draws the table
    // with no row edited.
    if (selected_row == 0 && meta && !building_name) {
        building_name = meta->get_string(chest_key::BUILDING_NAME);
        const int64_t row = meta->get_int(chest_key::REPLACE_ROW);
        // The stored number is wider than int, so one out of range becomes 0 instead of being cut
        // down to some other row.
        selected_row = row >= 1 && row <= INT32_MAX ? static_cast<int>(row) : 0;
    }
    if (!building_name) return "";
    const BuildingEntry* entry = stored_building(hs, *building_name);
    if (!entry) return "";
    // A building known only by name is read here on first need, and entry is replaced by the
    // result, so the code below can rely on a building that has been read.
    if (!entry->read && !(entry = hs.read_building(*building_name)))
        return "label[0.5,2.5;Error: Unable to read building file.]";

    const ReplacementList replacements =
        meta ? replacements_get_current(*meta, village_id) : ReplacementList{};
    const std::vector<std::string>& names = entry->record.nodenames;
    std::string cells;
    bool ready = true;
    std::string edit_material, edit_target;
    bool editing = false;
    ExtraButtons extra;
    std::set<std::string, std::less<>> types_found;
    int row_nr = 0;
    for (const auto& [index, count] : entry->statistic) {
        // Statistic indexes count from 1 into nodenames; the range is checked before 1 is
        // subtracted.
        if (index < 1 || static_cast<size_t>(index) > names.size() || count == 0) continue;
        const std::string& name = names[static_cast<size_t>(index - 1)];
        if (never_listed(name)) continue;
        // Only drawn rows are counted, to agree with the table's own numbering. If the second
        // statistic entry is air, the third one becomes row 2.
        ++row_nr;
        std::string target = name;
        for (const auto& [source, to] : replacements)
            if (source == name) target = to;
        // The global table comes after the chest's list, as one step. A name the list turns into
        // "mg_villages:torch" is shown as "default:torch".
        target = hs.replace_global(target);

        add_cell(cells, WHITE, std::to_string(count));
        const bool name_exists = hs.node_defined(name) != nullptr;
        // Nothing changes for this name, but the two middle cells are still added, blank, to keep
        // the row at four cells. An unknown name without a replacement takes the other branch and
        // shows as yellow, arrow, "?".
        if (target == name && name_exists) {
            add_cell(cells, WHITE, "");
            add_cell(cells, WHITE, "");
        } else {
            add_cell(cells, name_exists ? GREEN : YELLOW, name);
            add_cell(cells, WHITE, "-->");
        }
        if (exists_or_air(hs, target)) {
            add_cell(cells, GREEN, target);
        } else {
            add_cell(cells, YELLOW, "?");
            ready = false;
        }
        if (row_nr == selected_row) {
            editing = true;
            edit_material = name;
            // Stays empty when the row has no replacement, so the input field starts blank rather
            // than with the source name.
            edit_target = target != name ? target : "";
        }
        if (allow_changes) {
            // Families are looked up by the building's own name, not by the target. types_found is
            // shared by all rows and all three groups, so planks and stairs of one wood give a
            // single button.
            replacements_get_extra_buttons(hs, "wood", name, types_found, "set_wood", extra);
            replacements_get_extra_buttons(hs, "farming", name, types_found, "set_farming", extra);
            replacements_get_extra_buttons(hs, "roof", name, types_found, "set_roof", extra);
        }
    }

    std::string out =
        "tablecolumns[color;text,align=right,width=2;color;text,width=13;color;"
        "text,align=center,width=2;color;text,width=13]";
    out += "table[0.5,2.7;9.4,6.2;";
    out += TABLE_NAME;
    out += ';' + cells;
    if (selected_row >= 1) out += ';' + std::to_string(selected_row);
    out += ']';
    if (!allow_changes) {
        out += "label[0.5,2.2;Materials and replacements used:]";
        out += "button[10.2,1.0;2,0.5;back_from_show_materials;Back]";
        return out;
    }
    if (meta) {
        // One unknown target is enough to offer the air button in place of "Proceed".
        out += ready ? "button[10.2,1.0;3.5,0.5;proceed_with_scaffolding;Proceed]"
                     : "button[10.2,1.0;3.5,0.5;replace_rest_with_air;Suggest air for unknown]";
        out += "button[10.2,1.7;3.5,0.5;preview;Preview]";
    }
    if (!extra.text.empty()) {
        out += "label[" + screen_xy(10.2, GROUP_BUTTONS_Y - 0.4) + ";Replace by type:]";
        out += extra.text;
    }
    if (editing) {
        out += "label[0.5,9.2;" + escape("Replace " + edit_material) + "]";
        out += "label[5.4,9.2;with:]";
        out += "field[6.3,9.5;3.6,0.5;replace_row_with;;" + escape(edit_target) + "]";
        out += "field[replace_row_material;;" + escape(edit_material) + "]";
        out += "button[10.2,9.2;2,0.5;store_replacement;Store]";
    }
    return out;
}

void replacements_apply(HandleSchematics& hs, Pos, NodeMeta& meta, const std::string& source,
                        const std::string& target, const std::string& village_id) {
    meta.set_int(chest_key::REPLACE_ROW, 0);
    // The row is already reset at this point, so a refused target ends the editing and leaves the
    // list untouched. An accepted target is stored as typed; the global renaming is applied when
    // the table is drawn.
    if (!exists_or_air(hs, target)) return;
    ReplacementList list = replacements_get_current(meta, village_id);
    merge_pair(list, source, target);
    replacements_set_current(meta, village_id, list);
}

void replacements_replace_rest_with_air(HandleSchematics& hs, Pos, NodeMeta& meta) {
    const std::string building_name = meta.get_string(chest_key::BUILDING_NAME);
    const BuildingEntry* entry = stored_building(hs, building_name);
    if (!entry) return;
    // Without a village package the list always lives in the chest.
    const std::string village_id;
    ReplacementList list = replacements_get_current(meta, village_id);
    const std::vector<std::string>& names = entry->record.nodenames;
    for (const auto& [index, count] : entry->statistic) {
        if (index < 1 || static_cast<size_t>(index) > names.size() || count == 0) continue;
        const std::string& name = names[static_cast<size_t>(index - 1)];
        if (never_listed(name)) continue;
        std::string current = name;
        for (ReplacementPair& pair : list) {
            // Every pair of this source is visited, so current ends as the target of the last one,
            // the pair that counts.
            if (pair.first != name) continue;
            current = pair.second;
            if (!exists_or_air(hs, pair.second)) pair.second = "air";
        }
        // Without a pair, current is still the name itself: a known block kind stays as it is and
        // an unknown one gets a pair to air. Appending waits until the loop over the list is over,
        // since growing the vector would invalidate its iterators.
        if (!exists_or_air(hs, current)) list.emplace_back(name, "air");
    }
    replacements_set_current(meta, village_id, list);
}

std::string replacements_get_group_list_uidesc(const HandleSchematics& hs, Pos,
                                               std::string_view group,
                                               std::string_view button_name) {
    const ReplacementGroup* g =
        hs.replacements_group ? hs.replacements_group->group(group) : nullptr;
    if (!g) return "";
    std::string out;
    const std::string button = escape(button_name);
    // Eight buttons to a row, 1.2 apart. The tenth (i = 9) stands at x 1.7, y 3.7 and carries the
    // text "10", the 1-based number that replacements_apply_for_group takes. The numbers hold only
    // while the order of found stays the same.
    for (size_t i = 0; i < g->found.size(); ++i) {
        const double x = 0.5 + static_cast<double>(i % 8) * 1.2;
        const double y = 2.5 + static_cast<double>(i / 8) * 1.2;
        out += "item_image_button[" + screen_xy(x, y) + ";1,1;" + escape(g->found[i]) + ";" +
               button + ";" + std::to_string(i + 1) + "]";
    }
    return out;
}

void replacements_apply_for_group(HandleSchematics& hs, Pos, NodeMeta& meta, std::string_view group,
                                  const std::string& selected, const std::string& old_material,
                                  const std::string& village_id) {
    const ReplacementGroup* g =
        hs.replacements_group ? hs.replacements_group->group(group) : nullptr;
    if (!g) return;
    const std::optional<size_t> nr = whole_number(selected);
    // The bounds must hold before 1 is subtracted for the index: with three installed types, "1"
    // to "3" pass.
    if (!nr || *nr == 0 || *nr > g->found.size()) return;
    ReplacementList list = replacements_get_current(meta, village_id);
    g->replace_material(list, old_material, g->found[*nr - 1]);
    replacements_set_current(meta, village_id, list);
}

}  // namespace tessera::handle_schematics
