// world.conf: what parses writes (alone, and into the text it came from) as text that parses
// to the same keys and values.
#include "engine/storage/world_conf.h"
#include "fuzz/fuzz_check.h"

using namespace tessera;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz::text_of(data, size);
    auto conf = parse_world_conf(text);
    if (!conf) return 0;
    auto written = write_world_conf(*conf);
    fuzz::check(written.has_value(), "a parsed world.conf can be written");
    fuzz::check(parse_world_conf(*written) == conf, "world.conf reads back the same");
    auto updated = update_world_conf(text, *conf);
    fuzz::check(updated.has_value(), "a parsed world.conf can be written over its text");
    fuzz::check(parse_world_conf(*updated) == conf, "world.conf kept its values in its text");
    return 0;
}
