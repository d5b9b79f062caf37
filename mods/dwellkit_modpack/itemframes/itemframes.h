#pragma once
// Item frames on the wall and pedestals on the floor: the owner (or a holder of
// "protection_bypass") puts one item in with a right-click and takes it out with a punch. The
// item lives in the block's metadata; the object `itemframes:item` in front of the frame or
// spinning above the pedestal is only its picture, re-made whenever the item changes and
// whenever a section holding frames loads, and removing itself when it finds its twin.
#include <optional>
#include <string>

#include "engine/content/definitions.h"
#include "engine/core/pos.h"
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera {
class ObjectRef;
}

namespace tessera::itemframes {

class Itemframes : public Package {
public:
    explicit Itemframes(Game& game) : Package(game) {}
    void load() override;

    Translator S{"itemframes"};

    static constexpr const char* FRAME = "itemframes:frame";
    static constexpr const char* PEDESTAL = "itemframes:pedestal";
    static constexpr const char* PICTURE = "itemframes:item";
    static constexpr const char* MAINTAIN = "itemframes:maintain_entities";

    // Where a block's picture stands and turns; nothing for a frame facing no wall side (above
    // 3). The search cell is the frame's own, or the one above a pedestal.
    struct Placement {
        Vec3 pos;
        std::optional<double> yaw;  // frames only
    };
    static std::optional<Placement> picture_placement(Pos pos, const Node& node);
    static Pos search_cell(Pos pos, const Node& node);

    // The displayed stack: empty when "item" is empty or no stack string.
    ItemStack stored_item(Pos pos);
    // Every picture within 0.5 of the search cell goes.
    void remove_item(Pos pos, const Node& node);
    // The pictures go; one new picture shows the stored item, if any.
    void update_item(Pos pos, const Node& node);
    // The stored item falls out as a dropped item; the pictures go.
    void drop_item(Pos pos, const Node& node);
    // The player is the block's owner or holds "protection_bypass".
    bool allowed(Pos pos, const ObjectRef& player);
    // The kind's owner text for the block's owner.
    std::string owner_text(Pos pos, const std::string& kind);

private:
    void register_picture();
    void register_kind(const std::string& name, NodeDef def);
    void register_maintenance();
    // One step after a section loaded: a stored item without any object at its search cell
    // gets its picture again.
    void restore_picture(Pos pos);
};

}  // namespace tessera::itemframes
