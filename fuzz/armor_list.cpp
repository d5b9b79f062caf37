// The stored armour list of a player record: what reads writes to text that reads back to the
// same stacks.
#include "fuzz/fuzz_check.h"
#include "mods/PLAYER/plated/plated/plated.h"

using namespace tessera;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using plated::Plated;
    const auto list = Plated::deserialize_inventory_list(fuzz::text_of(data, size));
    if (!list) return 0;
    const std::string text = Plated::serialize_inventory_list(*list);
    const auto again = Plated::deserialize_inventory_list(text);
    fuzz::check(again.has_value(), "a written armour list reads");
    fuzz::check(again->size() == list->size(), "every slot reads back");
    for (size_t i = 0; i < list->size(); ++i)
        fuzz::check((*again)[i].to_string() == (*list)[i].to_string(), "every stack reads back");
    fuzz::check(Plated::serialize_inventory_list(*again) == text, "the list writes the same");
    return 0;
}
