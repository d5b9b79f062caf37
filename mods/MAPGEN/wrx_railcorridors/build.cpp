// The building operations: the guarded write and the tests of ground, rail floors and missing
// floors, the cube carver, the dirt room, floor fills, rails, support frames, pillars,
// cobwebs, chests with their treasure, and the cart queue with its later check.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/content/inventory.h"
#include "engine/content/item_stack.h"
#include "engine/core/log.h"
#include "engine/env/env.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/MAPGEN/wrx_railcorridors/kinds.h"

namespace tessera::wrx_railcorridors {

namespace {

constexpr Pos UP{0, 1, 0};

// An empty or unregistered name becomes NO_ID, so an optional kind that is not configured can be
// carried about like any other id.
int id_or_none(const Registry& reg, const std::string& name) {
    if (name.empty()) return NO_ID;
    const auto id = reg.find_id(name);
    return id ? static_cast<int>(*id) : NO_ID;
}

// NO_ID is ruled out before comparing, so a kind that is not registered matches no cell at all.
bool holds(int id, ContentId at) { return id != NO_ID && static_cast<int>(at) == id; }

}  // namespace

// Each stream starts from its own offset, so extra draws for decorations, carts or treasures leave
// the layout drawn from pr unchanged. The subtraction wraps as unsigned: seed 100 gives 4294966742
// for the carts. The two noises take fixed parameters and do not use this seed.
WrxRailcorridors::Randoms::Randoms(uint32_t seed)
    : pr(seed),
      pr_deco(seed + 25),
      pr_carts(seed - 654),
      pr_treasures(seed + 777),
      major(NoiseParams{0, 1, {500, 500, 500}, 934, 3, 0.6, 2.0, NOISE_DEFAULTS}),
      minor(NoiseParams{0, 1, {50, 50, 50}, 834, 3, 0.6, 2.0, NOISE_DEFAULTS}) {}

// Defined where Randoms and Kinds are complete types, which deleting them through their owning
// pointers requires.
WrxRailcorridors::~WrxRailcorridors() = default;

// Replaces all generators at once, which restarts every stream. References obtained earlier from
// the accessors below dangle after this.
void WrxRailcorridors::InitRandomizer(uint32_t seed) { randoms_ = std::make_unique<Randoms>(seed); }

// This and the accessors below dereference randoms_ unchecked, so InitRandomizer must have run
// first.
RandomGenerator& WrxRailcorridors::pr() { return randoms_->pr; }
RandomGenerator& WrxRailcorridors::pr_deco() { return randoms_->pr_deco; }
RandomGenerator& WrxRailcorridors::pr_carts() { return randoms_->pr_carts; }
RandomGenerator& WrxRailcorridors::pr_treasures() { return randoms_->pr_treasures; }
const Noise& WrxRailcorridors::webperlin_major() const { return randoms_->major; }
const Noise& WrxRailcorridors::webperlin_minor() const { return randoms_->minor; }

// Flattens the registry into a table indexed by content id, so that the per-cell tests need no
// name lookups. It is rebuilt when the registry's revision or id count changes; a rebuild frees
// the old table, so a returned reference must not be kept across registrations.
const WrxRailcorridors::Kinds& WrxRailcorridors::kinds() const {
    const Registry& reg = server().registry();
    if (kinds_ && kinds_->revision == reg.revision() && kinds_->info.size() == reg.id_count())
        return *kinds_;
    auto k = std::make_unique<Kinds>();
    k->revision = reg.revision();
    k->info.resize(reg.id_count());
    for (size_t id = 0; id < reg.id_count(); ++id) {
        const auto cid = static_cast<ContentId>(id);
        const NodeDef& def = reg.node(cid);
        // Skipped ids keep their default entry but still take up a slot, so that any id below the
        // count can index the table.
        if (cid == CONTENT_IGNORE || cid == CONTENT_UNKNOWN) continue;
        const auto found = reg.find_id(def.name);
        if (!found || *found != cid) continue;  // a removed kind or a stored unknown name
        KindInfo& i = k->info[id];
        i.known = true;
        i.ground = def.is_ground_content;
        i.solid = def.walkable;
        i.liquid = def.is_liquid();
        i.full_cube = def.node_box.is_regular();
        i.attached = def.group("attached_node");
        i.falling = def.group("falling_node");
    }
    k->dirt = id_or_none(reg, nodes.dirt);
    k->chest = id_or_none(reg, nodes.chest);
    k->rail = id_or_none(reg, nodes.rail);
    k->torch_floor = id_or_none(reg, nodes.torch_floor);
    k->torch_wall = id_or_none(reg, nodes.torch_wall);
    k->cobweb = id_or_none(reg, nodes.cobweb);
    k->spawner = id_or_none(reg, nodes.spawner);
    kinds_ = std::move(k);
    return *kinds_;
}

// The guarded write used by most builders. It returns false and leaves the world alone when the
// cell may not be replaced; check_above adds a test of the cell overhead, and can_replace_rail
// lets support wood take the place of a rail.
bool WrxRailcorridors::SetNodeIfCanBuild(Pos pos, const Node& node, bool check_above,
                                         bool can_replace_rail) {
    World& world = server().world();
    const Kinds& k = kinds();
    if (check_above) {
        const ContentId above = world.get_raw(pos.above()).id;
        const KindInfo& a = k[above];
        // A cobweb is registered as a liquid source, so without the exemption a web overhead would
        // block the write just as water does. Attached nodes are refused because they could be
        // hanging on or standing in the cell about to change.
        if (!holds(k.cobweb, above) && (!a.known || a.attached != 0 || a.liquid)) return false;
    }
    const ContentId here = world.get_raw(pos).id;
    const KindInfo& h = k[here];
    if (!h.known) return false;
    // Cobwebs and torches count as replaceable whatever their ground flag says, so later parts of
    // a system can overwrite earlier decoration.
    const bool replaceable = (h.ground && !h.liquid) || holds(k.cobweb, here) ||
                             holds(k.torch_wall, here) || holds(k.torch_floor, here) ||
                             (can_replace_rail && holds(k.rail, here));
    if (!replaceable) return false;
    // An unregistered name (a configured kind whose package is absent) writes nothing.
    if (!server().registry().find_node(node.name)) return false;
    return world.set_node(pos, node);
}

// Natural solid material only: unknown kinds, liquids and nodes one can walk through all fail.
bool WrxRailcorridors::IsGround(Pos pos) const {
    const KindInfo& i = kinds()[server().world().get_raw(pos).id];
    return i.known && i.ground && i.solid && !i.liquid;
}

// Here pos is the floor itself, with the rail going one above it. With a floor at y 10, a rail at
// y 12 makes the answer false.
bool WrxRailcorridors::IsRailSurface(Pos pos) const {
    const World& world = server().world();
    const Kinds& k = kinds();
    const KindInfo& i = k[world.get_raw(pos).id];
    return i.known && i.solid && i.full_cube &&
           !holds(k.rail, world.get_raw(pos + Pos{0, 2, 0}).id);
}

// Here pos is the cell above the floor. Returns whether the floor at y - 1 must be replaced, and
// whether it is a falling node; the second can be true while the first is false, so callers test
// the first one before using it.
std::pair<bool, bool> WrxRailcorridors::NeedsPlatform(Pos pos) const {
    const World& world = server().world();
    const Kinds& k = kinds();
    const KindInfo& b1 = k[world.get_raw(pos.below()).id];
    const ContentId b2 = world.get_raw(pos + Pos{0, -2, 0}).id;
    const bool falling = b1.falling == 1;
    // Nothing is laid over a dirt floor such as the dirt room's.
    const bool needs = b1.known && b1.ground && ((!b1.solid && !holds(k.dirt, b2)) || falling);
    return {needs, falling};
}

// Tests against the box of the latest DirtRoom call, borders included; before any room is recorded
// the answer is false.
bool WrxRailcorridors::IsInDirtRoom(Pos pos) const {
    if (!dirt_room_coords) return false;
    const RoomBox& b = *dirt_room_coords;
    return pos.x >= b.min.x && pos.x <= b.max.x && pos.y >= b.min.y && pos.y <= b.max.y &&
           pos.z >= b.min.z && pos.z <= b.max.z;
}

bool WrxRailcorridors::PlaceRail(Pos pos, int damage) {
    // Damage 0 makes no draw, so an undamaged system leaves the stream where it was. The draw
    // covers 101 values and the limit counts: damage 10 drops the rail on 0 to 10, which is 11
    // cases in 101.
    if (damage > 0 && pr().next(0, 100) <= damage) return false;
    return SetNodeIfCanBuild(pos, Node{nodes.rail});
}

// Decides one cell of Cube and returns whether it was written. Support wood and posts get special
// treatment in the two vertical planes through the cube's centre, where they would stand in the
// way of a passage; elsewhere the guarded write decides.
bool WrxRailcorridors::carve_cell(Pos c, ContentId here, const Node& node,
                                  bool replace_air_only, bool centre_plane, int wood_id,
                                  int post_id, bool to_air, std::vector<Pos>& noted) {
    World& world = server().world();
    if (replace_air_only) return here == CONTENT_AIR && SetNodeIfCanBuild(c, node);
    // Written directly, because the guarded write would refuse a post that is not ground content.
    if (centre_plane && holds(post_id, here)) return world.set_node(c, node);
    if (!centre_plane || !holds(wood_id, here)) return SetNodeIfCanBuild(c, node);
    const ContentId above = world.get_raw(c.above()).id;
    const KindInfo& a = kinds()[above];
    // A plank is removed only if something solid other than the same plank lies above it. Under
    // air, an unknown node or another plank it remains, and the cell counts as not written.
    if (!a.known || !a.solid || holds(wood_id, above)) return false;  // the plank stays
    if (!world.set_node(c, node)) return false;
    // Torches hanging on the plank go with it.
    if (to_air)
        for (const Pos d : {Pos{1, 0, 0}, Pos{-1, 0, 0}, Pos{0, 0, 1}, Pos{0, 0, -1}})
            noted.push_back(c + d);
    return true;
}

// Fills a cube of side 2 * radius + 1, so radius 1 covers 27 cells. The result is true only if
// every cell was written; a single refusal makes it false, though the remaining cells are still
// tried.
bool WrxRailcorridors::Cube(Pos p, int radius, const Node& node, bool replace_air_only,
                            const std::string& wood, const std::string& post) {
    World& world = server().world();
    const Kinds& k = kinds();
    const int wood_id = id_or_none(server().registry(), wood);
    const int post_id = id_or_none(server().registry(), post);
    const bool to_air = node.name == "air";
    bool whole = true;
    std::vector<Pos> noted;
    const int top = p.y + radius;
    for (int x = p.x - radius; x <= p.x + radius; ++x) {
        for (int z = p.z - radius; z <= p.z + radius; ++z) {
            bool under_attached = false;
            // Top to bottom, so that each cell can rely on what was found in the cell above it.
            // Only the top layer has to look outside the cube.
            for (int y = top; y >= p.y - radius; --y) {
                const Pos c{x, y, z};
                const ContentId here = world.get_raw(c).id;
                bool may = !under_attached;
                if (y == top) {
                    const KindInfo& a = k[world.get_raw(c.above()).id];
                    may = a.known && a.attached != 1 && !a.liquid;
                }
                // Taken from the id read before the write. The cell beneath an attached node is
                // therefore spared in this pass, even if the node itself has just been replaced.
                under_attached = k[here].attached == 1;
                const bool centre_plane = x == p.x || z == p.z;
                bool written = false;
                if (may) written = carve_cell(c, here, node, replace_air_only, centre_plane,
                                              wood_id, post_id, to_air, noted);
                if (!written) whole = false;
            }
        }
    }
    // Handled after the loops because these neighbours may lie outside the cube or in columns not
    // yet visited. The kind is checked again, so only cells that still hold a torch are changed;
    // node is air here, as carve_cell notes nothing otherwise.
    for (const Pos n : noted) {
        const ContentId id = world.get_raw(n).id;
        if (holds(k.torch_wall, id) || holds(k.torch_floor, id)) world.set_node(n, node);
    }
    return whole;
}

// The box has height free layers between floor and ceiling: r 3 and height 4 give 7 by 7 cells and
// 6 layers. The result is false if any attempted write was refused, while cells left alone on
// purpose count as written.
bool WrxRailcorridors::DirtRoom(Pos p, int r, int height, int dirt_mode, int decorations_mode) {
    World& world = server().world();
    const Kinds& k = kinds();
    const RoomBox box{{p.x - r, p.y, p.z - r}, {p.x + r, p.y + height + 1, p.z + r}};
    // Recorded before anything is built and even if the room turns out incomplete; IsInDirtRoom
    // reads it, and the next room overwrites it.
    dirt_room_coords = box;
    const Node dirt{nodes.dirt};
    bool whole = true;
    for (int x = box.min.x; x <= box.max.x; ++x) {
        for (int z = box.min.z; z <= box.max.z; ++z) {
            for (int y = box.max.y; y >= box.min.y; --y) {
                const Pos c{x, y, z};
                const bool floor = y == box.min.y, ceiling = y == box.max.y;
                const bool side =
                    x == box.min.x || x == box.max.x || z == box.min.z || z == box.max.z;
                bool written = true;
                // The floor is dirt in every mode, whereas walls and the full ceiling are laid
                // only in mode 1. In other modes the side cells are not touched.
                if (floor || (dirt_mode == 1 && (ceiling || side))) {
                    written = SetNodeIfCanBuild(c, dirt);
                } else if (ceiling) {
                    // Dirt mode 2: only sand and gravel over the room are held up by dirt.
                    if (k[world.get_raw(c).id].falling == 1) written = SetNodeIfCanBuild(c, dirt);
                } else if (!side) {
                    bool railed = false;
                    // The draw comes last, so pr_deco advances only for the lowest free layer in
                    // decorations mode 1. One cell in three tries a rail; if that is refused, the
                    // cell is still tried as air.
                    if (decorations_mode == 1 && y == box.min.y + 1 && pr_deco().next(1, 3) == 2)
                        railed = written = SetNodeIfCanBuild(c, Node{nodes.rail});
                    if (!railed) written = SetNodeIfCanBuild(c, Node{"air"});
                }
                if (!written) whole = false;
            }
        }
    }
    return whole;
}

// Fills the square of side 2 * r + 1 one below p. The direct write is enough because NeedsPlatform
// has already limited it to known ground; a falling floor becomes dirt instead of the given node.
void WrxRailcorridors::Platform(Pos p, int r, const std::string& node) {
    World& world = server().world();
    for (int z = p.z - r; z <= p.z + r; ++z)
        for (int x = p.x - r; x <= p.x + r; ++x) {
            const auto [needs, falling] = NeedsPlatform({x, p.y, z});
            if (needs) world.set_node({x, p.y - 1, z}, Node{falling ? nodes.dirt : node});
        }
}

// Here p is the middle cell of the corridor. The frame has posts at p.y - 1 and p.y on both sides,
// and planks at p.y + 1 across the top.
void WrxRailcorridors::WoodSupport(Pos p, const std::string& wood, const std::string& post,
                                   bool torches, Pos2 dir, std::pair<int, int> torchdir) {
    const World& world = server().world();
    const Pos side{dir.x, 0, dir.z};
    const Pos sides[2] = {p + side, p - side};
    auto air_at = [&](Pos c) { return world.get_raw(c).id == CONTENT_AIR; };
    const Pos two_up{0, 2, 0};
    if (air_at(sides[0] + two_up) && air_at(sides[1] + two_up) && air_at(p + two_up)) {
        // Open space: no frame, only floor torches.
        if (!torches) return;
        const Kinds& k = kinds();
        for (const Pos s : sides) {
            Pos t{s.x, p.y - 2, s.z};
            // The torch goes two below p, or one higher when that cell is solid, so it stands on
            // the floor rather than in it.
            if (k[world.get_raw(t).id].solid) t.y += 1;
            SetNodeIfCanBuild(t, Node{nodes.torch_floor, 0, 1}, true);
        }
        return;
    }
    bool complete[2] = {false, false};
    for (int i = 0; i < 2; ++i) {
        const Pos s = sides[i];
        // Each side stops at its first refused cell and keeps what was already placed. Only the
        // top plank may replace a rail.
        complete[i] = SetNodeIfCanBuild({s.x, p.y - 1, s.z}, Node{post}) &&
                      SetNodeIfCanBuild({s.x, p.y, s.z}, Node{post}) &&
                      SetNodeIfCanBuild({s.x, p.y + 1, s.z}, Node{wood}, false, true);
    }
    bool middle = false;
    if (complete[0] && complete[1]) middle = SetNodeIfCanBuild(p + UP, Node{wood});
    // Air two below the middle means the floor lies deeper here, so finished sides get one more
    // post downwards.
    if (air_at({p.x, p.y - 2, p.z}))
        for (int i = 0; i < 2; ++i)
            if (complete[i]) SetNodeIfCanBuild({sides[i].x, p.y - 2, sides[i].z}, Node{post});
    if (torches && middle) {
        // Swapping x and z turns the frame's direction by a right angle: {1, 0} becomes {0, 1}.
        // The torches thus hang on the two faces of the middle plank, which must exist.
        const Pos along{dir.z, 0, dir.x};
        SetNodeIfCanBuild(p + UP + along,
                          Node{nodes.torch_wall, 0, static_cast<uint8_t>(torchdir.first)}, true);
        SetNodeIfCanBuild(p + UP - along,
                          Node{nodes.torch_wall, 0, static_cast<uint8_t>(torchdir.second)}, true);
    }
}

// Raises four columns at the diagonal neighbours of pos, starting at pos.y; height 3 tries 12
// cells and ignores refusals.
void WrxRailcorridors::WoodBulk(Pos pos, int height, const std::string& wood) {
    for (int y = pos.y; y < pos.y + height; ++y)
        for (const Pos d : {Pos{1, 0, 1}, Pos{-1, 0, 1}, Pos{1, 0, -1}, Pos{-1, 0, -1}})
            SetNodeIfCanBuild(Pos{pos.x, y, pos.z} + d, Node{wood}, false, true);
}

// With needs_check, a web needs a solid neighbour beyond it on the given side, above or below.
// Another cobweb does not count, being registered as not walkable.
bool WrxRailcorridors::TryPlaceCobweb(Pos pos, bool needs_check, Pos side) {
    if (needs_check) {
        const World& world = server().world();
        const Kinds& k = kinds();
        bool support = false;
        for (const Pos c : {pos + side, pos.above(), pos.below()}) {
            const KindInfo& i = k[world.get_raw(c).id];
            if (i.known && i.solid) {
                support = true;
                break;
            }
        }
        if (!support) return false;
    }
    return SetNodeIfCanBuild(pos, Node{nodes.cobweb});
}

bool WrxRailcorridors::cobweb_at_side(Pos p, Pos v) {
    if (pr().next(1, 5) != 1) return false;
    // Drawn only after the one in five chance succeeds, so the number of draws varies. Height 0
    // skips the support check, and both noises must pass, which gathers webs in patches.
    const int h = pr().next(0, 2);
    const Pos c{p.x + v.x, p.y + h, p.z + v.z};
    if (webperlin_major().get3d(c) > 0.05 && webperlin_minor().get3d(c) > 0.1)
        return TryPlaceCobweb(c, h != 0, v);
    return false;
}

void WrxRailcorridors::PlaceChest(Pos pos, uint8_t facing) {
    // A refused chest must end here, since the inventory below would belong to whatever node
    // already stands at pos.
    if (!SetNodeIfCanBuild(pos, Node{nodes.chest, 0, facing})) return;
    Inventory& inv = server().world().get_meta(pos).inventory();
    if (get_treasures) {
        // The custom hook draws from pr, the default treasure from pr_treasures, so setting the
        // hook also shifts later draws of the layout. Stacks beyond CHEST_SLOTS are dropped.
        const std::vector<std::string> stacks = get_treasures(pr());
        const size_t n = std::min<size_t>(stacks.size(), CHEST_SLOTS);
        for (size_t i = 0; i < n; ++i) inv.set_stack("main", i, ItemStack::from_string(stacks[i]));
        return;
    }
    const size_t slots = inv.get_size("main");
    for (size_t i = 0; i < slots; ++i) {
        const std::string s = RandomChestItem();
        if (!s.empty()) inv.set_stack("main", i, ItemStack::from_string(s));
    }
}

std::string WrxRailcorridors::RandomChestItem() { return get_default_treasure(pr_treasures()); }

// Works through the queued carts and then empties the queue. A cart whose rail has since been
// overwritten is skipped.
void WrxRailcorridors::spawn_carts() {
    const World& world = server().world();
    const int rail = kinds().rail;
    for (const PendingCart& c : carts_table) {
        if (!holds(rail, world.get_raw(c.pos).id)) continue;
        // Cart types count from 1. Type 0 wraps to a huge index and is skipped by the range check,
        // as is every type while carts is empty.
        const size_t at = static_cast<size_t>(c.cart_type - 1);
        if (at >= carts.size()) continue;
        server().log().info("[wrx_railcorridors] Cart spawn attempt: " + pos_to_string(c.pos));
        const std::string name = carts[at];
        server().objects().add_entity(Vec3(c.pos), name);
        const Pos pos = c.pos;
        // Position and name are captured by value because the queue is cleared before the callback
        // runs.
        server().env().after(3, [this, pos, name] { RecheckCartHack(pos, name); });
    }
    carts_table.clear();
}

// Looks for the cart again after the delay and hands the first match to on_construct_cart. If none
// is within radius 1, the hook does not run and nothing is retried.
void WrxRailcorridors::RecheckCartHack(Pos pos, const std::string& cart_name) {
    for (const ObjectRef& o : server().objects().objects_inside_radius(Vec3(pos), 1)) {
        if (o.is_player() || o.get_entity_name() != cart_name) continue;
        server().log().info("[wrx_railcorridors] Cart spawn succeeded: " + pos_to_string(pos));
        on_construct_cart(pos, o);
        return;
    }
    server().log().info("[wrx_railcorridors] Cart spawn FAILED: " + pos_to_string(pos));
}

}  // namespace tessera::wrx_railcorridors
