/*
 * Handles what a player does to the world by hand: digging, placing, using, punching, clicking,
 * dropping and moving items. The public actions take a player name, look up the object, check
 * reach and then prefer the callback of the held item or block over the built-in routine.
 * Callbacks may hand back a changed stack, which is written to the player's hand or slot; no
 * answer from an item callback leaves the hand as it was. A block's screen carries its position in
 * its name, which is how submitted fields find their way back to the block. Time of the last punch
 * is kept per player name.
 */
#include "engine/server/player_actions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/content/dig.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/media/sound.h"
#include "engine/objects/object_table.h"
#include "engine/objects/player.h"
#include "engine/server/inventory_moves.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/ui/screens.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"

namespace tessera {

namespace {

constexpr std::string_view NODEMETA_PREFIX = "nodemeta:";

// Where the object looks from, at its own eye height (what the player sees decides the face a
// click lands on); nothing for an object without a position.
std::optional<Vec3> eye_of(const ObjectRef& obj) {
    // Both the position and the properties may be missing, and either one missing makes every
    // reach test fail.
    auto p = obj.get_pos();
    const ObjectProperties* props = obj.properties();
    if (!p || !props) return std::nullopt;
    return *p + Vec3{0, props->eye_height, 0};
}

bool within_reach(const ObjectRef& player, Vec3 target) {
    auto eye = eye_of(player);
    // Measured from the eye to the target point, for a block its centre; a target at exactly
    // MAX_REACH still counts.
    return eye && eye->distance(target) <= PlayerActions::MAX_REACH;
}

// `cell` pointed at from the player's eye (the player must have a position): the face
// toward the eye is the one the player sees.
PointedThing pointed_by(const ObjectRef& player, Pos cell) {
    // The dereference relies on a reach check made beforehand, which fails when there is no eye
    // position.
    const Vec3 d = *eye_of(player) - Vec3(cell);
    const double ax = std::abs(d.x), ay = std::abs(d.y), az = std::abs(d.z);
    // The axis with the largest offset wins, and on a tie y goes before x and x before z. An eye
    // at offset (1, 3, 0) from the cell gives the face (0, 1, 0), so the cell above it becomes the
    // neighbour.
    Pos face{0, 0, d.z < 0 ? -1 : 1};
    if (ay >= ax && ay >= az)
        face = {0, d.y < 0 ? -1 : 1, 0};
    else if (ax >= az)
        face = {d.x < 0 ? -1 : 1, 0, 0};
    return PointedThing::node(cell, cell + face);
}

// Where the line from the player's eye along the look meets the face of `under` toward
// `above`, clamped to that face. A look along the face's plane or away from it meets the plane
// nowhere ahead; the eye's own projection onto the face stands in for it then.
Vec3 face_intersection(const ObjectRef& player, Pos under, Pos above) {
    const Vec3 eye = *eye_of(player);
    const Vec3 dir = player.get_look_dir();
    const Vec3 normal(above - under);
    const Vec3 centre(under);
    // A look at the face from outside runs against the normal, so along is negative, and so is
    // distance while the eye is in front.
    const double along = dir.dot(normal);
    const double distance = (centre + normal * 0.5 - eye).dot(normal);
    Vec3 hit = eye;
    // Equal signs mean the plane lies ahead, and along equal to 0 fails both arms, so the division
    // below is not by zero. Eye (0, 2, 0) looking straight down at the top of cell (0, 0, 0) has
    // along -1 and distance -1.5, which puts the hit 1.5 ahead, at y 0.5.
    if (along > 0 ? distance >= 0 : along < 0 && distance <= 0)
        hit = eye + dir * (distance / along);
    // On the normal's axis the result is fixed to the face's plane; on the other two it is held
    // within half a block of the centre.
    auto clamp_to_face = [](double v, double c, double n) {
        return n != 0 ? c + n * 0.5 : std::clamp(v, c - 0.5, c + 0.5);
    };
    return {clamp_to_face(hit.x, centre.x, normal.x), clamp_to_face(hit.y, centre.y, normal.y),
            clamp_to_face(hit.z, centre.z, normal.z)};
}

// Another object than the player, within the player's reach; else the null handle.
ObjectRef other_within_reach(const ObjectTable& objects, const ObjectRef& player, uint32_t id) {
    ObjectRef target = objects.get(id);
    // Excluding the player itself keeps a player from punching or clicking its own object.
    if (!player.is_valid() || !target.is_valid() || target == player) return {};
    auto tpos = target.get_pos();
    return tpos && within_reach(player, *tpos) ? target : ObjectRef{};
}

}  // namespace

PlayerActions::PlayerActions(Server& server) : server_(server) {
    // The handler captures this, so the object must stay alive at the same address for as long as
    // the screens can call it.
    server_.screens().register_on_player_receive_fields(
        [this](const std::string& player, const std::string& screen_name, const Fields& fields) {
            return receive_node_fields(player, screen_name, fields);
        });
}

PlayerActions::~PlayerActions() = default;

// Pos (1, -2, 3) becomes "nodemeta:1,-2,3". nodemeta_screen_pos reverses this, and inventory
// locations use the same form.
std::string PlayerActions::nodemeta_screen_name(Pos pos) {
    return std::string(NODEMETA_PREFIX) + std::to_string(pos.x) + "," + std::to_string(pos.y) +
           "," + std::to_string(pos.z);
}

std::optional<Pos> PlayerActions::nodemeta_screen_pos(std::string_view screen_name) {
    if (screen_name.rfind(NODEMETA_PREFIX, 0) != 0) return std::nullopt;
    return string_to_pos(screen_name.substr(NODEMETA_PREFIX.size()));
}

ObjectRef PlayerActions::player_ref(const std::string& name) const {
    return server_.objects().find_player(name);
}

bool PlayerActions::reaches_cell(const ObjectRef& player, Pos cell) const {
    if (!player.is_valid() || !within_reach(player, Vec3(cell))) return false;
    // A cell that is not loaded gives nothing here and, like an "ignore" block, counts as out of
    // reach, so callers can read the node after this check.
    auto n = server_.world().get_node_or_nil(cell);
    return n && n->name != "ignore";
}

bool PlayerActions::can_point_at(const ObjectRef& player, Pos cell) const {
    if (!reaches_cell(player, cell)) return false;
    const NodeDef& def = server_.world().def_at(cell);
    // A liquid's own pointable flag (off for the game's waters) gives way to the held item's.
    if (!def.is_liquid()) return def.pointable;
    const ItemStack wielded = player.get_wielded_item();
    // An empty hand is judged by the registry's hand definition; a held item that the registry
    // does not know points at no liquid.
    const ItemDef* wdef =
        wielded.empty() ? &server_.registry().hand() : server_.registry().find_item(wielded.name());
    return wdef && wdef->liquids_pointable;
}

void PlayerActions::wear_tool(const ObjectRef& user, ItemStack tool, const ItemDef* def,
                              uint32_t wear) {
    // Each of these cases returns before the write at the end, so the held item stays exactly as
    // it was.
    if (wear == 0 || !def || !def->tool_capabilities ||
        server_.routines().is_creative_enabled(user.get_player_name()))
        return;
    // add_wear reports that the tool broke; the sound is optional, but the worn or broken stack is
    // written back either way.
    if (tool.add_wear(wear) && !def->sound.breaks.empty()) {
        SoundParams sp;
        sp.object = user.id();
        sp.pos = user.get_pos();
        server_.sounds().play(def->sound.breaks, sp, true);
    }
    user.set_wielded_item(tool);
}

// The result says whether the item has a use of its own, not whether it did something: true stops
// the caller from going on to dig or punch. An empty hand has none.
bool PlayerActions::use_wielded(const ObjectRef& player, const PointedThing& pt) {
    const ItemStack wielded = player.get_wielded_item();
    const ItemDef* wdef = wielded.empty() ? nullptr : server_.registry().find_item(wielded.name());
    if (!wdef || !wdef->on_use) return false;
    if (auto r = server_.routines().item_use(wielded, player, pt)) player.set_wielded_item(*r);
    return true;
}

bool PlayerActions::dig(const std::string& player, Pos pos) {
    ObjectRef p = player_ref(player);
    if (!can_point_at(p, pos)) return false;
    // Copied before a callback runs, so on_dig and the routine receive the block as it was when
    // the dig began.
    const Node node = server_.world().get_node(pos);
    const PointedThing pt = pointed_by(p, pos);
    // An item with on_use takes the place of digging altogether.
    if (use_wielded(p, pt)) return true;
    const NodeDef& def = server_.world().def_at(pos);
    if (def.on_dig) return def.on_dig(pos, node, p);
    return server_.routines().node_dig(pos, node, p);
}

bool PlayerActions::place(const std::string& player, Pos under, Pos above) {
    ObjectRef p = player_ref(player);
    if (!can_point_at(p, under)) return false;
    const Pos d = above - under;
    // The two cells must share a face: (1, 1, 0) sums to 2 and identical cells to 0, and both are
    // refused. face_intersection depends on this, as it uses the difference as a unit normal.
    if (std::abs(d.x) + std::abs(d.y) + std::abs(d.z) != 1) return false;
    PointedThing pt = PointedThing::node(under, above);
    pt.intersection_point = face_intersection(p, under, above);
    const ItemStack wielded = p.get_wielded_item();
    const ItemDef* wdef =
        wielded.empty() ? &server_.registry().hand() : server_.registry().find_item(wielded.name());
    std::optional<ItemStack> r = wdef && wdef->on_place
                                     ? wdef->on_place(wielded, p, pt)
                                     : server_.routines().item_place(wielded, p, pt);
    if (r) p.set_wielded_item(*r);
    // True means the attempt was carried out, even if the callback placed nothing.
    return true;
}

bool PlayerActions::use(const std::string& player, std::optional<PointedThing> pointed) {
    ObjectRef p = player_ref(player);
    if (!p.is_valid()) return false;
    // Pointing at nothing becomes a default PointedThing, so the held item may still be used in
    // the air; without on_use the call then ends in false.
    const PointedThing pt = pointed.value_or(PointedThing{});
    if (pt.type == PointedThing::Type::Node && !can_point_at(p, pt.under)) return false;
    if (use_wielded(p, pt)) return true;
    if (pt.type == PointedThing::Type::Node) return punch_node(player, pt.under);
    if (pt.type == PointedThing::Type::Object) return punch_object(player, pt.object_id);
    return false;
}

bool PlayerActions::secondary_use(const std::string& player) {
    ObjectRef p = player_ref(player);
    if (!p.is_valid()) return false;
    if (auto r = server_.routines().item_secondary_use(p.get_wielded_item(), p, PointedThing{}))
        p.set_wielded_item(*r);
    return true;
}

bool PlayerActions::rightclick_node(const std::string& player, Pos pos) {
    ObjectRef p = player_ref(player);
    // Asks for reach only, not for the pointable flag that digging and placing require.
    if (!reaches_cell(p, pos)) return false;
    World& w = server_.world();
    const Node node = w.get_node(pos);
    const NodeDef& def = w.def_at(pos);
    // The block's callback takes precedence: its "uidesc" screen is shown only when the kind has
    // no on_rightclick.
    if (def.on_rightclick) {
        if (auto r = def.on_rightclick(pos, node, p, p.get_wielded_item(), pointed_by(p, pos)))
            p.set_wielded_item(*r);
        return true;
    }
    const NodeMeta* meta = w.find_meta(pos);
    if (!meta || !meta->contains("uidesc")) return false;
    // The position goes into the screen name, from which receive_node_fields recovers it when the
    // player answers.
    server_.screens().show(player, nodemeta_screen_name(pos), block_screen_text(*meta));
    return true;
}

bool PlayerActions::receive_node_fields(const std::string& player, const std::string& screen_name,
                                        const Fields& fields) {
    auto pos = nodemeta_screen_pos(screen_name);
    // False leaves the fields to other handlers; every later return is true, because the name has
    // marked the screen as a block's.
    if (!pos) return false;
    ObjectRef p = player_ref(player);
    // A player who walked away or a block that is gone takes nothing from the fields.
    if (!reaches_cell(p, *pos)) return true;
    const NodeDef& def = server_.world().def_at(*pos);
    if (def.on_receive_fields) def.on_receive_fields(*pos, screen_name, fields, p);
    return true;
}

bool PlayerActions::punch_node(const std::string& player, Pos pos) {
    ObjectRef p = player_ref(player);
    if (!reaches_cell(p, pos)) return false;
    const Node node = server_.world().get_node(pos);
    const PointedThing pt = pointed_by(p, pos);
    server_.routines().node_punch(pos, node, p, pt);
    return true;
}

bool PlayerActions::punch_object(const std::string& player, uint32_t id) {
    ObjectRef p = player_ref(player);
    ObjectRef target = other_within_reach(server_.objects(), p, id);
    if (!target.is_valid()) return false;
    ItemStack wielded = p.get_wielded_item();
    const ToolCapabilities caps = effective_tool_capabilities(wielded, server_.registry());
    const double now = server_.objects().game_time();
    double since = 1e6;  // a first punch counts as fully rested
    if (auto it = last_punch_.find(player); it != last_punch_.end()) since = now - it->second;
    // Noted before the punch runs, so the next interval counts from here whatever this one
    // achieves: a punch at game time 10.0 followed by one at 10.4 gives 0.4.
    last_punch_[player] = now;
    const Vec3 dir = (*target.get_pos() - *p.get_pos()).normalized();
    const HitParams hit = target.punch(p, since, caps, dir);
    // Looked up while wielded still has its name, as the next statement moves the stack away.
    const ItemDef* wdef = wielded.empty() ? nullptr : server_.registry().find_item(wielded.name());
    wear_tool(p, std::move(wielded), wdef, hit.wear);
    return true;
}

bool PlayerActions::rightclick_object(const std::string& player, uint32_t id) {
    ObjectRef p = player_ref(player);
    ObjectRef target = other_within_reach(server_.objects(), p, id);
    if (!target.is_valid()) return false;
    target.right_click(p);
    return true;
}

bool PlayerActions::drop_item(const std::string& player, const std::string& list, int index,
                              int count) {
    ObjectRef p = player_ref(player);
    Inventory* inv = p.is_valid() ? p.get_inventory() : nullptr;
    // The preview only shows what the grid would yield, so it cannot be dropped; it has to be
    // taken by a move, which crafts it.
    if (!inv || index < 0 || list == "craftpreview") return false;
    ItemStack stack = inv->get_stack(list, static_cast<size_t>(index));
    if (stack.empty()) return false;
    const uint32_t n = count <= 0 ? stack.count() : std::min<uint32_t>(count, stack.count());
    // Splits the stack: dropping 10 of 50 leaves 40 in stack and 10 in part. If the callback hands
    // back 4, the slot ends up with 44.
    ItemStack part = stack.take_item(n);
    const ItemDef* def = server_.registry().find_item(part.name());
    const Vec3 at = p.get_pos().value_or(Vec3{});
    std::optional<ItemStack> r =
        def && def->on_drop ? def->on_drop(part, p, at) : server_.routines().item_drop(part, p, at);
    // No answer means the part was not dropped, so all of it returns to the slot; an empty stack
    // means all of it is gone.
    ItemStack left = r ? *r : part;
    if (!left.empty()) stack.add_item(left, server_.registry());
    // The callback may have changed the slot itself; only what it handed back is merged in.
    inv->set_stack(list, static_cast<size_t>(index), stack);
    // A drop from the grid changes the ingredients, so the preview has to be worked out again.
    if (list == "craft") update_craftpreview(player);
    return true;
}

int PlayerActions::move_item(const std::string& player, const InvLocation& from,
                             const InvLocation& to, int count) {
    // The tessera:: qualifier is needed, because the bare name would find this member function and
    // not the free one.
    return tessera::move_item(server_, player_ref(player), from, to, count);
}

void PlayerActions::update_craftpreview(const std::string& player) {
    tessera::update_craftpreview(server_, player_ref(player));
}

}  // namespace tessera
