#pragma once
// Creature pairs: a visible and a hidden block kind that swap by the light at their cell
// through their block timer. The butterflies and the fireflies both build their creatures and
// start the timers of generated ones with these helpers.
#include <cstddef>
#include <string>
#include <vector>

namespace tessera {
class Server;
class Translator;
}  // namespace tessera

namespace tessera::butterflies {

// Light level at which every creature shows; butterflies also above it, fireflies below.
constexpr int CREATURE_LIGHT_SWAP = 11;
// Seconds between two light checks, and before the first one of a new creature.
constexpr double CREATURE_CHECK_INTERVAL = 30;
constexpr double CREATURE_FIRST_CHECK = 1;

struct CreaturePair {
    std::string visible, visible_description;
    std::string hidden, hidden_description;  // "" for none
    std::string animated_tile;               // 16 x 16 frames stacked vertically
    double animation_length = 0;
    std::string image;  // inventory and wield image of both kinds
    int light_source = 0;
    bool shows_in_bright = true;  // butterflies; fireflies show in the dark
    bool hidden_buildable_to = false;
};

// Registers both kinds (with their place and timer callbacks), translated with `S`.
void register_creature_pair(Server& server, const Translator& S, const CreaturePair& pair);

// A rule whose placements get their first timer after generation: the rule's name, and how far
// above the notice (the surface block) the creature stands.
struct NoticedRule {
    std::string name;
    int rise = 0;
};

// Looks up the rules' decoration ids, asks for their notices and, on every generated chunk,
// starts a first-check timer at each placement noticed. Rules not registered are left out.
void start_timers_on_generation(Server& server, const std::vector<NoticedRule>& rules);

}  // namespace tessera::butterflies
