#pragma once
// Periodic block actions of the world (lava cooling, cactus and papyrus growth) and their helpers.
// Part of the `default` table (see default.h).

namespace tessera::default_ {

struct WorldRules {};

}  // namespace tessera::default_
