// The archer's arrow: it wounds the player or creature it meets and breaks on blocks.
#include "mods/MOB/mobs/arrows.h"
#include "engine/host/game.h"
#include "mods/MOB/mobs/mobs.h"
#include "mods/MOB/mobs_zq/mobs_zq.h"

namespace tessera::mobs_zq {

namespace {

// What one arrow deals, through the target's own punch handling (armour for players).
constexpr int ARROW_DAMAGE = 2;

void wound(mobs::MobArrow& arrow, const ObjectRef& target) {
    ToolCapabilities caps;
    caps.full_punch_interval = 1.0;
    caps.damage_groups["fleshy"] = ARROW_DAMAGE;
    target.punch(arrow.object(), 1.0, caps);
}

}  // namespace

void MobsZq::register_arrows() {
    mobs::MobArrowDef d;
    d.visual = "sprite";
    d.visual_size = Vec3{1, 1, 1};
    d.textures = {"mobs_zq_arrow.png"};
    d.velocity = 18;
    d.rotate = 180;
    d.hit_player = wound;
    d.hit_mob = wound;
    d.hit_node = [](mobs::MobArrow&, Vec3, const std::string&) {};  // it breaks on the block
    game().get<mobs::Mobs>().register_arrow("mobs_zq:arrow_entity", std::move(d));
}

}  // namespace tessera::mobs_zq
