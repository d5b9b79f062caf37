// Position text: a position read writes as text that reads back the same, and any position
// read rounds to a cell without overflow.
#include "engine/core/pos.h"
#include "fuzz/fuzz_check.h"

using namespace tessera;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz::text_of(data, size);
    if (auto v = string_to_vec(text)) {
        fuzz::check(string_to_vec(vec_to_string(*v)) == v, "a point reads back the same");
        const Pos cell = v->round();
        fuzz::check(!v->within_map_limit() || within_map_limit(cell),
                    "a point within the map rounds to a cell within it");
        (void)(cell + Pos{16, 16, 16} - Pos{32, 32, 32});
    }
    if (auto p = string_to_pos(text))
        fuzz::check(string_to_pos(pos_to_string(*p)) == p, "a cell reads back the same");
    return 0;
}
