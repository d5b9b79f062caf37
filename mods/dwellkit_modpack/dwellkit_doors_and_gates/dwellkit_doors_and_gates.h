#pragma once
// Doors and gates of the home-decoration family: eleven hinged doors through the door
// package, six swinging gates that open and close with the gates of their kind directly above
// and below, the two-cell sliding paper door, their recipes and older names, and the one-time
// conversion of the family's older door blocks.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera {
class ObjectRef;
}

namespace tessera::dwellkit_doors_and_gates {

class DwellkitDoorsAndGates : public Package {
public:
    explicit DwellkitDoorsAndGates(Game& game) : Package(game) {}
    void load() override;

    Translator S{"dwellkit_doors_and_gates"};

    // Turns the gate at `pos` (state `oc`, "closed" or "open", of kind word `gate`) into the
    // other state, and the gates of the same kind in the cells directly above and below with
    // it, all taking this gate's facing. Anyone may: nothing is checked about `player`.
    void flip_gate(Pos pos, const Node& node, const ObjectRef& player, const std::string& gate,
                   const std::string& oc);

    // The older door block names the load-time conversion looks for.
    const std::vector<std::string>& conversion_list() const { return conversion_list_; }
    // The conversion of one older door at `pos` (the load-time action's body).
    void convert_door(Pos pos, const Node& node);

private:
    void register_doors();
    void register_gates();
    void register_paper_door();
    void register_recipes();
    void register_aliases();
    void register_conversion();

    // What converting an older door name comes to: its new kind and its console line.
    struct OldDoor {
        ContentId kind;
        std::string line;
    };
    const OldDoor* old_door(const std::string& old);
    bool upper_is_free(ContentId id);

    std::vector<std::string> conversion_list_;
    std::unordered_map<std::string, OldDoor> old_doors_;
    std::vector<uint8_t> upper_free_;  // by content id: 0 not asked yet, 1 free, 2 taken
    uint64_t converted_revision_ = 0;
};

}  // namespace tessera::dwellkit_doors_and_gates
