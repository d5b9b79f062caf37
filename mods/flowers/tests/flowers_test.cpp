#include <gtest/gtest.h>

#include "engine/content/registry.h"
#include "engine/server/server.h"
#include "mods/flowers/flowers.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

TEST(Flowers, Loads) {
    TestGame g{{.packages = {"default", "vessels", "flowers"}}};
    EXPECT_NE(g.server().registry().find_node("flowers:rose"), nullptr);
}

}  // namespace
}  // namespace tessera
