// The "beds_spawns" file: every spawn read lies within the map, and what is written from the
// spawns read reads back to the same text.
#include "fuzz/fuzz_check.h"
#include "mods/beds/beds.h"

using namespace tessera;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Logger log(LogLevel::None);
    beds::Beds::ByName<Vec3> spawns;
    beds::Beds::read_spawns_text(fuzz::text_of(data, size), spawns, &log);
    for (const auto& [name, p] : spawns)
        fuzz::check(p.within_map_limit(), "bed spawns lie within the map");
    const std::string text = beds::Beds::spawns_text(spawns);
    beds::Beds::ByName<Vec3> again;
    beds::Beds::read_spawns_text(text, again, &log);
    fuzz::check(beds::Beds::spawns_text(again) == text, "written spawns write the same again");
    return 0;
}
