// Stack strings: a stack read from text writes to text that reads back to the same stack, with
// and without a registry to resolve names against.
#include "engine/content/item_stack.h"
#include "engine/content/registry.h"
#include "fuzz/fuzz_check.h"

using namespace tessera;

namespace {

const Registry& registry() {
    static const Registry* reg = [] {
        auto* r = new Registry;
        r->set_current_package("t");
        ItemDef stick;
        stick.name = "t:stick";
        stick.stack_max = 99;
        r->register_craftitem(stick);
        NodeDef stone;
        stone.name = "t:stone";
        r->register_node(stone);
        r->register_alias("t:rock", "t:stone");
        return r;
    }();
    return *reg;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz::text_of(data, size);
    const ItemStack plain = ItemStack::from_string(text);
    const std::string written = plain.to_string();
    fuzz::check(ItemStack::from_string(written).to_string() == written,
                "a stack string reads back the same");
    const ItemStack known = ItemStack::from_string(text, registry());
    const std::string resolved = known.to_string();
    fuzz::check(ItemStack::from_string(resolved, registry()).to_string() == resolved,
                "a resolved stack string reads back the same");
    return 0;
}
