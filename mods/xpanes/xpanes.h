#pragma once
// The pane package: a pane is a flat sheet with a facing and a post-and-arms kind; a rule run
// after every ordinary placement and every dig, and once per loaded section, keeps each pane
// in the right one of the two. Also the game's panes and its steel-bar door and trapdoor.
#include <optional>
#include <string>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera::xpanes {

// What `register_pane` takes. Description, the three textures (face, unread, edge), groups
// and recipe are required; the caller's groups are copied, never changed.
struct PaneDef {
    std::string description;
    std::vector<std::string> textures;
    std::string inventory_image, wield_image;
    NodeSounds sounds;
    std::optional<Groups> groups;
    std::optional<std::vector<std::vector<std::string>>> recipe;  // gives 16 flat panes
    bool use_texture_alpha = false;
};

class Xpanes : public Package {
public:
    explicit Xpanes(Game& game) : Package(game) {}
    void load() override;

    Translator S{"xpanes"};

    // Registers "xpanes:" + name + "_flat", "xpanes:" + name, the 15 numbered older names of
    // the flat kind and the recipe, whichever package calls.
    void register_pane(const std::string& name, const PaneDef& def);

    // Re-shapes the pane at `pos` from its four horizontal neighbours (nothing when it holds
    // no pane); the block is swapped only when its kind or facing changes.
    void update_pane(Pos pos);

private:
    void register_rule();
    void register_bar_door();
};

}  // namespace tessera::xpanes
