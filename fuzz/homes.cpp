// The older "homes" file: every home read lies within the map, and what is written from the
// homes read reads back to the same text.
#include "fuzz/fuzz_check.h"
#include "mods/sethome/sethome.h"

using namespace tessera;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Logger log(LogLevel::None);
    const auto homes = sethome::Sethome::read_homes(fuzz::text_of(data, size), &log);
    for (const auto& [name, p] : homes) fuzz::check(p.within_map_limit(), "homes lie within the map");
    const std::string text = sethome::Sethome::homes_text(homes);
    const auto again = sethome::Sethome::read_homes(text, &log);
    fuzz::check(again.size() == homes.size(), "every written home reads back");
    fuzz::check(sethome::Sethome::homes_text(again) == text, "written homes write the same again");
    return 0;
}
