// "armor.conf" through the armour package's reader: any text reads (in time linear in it)
// without a fault, and nothing in it, not even a table left open, swallows a later line.
#include <string>

#include "fuzz/fuzz_check.h"
#include "mods/PLAYER/plated/plated/plated.h"

using namespace tessera;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Logger log(LogLevel::None);
    plated::Config config;
    std::map<std::string, std::string, std::less<>> materials;
    std::vector<plated::FireNode> fire_nodes;
    const std::string text = std::string(fuzz::text_of(data, size)) + "\nARMOR_INIT_DELAY = 3.5\n";
    plated::Plated::read_conf_text(text, "armor.conf", log, config, materials, fire_nodes);
    fuzz::check(config.init_delay == 3.5, "the last line is read whatever comes before it");
    return 0;
}
