#pragma once
// Shared by the terrain-set tests: the real package loaded with chosen map-generator settings,
// and short block names as the tables write them.
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/mapgen/mapgen.h"
#include "engine/mapgen/registries.h"
#include "engine/server/server.h"
#include "tests/support/test_game.h"

namespace tessera::default_test {

// "sand" -> "default:sand"; a name with a colon stays as it is.
inline std::string full(std::string_view name) {
    return name.find(':') == std::string_view::npos ? "default:" + std::string(name)
                                                    : std::string(name);
}

inline std::vector<std::string> full(std::initializer_list<const char*> names) {
    std::vector<std::string> out;
    for (const char* n : names) out.push_back(full(n));
    return out;
}

// The base package loaded for the generator kind `mg_name` (and a chunk size, when given).
inline std::unique_ptr<TestGame> load_default(const std::string& mg_name, int chunksize = 0) {
    TestGameOptions o;
    o.packages = {"default"};
    o.mg_name = mg_name;
    if (chunksize > 0) o.settings.push_back({"chunksize", std::to_string(chunksize)});
    return std::make_unique<TestGame>(o);
}

inline MapgenRegistry& registries(TestGame& g) { return g.server().mapgen().registries(); }

}  // namespace tessera::default_test
