#pragma once
// The build chest's materials table: every block kind a building uses, how many of each and
// what each will become, with the operations that change the chest's replacement list.
// Texts returned are pieces of a screen description, placed by the chest's pages.
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "engine/core/pos.h"
#include "mods/handle_schematics/replacement_groups.h"

namespace tessera {
class NodeMeta;
}

namespace tessera::handle_schematics {

class HandleSchematics;

// The chest's replacement list; without a village package it always lives in the chest's
// `replacements` key. A stored text that does not read as a list of pairs gives an empty list.
ReplacementList replacements_get_current(const NodeMeta& meta, const std::string& village_id);
void replacements_set_current(NodeMeta& meta, const std::string& village_id,
                              const ReplacementList& list);

// The materials table of the building. `allow_changes` false: the read-only view with its
// "Back" button. `selected_row` below 1: no row is edited. Without a building name (and no row
// selected) `meta` gives `building_name` and `replace_row`. Empty text without a position or
// for a building not in the store.
std::string replacements_get_list_uidesc(HandleSchematics& hs, const std::optional<Pos>& pos,
                                         bool allow_changes, const NodeMeta* meta,
                                         const std::string& village_id,
                                         std::optional<std::string> building_name,
                                         int selected_row);

// Group buttons collected while the table is made; each new one goes `offset` lower.
struct ExtraButtons {
    std::string text;
    double offset = 0;
};
// Adds a button `button_name` for the type of `group` ("wood", "farming", "roof") that `name`
// belongs to, unless `types_found` already holds it.
ExtraButtons& replacements_get_extra_buttons(const HandleSchematics& hs, std::string_view group,
                                             const std::string& name,
                                             std::set<std::string, std::less<>>& types_found,
                                             std::string_view button_name, ExtraButtons& extra);

// Stores source -> target when the target is "air" or a block kind; `replace_row` becomes 0
// either way.
void replacements_apply(HandleSchematics& hs, Pos pos, NodeMeta& meta, const std::string& source,
                        const std::string& target, const std::string& village_id);
// Every name of the chest's building without a known target gets "air".
void replacements_replace_rest_with_air(HandleSchematics& hs, Pos pos, NodeMeta& meta);

// One numbered item button per installed type of the group.
std::string replacements_get_group_list_uidesc(const HandleSchematics& hs, Pos pos,
                                               std::string_view group,
                                               std::string_view button_name);
// Swaps the family `old_material` for the installed type numbered `selected` (1-based text);
// anything else changes nothing.
void replacements_apply_for_group(HandleSchematics& hs, Pos pos, NodeMeta& meta,
                                  std::string_view group, const std::string& selected,
                                  const std::string& old_material, const std::string& village_id);

}  // namespace tessera::handle_schematics
