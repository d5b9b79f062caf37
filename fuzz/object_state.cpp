// The saved state of stored objects (carts, boats, fishing bobbers, dropped items, falling
// blocks, creatures of the set, arrows): the first byte picks the kind, the rest is its saved state. An object that
// activates saves a state that activates into an object saving the same state, and a step
// with both runs without a fault.
#include <string>

#include "engine/objects/dropped_item.h"
#include "engine/objects/falling_node.h"
#include "engine/objects/object_table.h"
#include "engine/objects/scripted_object.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/game_server.h"

using namespace tessera;

namespace {

const char* const KINDS[] = {"carts:cart", "boats:boat", "tzo_fishing:bobber_entity",
                             "tzo_fishing:flying_bobber_entity", DroppedItem::NAME,
                             FallingNode::NAME, "mobs_zq:chicken", "mobs_zq:ghoul",
                             "tzo_bows:arrow_entity"};
// Kinds from here on keep where they last stood in their saved state (a creature's path), so the
// second one, made elsewhere, saves another text: it must still activate and save.
constexpr size_t PLACE_IN_STATE = 6;

std::string saved_state(const ObjectRef& o) {
    ScriptedObject* e = o.entity();
    return e ? e->get_staticdata(StaticReason::Save) : std::string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    fuzz::GameServer& g = fuzz::game_server();
    ObjectTable& objects = g.server->objects();
    const char* kind = KINDS[data[0] % std::size(KINDS)];
    const std::string state(fuzz::text_of(data + 1, size - 1));
    ObjectRef first = objects.add_entity({0.5, 0.5, 0.5}, kind, state);
    if (first.is_valid()) {
        const std::string saved = saved_state(first);
        ObjectRef second = objects.add_entity({-0.5, 0.5, -0.5}, kind, saved);
        fuzz::check(second.is_valid(), "a saved state activates");
        const size_t k = data[0] % std::size(KINDS);
        if (k < PLACE_IN_STATE)
            fuzz::check(saved_state(second) == saved, "a saved state saves the same again");
        else
            fuzz::check(!saved_state(second).empty(), "a saved state saves again");
        g.server->step(0.05);
        if (first.is_valid()) first.remove();
        if (second.is_valid()) second.remove();
    }
    g.server->step(0.05);  // removals take effect
    return 0;
}
