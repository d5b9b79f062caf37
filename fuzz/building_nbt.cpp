// The NBT tag walk: whatever it keeps lies inside the walked bytes.
#include "fuzz/fuzz_check.h"
#include "mods/handle_schematics/building_record.h"

using namespace tessera;
using namespace tessera::handle_schematics;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view in = fuzz::text_of(data, size);
    NbtValues v;
    walk_nbt(in, v);
    for (const auto& view : {v.blocks, v.data})
        if (view)
            fuzz::check(view->data() >= in.data() && view->data() + view->size() <= in.data() + in.size(),
                        "kept arrays lie inside the stream");
    return 0;
}
