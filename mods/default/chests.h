#pragma once
// Chests with lids, locked chests.
// Part of the `default` table (see default.h).
//
// A chest is two block kinds: the closed one (a plain cube) and NAME_open (the lid up), swapped
// in place while somebody looks inside. `chest.open_chests` remembers, per player, which chest
// that player has open; the last player to close a chest closes its lid 0.2 s later.
#include <functional>
#include <map>
#include <string>

#include "engine/content/definitions.h"
#include "engine/core/pos.h"

namespace tessera::default_ {

// What `register_chest` is given: the block-kind fields both kinds share (any field is passed
// through to both), with
//   description  the name shown for both kinds;
//   tiles        six textures: top, bottom, side, side, front, inside;
//   sounds       the block sound table;
//   groups       the group ratings;
// and the chest's own fields below.
struct ChestDef : NodeDef {
    std::string sound_open;
    std::string sound_close;
    // The owner-locked variant, guarded by the access check.
    bool protected_ = false;
};

// Who has which chest open (memory only, never saved).
struct OpenChest {
    Pos pos;
    std::string sound;  // the chest's close sound
    std::string swap;   // the closed kind the lid swaps back to
};

// The chest table `default.chest`. Every caller goes through these members.
struct ChestTable {
    // The chest screen of the chest at `pos`.
    std::function<std::string(Pos pos)> get_chest_uidesc;
    // Whether the block above the chest at `pos` keeps its lid from opening.
    std::function<bool(Pos pos)> chest_lid_obstructed;
    // Ends the player's open-chest record; the lid closes when nobody else has that chest open.
    std::function<void(const std::string& player_name)> chest_lid_close;
    // Player name -> the chest that player has open.
    std::map<std::string, OpenChest, std::less<>> open_chests;
    // Registers `prefixed_name` (closed) and `prefixed_name` + "_open". A leading colon
    // registers under another package's prefix.
    std::function<void(const std::string& prefixed_name, const ChestDef& def)> register_chest;
};

struct Chests {
    ChestTable chest;

    // The older name of `chest.register_chest`.
    void register_chest(const std::string& prefixed_name, const ChestDef& def) {
        chest.register_chest(prefixed_name, def);
    }
};

}  // namespace tessera::default_
