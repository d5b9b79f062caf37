#pragma once
// What a creature does each behaviour tick besides standing and walking: following, breeding and
// grazing; choosing a target and fleeing; answering a punch.
#include <optional>
#include <string>

#include "engine/content/definitions.h"
#include "engine/core/pos.h"
#include "engine/objects/object_ref.h"

namespace tessera::mobs {

class Mob;

// Behaviour ticks of an adult's mating cycle: open up to MATING_OPEN, over at MATING_END; a
// child grows up once its count exceeds MATING_END.
constexpr int MATING_OPEN = 40;
constexpr int MATING_END = 240;

// --- following, breeding and grazing ---------------------------------------------------------
// The player is seen and holds one of the creature's `follow` items.
bool follow_holding(const Mob& mob, const ObjectRef& player);
void follow_flop(Mob& mob);
// Shows `mob` as a child of `model`'s looks (half size, the kind's child texture) and marks it one.
void show_as_child(Mob& mob, const Mob& model);
void breed(Mob& mob);
// Grazing at `pos`, the creature's position.
void replace(Mob& mob, Vec3 pos);
// Equal kind names, or one package and the same name up to the first "_" (colour variants).
bool is_kin(const std::string& a, const std::string& b);

// --- targets and flight ----------------------------------------------------------------------
void do_attack(Mob& mob, const ObjectRef& target);
// True while a docile creature rests in daylight.
bool day_docile(const Mob& mob);
void general_attack(Mob& mob);
void do_runaway_from(Mob& mob);
// The mode of a creature with two attack kinds (2 melee, 1 shooting); 0 without a switch or
// without `dtime`.
int dogswitch(Mob& mob, std::optional<double> dtime = std::nullopt);

// --- punches ---------------------------------------------------------------------------------
// The framework's punch handling; `caps` null for a punch without dig capabilities. True when
// the hit healed or killed the creature.
bool mob_punch(Mob& mob, const ObjectRef& hitter, double tflp, const ToolCapabilities* caps,
               std::optional<Vec3> dir);

}  // namespace tessera::mobs
