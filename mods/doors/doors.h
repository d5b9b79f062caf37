#pragma once
// The doors package: two-cell doors with an invisible upper cell, trapdoors, fence gates,
// owned (locked) variants, a uniform door object and the conversion of doors saved in an
// older form; and the game's doors, trapdoors and gates.
//
// Door state lives in the lower cell: "state" = 2 * (hinge on the right) + (open); an empty
// "state" is 2 on a "_b" kind and 0 elsewhere, so doors written without metadata work.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera::doors {

using RecipeRows = std::vector<std::vector<std::string>>;

// A door: the four block kinds take every block-kind field given (drop, callbacks, shape and
// the other fields the framework owns are set over them); the item takes the description,
// the inventory image and the groups as given. A right-click callback given replaces the
// default toggle. Empty sounds get the wooden sound table.
struct DoorDef : NodeDef {
    std::optional<RecipeRows> recipe;  // result: one door item
    std::string sound_open = "doors_door_open";
    std::string sound_close = "doors_door_close";
    bool protected_ = false;  // owned: only the owner, a bypass holder or the key opens it
};

// The older registration entry's definition: owned through `only_placer_can_open`, and
// textures that may be missing.
struct OlderDoorDef : DoorDef {
    bool only_placer_can_open = false;
};

// A trapdoor: both kinds take every block-kind field given; the framework sets the toggle,
// the boxes and textures of each kind and the open kind's drop and creative flag.
struct TrapdoorDef : NodeDef {
    std::string tile_front;
    std::string tile_side;
    std::string sound_open = "doors_door_open";
    std::string sound_close = "doors_door_close";
    bool protected_ = false;
};

// A fence gate: one texture (an image name becomes a tile with back faces hidden), the recipe
// material and the groups (`fence` 1 added).
struct FencegateDef {
    std::string description;
    Tile texture;  // a tile given with its own back-face setting keeps it
    std::string material;
    Groups groups;
    NodeSounds sounds;  // empty: the wooden sound table
};

class Doors;

// What `get` returns for a cell holding a door or a trapdoor. Without a player, toggling
// skips the access check.
class DoorObject {
public:
    DoorObject(Doors& doors, Pos cell, bool trapdoor)
        : pos(cell), doors_(&doors), trapdoor_(trapdoor) {}
    bool open(const ObjectRef& player);    // false when already open
    bool close(const ObjectRef& player);   // false when already closed
    bool toggle(const ObjectRef& player);  // false when refused
    bool state() const;                    // true when open

    Pos pos;

private:
    Doors* doors_;
    bool trapdoor_;
};

class Doors : public Package {
public:
    explicit Doors(Game& game);
    void load() override;

    Translator S{"doors"};

    // The four block kinds of every registered door, and both kinds of every trapdoor.
    std::set<std::string, std::less<>> registered_doors;
    std::set<std::string, std::less<>> registered_trapdoors;

    // Registers door `name` ("doors:" added when it has no colon) under exactly that name,
    // whatever package calls.
    void register_(std::string name, DoorDef def);
    // The older entry: the name needs a package prefix; missing textures get a fallback with
    // a warning in the log.
    void register_door(const std::string& name, OlderDoorDef def);
    // Registers T + "_open", then T, under the platform's prefix rule.
    void register_trapdoor(std::string name, TrapdoorDef def);
    // Registers G + "_closed", G + "_open" (any prefix) and the recipe.
    void register_fencegate(const std::string& name, FencegateDef def);

    std::optional<DoorObject> get(Pos pos);
    // True when toggled; false when the access check, the stored state or the facing refuses.
    bool door_toggle(Pos pos, std::optional<Node> node, const ObjectRef& clicker);
    bool trapdoor_toggle(Pos pos, std::optional<Node> node, const ObjectRef& clicker);

    // "doors_owner" of older saves moves to "owner".
    void replace_old_owner_information(Pos pos);
    // The dig veto of owned doors and trapdoors: the access check after the owner migration.
    bool can_dig_door(Pos pos, const ObjectRef& digger);

    // The setting `enable_fence_tall` as the base package read it.
    bool fence_tall = false;

private:
    void register_hidden();
    void register_conversion(const std::string& name);
    void set_door_callbacks(const std::string& name, DoorDef& def);
    void set_trapdoor_callbacks(const std::string& name, TrapdoorDef& def);
    // What owned doors and trapdoors share: no blast, the key toggles, the skeleton key's
    // answer naming the lock `what` and refusing strangers with `refusal`.
    void set_lock_callbacks(NodeDef& def, std::string what, std::string refusal);
    std::optional<ItemStack> place_door(const std::string& name, bool owned, ItemStack stack,
                                        const ObjectRef& placer, const PointedThing& pt);
};

}  // namespace tessera::doors
