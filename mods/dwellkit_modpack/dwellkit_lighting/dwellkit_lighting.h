#pragma once
// Lamps of the home-decoration family. A lamp's state is its block kind: thirteen dimmable kinds
// exist at the levels 0 to 14 ("dwellkit:desk_lamp_7", the level is also the light it gives),
// four lights only "_on" and "_off". A right-click swaps the block for the next state and keeps
// the orientation byte (colour, facing, wall side). Beside them: fixed lights and chains, the
// recipes, the aliases that name levels by word, and the run-once conversions of the older
// per-colour lamp kinds.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera::dwellkit_lighting {

// Level words and their levels, in the order the word aliases are registered.
inline const std::vector<std::pair<std::string, int>> word_to_bright = {
    {"off", 0}, {"low", 3}, {"med", 7}, {"hi", 11}, {"on", 14}, {"max", 14}};

// The thirteen dimmable kinds (after "dwellkit:"), in registration order.
const std::vector<std::string>& dimmable_kinds();

// Looks by level L (0 to 14).
// "dwellkit_generic_light_source_" + colour + ".png" when lit, the unlit texture at 0.
std::string light_texture(const std::string& colour, int level);
// The fixed tint of lamp glass: black at 0, then 0x22 ... 0xee, 0xff at 14.
std::string level_tint(int level);
// The shade: grey wool blended toward white by 15 * L of 255.
std::string shade(int level);
// The plasma lamp's storm tile (still at level 0).
Tile plasma_storm(int level);

// The block kind a toggle swaps a block of this name to, or nothing when the name has no state
// after a "_" among its last five characters.
std::optional<std::string> toggled_name(const std::string& name);

// Wall side of a converted glowlight from its old orientation byte (its facing axis).
int glowlight_wall_side(int old_param2);
// Wall side of a converted desk lamp from its old orientation byte.
int desk_lamp_wall_side(int old_param2);

class DwellkitLighting : public Package {
public:
    explicit DwellkitLighting(Game& game) : Package(game) {}
    void load() override;

    Translator S{"dwellkit_lighting"};

    // The right-click of every dimmable and on/off lamp: on a cell protected against the clicker
    // the violation is recorded and nothing changes; otherwise the block swaps to its next
    // state. The held stack is not changed.
    void toggle_light(Pos pos, const Node& node, const ObjectRef& clicker, const ItemStack& held,
                      const PointedThing& pointed);

    // Older per-colour names that the conversions replace.
    std::vector<std::string> old_static_nodes, old_static_desk_lamps;

    // The conversions of one older block (public for the load-time actions and their tests).
    void convert_lighting(Pos pos, const Node& node);
    void convert_desk_lamp(Pos pos, const Node& node);

private:
    // What blocks of one older name become, worked out once per name: a section of older lamps
    // is converted in one load.
    struct Converted {
        std::string target;  // the new kind's name, aliases resolved
        std::optional<ContentId> kind;
        std::string dye;
        int colour = 0;     // the dye's palette index
        bool lamp = false;  // a table or standing lamp: "palette" = "ext", no wall side
    };
    const Converted* converted(const std::string& name);
    const Converted* converted_desk_lamp(const std::string& name);
    // The replacement of an older block, as a whole block write by content id.
    void replace(Pos pos, const Converted& to, uint8_t param2);

    std::unordered_map<std::string, std::optional<Converted>> converted_, converted_desks_;
    uint64_t converted_revision_ = 0;
    void forget_stale_conversions();

    void register_glowlights();
    void register_mesh_lamps();
    void register_lanterns();
    void register_coloured_lamps();
    void register_on_off();
    void register_fixed();
    void register_fixed_candles();
    void register_recipes();
    void register_aliases();
    void register_conversions();
    // Registers the 15 levels of a dimmable kind through the framework; `make` gives the
    // definition of one level.
    template <typename Make>
    void register_levels(const std::string& kind, Make make);
};

}  // namespace tessera::dwellkit_lighting
