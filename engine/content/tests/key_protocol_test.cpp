#include <gtest/gtest.h>

#include "engine/content/registry.h"
#include "engine/objects/object_ref.h"

namespace tessera {
namespace {

// The key protocol's slots travel with the block kind: set at registration, replaced by an
// override, and reached through the id the map stores.
TEST(KeyProtocol, CallbacksStayWithTheBlockKind) {
    Registry reg;
    std::vector<Pos> used;
    NodeDef def;
    def.name = "locked";
    def.on_key_use = [&](Pos p, const ObjectRef&) { used.push_back(p); };
    def.on_skeleton_key_use = [](Pos, const ObjectRef&,
                                 const std::string& secret) -> std::optional<KeyLockInfo> {
        return KeyLockInfo{secret, "a lock", "alice"};
    };
    reg.register_node(def);

    const NodeDef& stored = reg.node(reg.id_of("locked"));
    ASSERT_TRUE(stored.on_key_use);
    stored.on_key_use(Pos{1, 2, 3}, ObjectRef());
    EXPECT_EQ(used, std::vector<Pos>{Pos(1, 2, 3)});
    EXPECT_EQ(stored.on_skeleton_key_use(Pos{}, ObjectRef(), "s3"),
              (KeyLockInfo{"s3", "a lock", "alice"}));

    reg.override_node("locked", [](NodeDef& d) {
        d.on_skeleton_key_use = [](Pos, const ObjectRef&, const std::string&) {
            return std::optional<KeyLockInfo>();
        };
    });
    EXPECT_FALSE(reg.find_node("locked")->on_skeleton_key_use(Pos{}, ObjectRef(), "s3"));
    EXPECT_TRUE(reg.find_node("locked")->on_key_use);

    // A kind that takes no part in the protocol has neither.
    EXPECT_FALSE(reg.find_node("air")->on_key_use);
    EXPECT_FALSE(reg.find_node("air")->on_skeleton_key_use);
}

}  // namespace
}  // namespace tessera
