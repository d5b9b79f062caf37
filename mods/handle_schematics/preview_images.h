#pragma once
// The six small pictures of a building the build chest shows before placing it: front, right,
// back, left, top and floor. They are worked out once, when a building is read into the store,
// and drawn as image tiles on request.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/definitions.h"
#include "mods/handle_schematics/building_record.h"
#include "mods/handle_schematics/replacement_groups.h"

namespace tessera::handle_schematics {

class HandleSchematics;

// Rows of columns, each the 1-based name index of the first block seen there or -1 when none
// is. Side views: row r is layer y = r; top and floor views: row r is z = r.
using PreviewView = std::vector<std::vector<int>>;
// Nothing where the building is too big for that view.
using PreviewViews = std::array<std::optional<PreviewView>, 6>;

// In the order of `PreviewViews`.
constexpr std::array<std::string_view, 6> PREVIEW_SIDES = {"front", "right", "back",
                                                           "left",  "top",   "floor"};
// Largest number of columns (or cells, for the deep sides) a view may hold.
constexpr size_t PREVIEW_LIMIT = 2500;

// Side 1 to 4 of the stored building (not turned); nothing when too big or for another side.
std::optional<PreviewView> preview_image_create_one_view(const Binfo& record, int side);
// Looking down from `top_layer` (1-based, clamped to the building) to layer 1.
std::optional<PreviewView> preview_image_create_view_from_top(const Binfo& record, int top_layer);
// The sides arranged by the record's `rotated`, then "top" and "floor".
PreviewViews preview_image_create_views(const Binfo& record);

// The side selector and the tiles of one view of a stored building: empty text when the
// building is not in the store or has no views. Any side name but the six selects "front".
std::string preview_image_uidesc(const HandleSchematics& hs,
                                 const std::optional<std::string>& building_name,
                                 const ReplacementList& replacements, std::string_view side_name);
// One image element: `image` when given, else tile `tile_nr` of the block kind `id`
// ("unknown_object.png" when the kind has no usable tile); empty text when `id` names no
// block kind.
std::string preview_image_draw_tile(const HandleSchematics& hs, std::optional<ContentId> id,
                                    std::optional<std::string_view> image, double x, double y,
                                    double w, double h, int tile_nr);

}  // namespace tessera::handle_schematics
