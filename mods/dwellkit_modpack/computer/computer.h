#pragma once
// The devices package `computer`: computers, consoles, a tablet, a monitor, a router, a tower,
// a rack server and two printers, and the arcade cabinet "computer:tumblix_arcade", whose stored
// screen plays the falling-blocks game of tumblix.h, with the game kept in its block metadata.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/core/translate.h"
#include "engine/host/package.h"
#include "mods/dwellkit_modpack/computer/tumblix.h"

namespace tessera::default_ {
class Default;
}

namespace tessera::computer {

// A box counted in pixels from the cell's lower -x, -y, -z corner: x from x to x + w, y from y
// to y + h, z from z to z + l.
struct PixelBox {
    int x, y, z, w, h, l;
};

// A device of `Computer::register_`.
struct DeviceDef {
    std::string description;
    std::string inventory_image;
    std::string tiles_off;  // "front", "top" or "": the face drawn with its "off" texture
    NodeBox node_box;
};

class Computer : public Package {
public:
    explicit Computer(Game& game);
    void load() override;

    Translator S{"computer"};

    // A device block kind: facing, `snappy` 3, wooden sounds, textures after its name
    // ("computer_<name>_<t|bt|l|r|b|f>.png", the `tiles_off` face with "_off").
    void register_(const std::string& name, const DeviceDef& def);
    // A fixed box shape from pixel boxes in a cell `pixels` wide.
    static NodeBox pixelnodebox(int pixels, const std::vector<PixelBox>& boxes);

    // One step of the cabinet's game: a timer tick without fields, a submission with them.
    // Returns whether the timer goes on.
    bool step(Pos pos, const Fields* fields);
    // The cabinet's screen before the first game, and during one.
    std::string first_screen() const;
    std::string game_screen(const TumblixGame& g) const;

private:
    void register_arcade();
    void register_devices();
    void register_consoles();
    void register_device_recipes();
    void switching_pair(NodeDef& first, NodeDef& second);
    std::optional<ItemStack> place_server(ItemStack stack, const ObjectRef& placer,
                                          const PointedThing& pt);
    std::optional<ItemStack> place_arcade(ItemStack stack, const ObjectRef& placer,
                                          const PointedThing& pt);

    default_::Default* default_ = nullptr;
    // The record text each running cabinet last stored, with the game it holds, so that a tick
    // reads the text back only when something else wrote it.
    std::map<Pos, std::pair<std::string, TumblixGame>> games_;
};

}  // namespace tessera::computer
