/*
 * Replaces the engine's dropped item with one that can burn. `set_item` records how flammable the
 * stack is, `on_step` tests the block at the item's position at intervals, and `burn_up` removes
 * the item with sound and smoke. `load_item_entity` puts this object in place of the registered
 * one.
 */
#include "mods/default/item_entity.h"

#include "engine/content/registry.h"
#include "engine/core/random.h"
#include "engine/media/particles.h"
#include "engine/media/sound.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/default/default.h"
#include "mods/default/loaders.h"

namespace tessera::default_ {

void BurningItem::set_item(std::optional<std::string> itemstring) {
    // The base method runs first, because the lookup below reads the new stack.
    DroppedItem::set_item(std::move(itemstring));
    // Once flammable, always flammable: a stack that changes to a stone keeps the rating.
    if (int rating = server_.registry().item_group(stack().name(), "flammable"); rating != 0)
        flammable_ = rating;
}

void BurningItem::on_step(double dtime, const MoveResult& moveresult) {
    DroppedItem::on_step(dtime, moveresult);
    if (flammable_ == 0) return;
    ignite_timer_ += dtime;
    // Both the timer and the block lookup are skipped for items that are not flammable, and the
    // lookup waits for the interval, which keeps most steps cheap.
    if (ignite_timer_ <= IGNITE_INTERVAL) return;
    ignite_timer_ = 0;

    const std::optional<Vec3> pos = object().get_pos();
    if (!pos) return;  // the step above removed it
    const std::optional<Node> node = server_.world().get_node_or_nil(pos->round());
    if (!node) return;
    const Registry& reg = server_.registry();
    // Lava burns a flammable item at the first test, without a draw.
    if (reg.item_group(node->name, "lava") > 0) {
        burn_up(*pos);
        return;
    }
    // Either factor being 0 rules burning out; a larger product makes a draw of 0 less likely.
    // Flammable 3 on igniter 2 draws with an upper bound of 6.
    const int chance = flammable_ * reg.item_group(node->name, "igniter");
    if (chance > 0 && server_.random().next(0, chance) != 0) burn_up(*pos);
}

// Takes the position by value, since sound and smoke are placed after the object is removed.
void BurningItem::burn_up(Vec3 pos) {
    DroppedItem::set_item(std::string());
    object().remove();
    SoundParams params;
    params.pos = pos;
    params.max_hear_distance = 8;
    server_.sounds().play({"default_item_smoke", 1.0, 1.0}, params, true);

    ParticleSpawnerDef smoke;
    smoke.amount = 3;
    smoke.time = 0.1;
    smoke.minpos = pos + Vec3(-0.1, 0.1, -0.1);
    smoke.maxpos = pos + Vec3(0.1, 0.2, 0.1);
    smoke.minvel = smoke.maxvel = {0, 2.5, 0};
    smoke.minacc = {-0.15, -0.02, -0.15};
    smoke.maxacc = {0.15, -0.01, 0.15};
    smoke.minexptime = 4;
    smoke.maxexptime = 6;
    smoke.minsize = smoke.maxsize = 5;
    smoke.collisiondetection = true;
    smoke.texture = "default_item_smoke.png";
    server_.particles().add_particlespawner(smoke);
}

void load_item_entity(Default& d) {
    Server& s = d.server();
    Registry& reg = s.registry();
    // Everything but the object it makes comes from the kind it replaces.
    EntityDef def;
    if (const EntityDef* old = reg.find_entity(DroppedItem::NAME))
        def = *old;
    else
        def.initial_properties = DroppedItem::default_properties();
    // The leading ":" lets this package register a name outside its own prefix, here the one
    // already in use.
    def.name = std::string(":") + DroppedItem::NAME;
    def.make = [&s] { return std::make_shared<BurningItem>(s); };
    reg.register_entity(std::move(def));
}

}  // namespace tessera::default_
