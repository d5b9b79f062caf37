#pragma once
// The file `shop`: the item packs a player earns by watching an advert to the end. The client
// half (the shop screen and its cards) lives with the client; this half only grants, on the
// server's shop-action list of each pack.
#include <array>
#include <string_view>

namespace tessera {
class ObjectRef;
class Registry;
}

namespace tessera::default_ {

// Pack N is granted from entry N: stack strings separated by commas, in the order they are
// granted. The names belong to many packages; the grant only names them.
inline constexpr std::array<std::string_view, 8> giveaways = {
    "default:pick_steel,default:shovel_steel,default:torch 20,farming:bread 5",
    "tzo_bows:bow,tzo_bows:arrow 25",
    "default:sword_steel,default:axe_steel",
    "plated:helmet_bone,plated:chestplate_bone,plated:leggings_bone,plated:boots_bone",
    "doors:dwellkit_exterior_fancy 2,dwellkit:window_quartered 12,default:brick 90,"
    "stairs:stair_acacia_wood 40",
    "sofakit:armchair,dwellkit:standing_lamp_off,dwellkit:painting_11,dwellkit:ceiling_fan,"
    "dwellkit:candle_thin 3",
    "computer:slaystation,dwellkit:television",
    "computer:tower,computer:monitor,dwellkit:desk,dwellkit:office_chair_basic",
};

// Puts each stack string of `pack` into the player's "main" list; what does not fit lies as
// one dropped item in front of the player (moved by the look's horizontal part, at the
// player's height), so nothing is lost. Nothing is recorded: every call grants again.
void grant_pack(const ObjectRef& player, std::string_view pack);

}  // namespace tessera::default_
