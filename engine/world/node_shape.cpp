#include "engine/world/node_shape.h"

#include "engine/content/registry.h"
#include "engine/world/world.h"

namespace tessera {

namespace {

struct SideInfo {
    ConnectSide flag;
    std::string_view name;
    Pos offset;
};

constexpr SideInfo kSides[] = {
    {CONNECT_TOP, "top", {0, 1, 0}},      {CONNECT_BOTTOM, "bottom", {0, -1, 0}},
    {CONNECT_FRONT, "front", {0, 0, -1}}, {CONNECT_LEFT, "left", {-1, 0, 0}},
    {CONNECT_BACK, "back", {0, 0, 1}},    {CONNECT_RIGHT, "right", {1, 0, 0}},
};

constexpr uint8_t HORIZONTAL = CONNECT_FRONT | CONNECT_LEFT | CONNECT_BACK | CONNECT_RIGHT;

uint8_t allowed_sides(const NodeDef& def) {
    if (def.connect_sides.empty()) return 0x3F;
    uint8_t out = 0;
    for (const std::string& s : def.connect_sides)
        for (const SideInfo& side : kSides)
            if (s == side.name) out |= side.flag;
    return out;
}

void append(std::vector<Box>& out, const NodeBox& shape, const std::string& key) {
    auto it = shape.connected.find(key);
    if (it != shape.connected.end()) out.insert(out.end(), it->second.begin(), it->second.end());
}

}  // namespace

std::string_view connect_side_name(ConnectSide side) {
    for (const SideInfo& s : kSides)
        if (s.flag == side) return s.name;
    return {};
}

bool connects_to_kind(const NodeDef& def, const NodeDef& neighbour) {
    constexpr std::string_view GROUP = "group:";
    for (const std::string& entry : def.connects_to) {
        if (entry.compare(0, GROUP.size(), GROUP) == 0) {
            if (neighbour.group(std::string_view(entry).substr(GROUP.size())) != 0) return true;
        } else if (entry == neighbour.name) {
            return true;
        }
    }
    return false;
}

uint8_t connected_sides(const World& world, Pos pos, const NodeDef& def) {
    if (def.connects_to.empty()) return 0;
    const Registry& reg = world.registry();
    uint8_t out = 0;
    const uint8_t allowed = allowed_sides(def);
    for (const SideInfo& side : kSides) {
        if (!(allowed & side.flag)) continue;
        const ContentId id = world.get_raw(pos + side.offset).id;
        if (id == CONTENT_IGNORE) continue;
        if (connects_to_kind(def, reg.node(id))) out |= side.flag;
    }
    return out;
}

std::vector<Box> shape_boxes(const NodeBox& shape, uint8_t sides) {
    std::vector<Box> out = shape.fixed;
    if (shape.type != "connected") return out;
    for (const SideInfo& side : kSides) {
        const bool joined = sides & side.flag;
        append(out, shape,
               std::string(joined ? "connect_" : "disconnected_") + std::string(side.name));
    }
    if (sides == 0) append(out, shape, "disconnected");
    if (!(sides & HORIZONTAL)) append(out, shape, "disconnected_sides");
    return out;
}

}  // namespace tessera
