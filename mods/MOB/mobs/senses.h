#pragma once
// The small movement and sensing operations every behaviour is built from.
#include <optional>
#include <string>

#include "engine/core/pos.h"
#include "engine/core/value.h"

namespace tessera {
class Server;
}

namespace tessera::mobs {

class Mob;

// Straight distance; 50 when either position is missing, so that such a candidate is far.
double get_distance(std::optional<Vec3> a, std::optional<Vec3> b);
// `what` is the text `name`, or a table holding it among its values.
bool check_for(const std::string& name, const Value& what);

void mob_sound(Mob& mob, const std::string& sound);
// The push from players and creatures close by: {x, z} in a Vec3 (y 0).
Vec3 collision(Mob& mob);
void set_velocity(Mob& mob, double v);
double get_velocity(const Mob& mob);
// Turns at once (delay 0) or over `delay` steps; returns the yaw set or aimed at.
double set_yaw(Mob& mob, double yaw, int delay);
// One step of a pending turn.
void do_turn(Mob& mob);
double yaw_to_pos(Mob& mob, Vec3 target, double rot = 0);
void set_animation(Mob& mob, const std::string& name, bool force = false);
// Nothing walkable between the two points (objects never block).
bool line_of_sight(Server& server, Vec3 a, Vec3 b);
// The name tag in the colour of the health left.
std::string tag_colour(double health, double hp_max);
void update_tag(Mob& mob);
// Each entry of a box list halved.
Value halved_box(const Value& box);
// Shows the creature as its fields say (textures, mesh, size and boxes).
void show_looks(Mob& mob);
// The creature is in its medium (`fly_in`, or a block that is neither air nor liquid).
bool flight_check(const Mob& mob);
// Steers a flier or swimmer toward a cell of its medium close by; false when there is none.
bool attempt_flight_correction(Mob& mob, bool override_ = false);
// Sometimes walks toward a favourite block; true when it did.
bool do_stay_near(Mob& mob);

// A burst of `amount` particles over 0.25 s at `pos`.
void effect(Server& server, Vec3 pos, int amount, const std::string& texture,
            double min_size = 0.5, double max_size = 1.5, double radius = 2, double gravity = 1.5,
            int glow = 0, std::optional<bool> fall = std::nullopt);

}  // namespace tessera::mobs
