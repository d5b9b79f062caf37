#pragma once
// The stairs package: turns a material block into a stair, a slab, an inner and an outer
// stair, all named "stairs:<shape>_<subname>" whichever package asks, and registers the
// shapes of the base package's materials.
#include <optional>
#include <string>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera::stairs {

// One entry of a texture list: a plain texture name, or a tile record (a texture with its own
// options; back-face culling may be left unset).
struct Image {
    Tile tile;
    bool record = false;
    std::optional<bool> backface_culling;

    Image(const char* name) : tile(name) {}
    Image(std::string name) : tile(std::move(name)) {}
    static Image tile_record(Tile tile, std::optional<bool> backface_culling = std::nullopt) {
        Image i(tile.name);
        i.tile = std::move(tile);
        i.record = true;
        i.backface_culling = backface_culling;
        return i;
    }
};
using Images = std::vector<Image>;

// The upside-down orientation byte of a right-way-up facing: 20 added, 21 and 23 exchanged
// (0 -> 20, 1 -> 23, 2 -> 22, 3 -> 21).
int upside_down(int facing);

class Stairs : public Package {
public:
    explicit Stairs(Game& game) : Package(game) {}
    void load() override;

    // A recipeitem "" means no recipes and no fuel; sounds default to none.
    void register_stair(const std::string& subname, const std::string& recipeitem,
                        const Groups& groups, const Images& images, const std::string& description,
                        const NodeSounds& sounds = {}, bool worldaligntex = false);
    void register_slab(const std::string& subname, const std::string& recipeitem,
                       const Groups& groups, const Images& images, const std::string& description,
                       const NodeSounds& sounds = {}, bool worldaligntex = false);
    // An empty full_description gives "Inner " + description.
    void register_stair_inner(const std::string& subname, const std::string& recipeitem,
                              const Groups& groups, const Images& images,
                              const std::string& description, const NodeSounds& sounds = {},
                              bool worldaligntex = false, const std::string& full_description = "");
    void register_stair_outer(const std::string& subname, const std::string& recipeitem,
                              const Groups& groups, const Images& images,
                              const std::string& description, const NodeSounds& sounds = {},
                              bool worldaligntex = false, const std::string& full_description = "");
    void register_stair_and_slab(const std::string& subname, const std::string& recipeitem,
                                 const Groups& groups, const Images& images,
                                 const std::string& desc_stair, const std::string& desc_slab,
                                 const NodeSounds& sounds = {}, bool worldaligntex = false);

    // register_stair_and_slab with every description translated in the domain "stairs" as a
    // whole text ("Inner Wooden Stair", not "Inner " and a translated "Wooden Stair").
    void my_register_stair_and_slab(const std::string& subname, const std::string& recipeitem,
                                    const Groups& groups, const Images& images,
                                    const std::string& desc_stair, const std::string& desc_slab,
                                    const NodeSounds& sounds = {}, bool worldaligntex = false);

    bool replace_dez() const { return replace_dez_; }

    Translator S{"stairs"};

private:
    enum class Shape { Stair, Slab, Inner, Outer };
    void register_shape(Shape shape, const std::string& subname, const std::string& recipeitem,
                        const Groups& groups, const Images& images, std::string description,
                        const NodeSounds& sounds, bool worldaligntex);
    void register_or_replace(NodeDef def);
    void register_legacy(const std::string& prefix, const std::string& subname);
    void register_recipes(Shape shape, const std::string& name, const std::string& recipeitem);
    void register_sets();
    void register_glass_sets();

    bool replace_dez_ = false;
};

}  // namespace tessera::stairs
