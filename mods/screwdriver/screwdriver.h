#pragma once
// The screwdriver package: the rotation tool "screwdriver:screwdriver" (the Mallet) and the
// rotation protocol through which a block kind's `on_rotate` decides what the tool may do.
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "engine/content/definitions.h"
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera::screwdriver {

// Turn about the current axis (the tool's use action).
inline constexpr int ROTATE_FACE = 1;
// Move to the next axis (the tool's place action).
inline constexpr int ROTATE_AXIS = 2;

// The pure rules behind the rotation functions; bits above the facing or wall side (colour)
// are carried over.
int rotate_facing(int param2, int mode);
int next_wall_side(int param2, int mode);

class Screwdriver : public Package {
public:
    // (cell, block, mode) -> the new orientation byte.
    using RotateFn = std::function<int(Pos, const Node&, int mode)>;

    explicit Screwdriver(Game& game);
    void load() override;

    Translator S{"screwdriver"};

    // One rotation function per orientation mode the tool turns.
    std::map<std::string, RotateFn, std::less<>> rotate;

    // Turns the pointed block. The stack comes back with wear added, or nothing when the
    // request stops before any wear (not a block, protected, unknown kind, nothing to turn,
    // refused). `uses` of 1 or less wears the tool out at once.
    std::optional<ItemStack> handler(ItemStack stack, const ObjectRef& user,
                                     const PointedThing& pointed, int mode, int uses = 200);

    // Ready-made answers for block kinds: never, and only about the current axis.
    static RotateAnswer disallow(Pos, const Node&, const ObjectRef&, int mode, int new_param2);
    static RotateAnswer rotate_simple(Pos, const Node&, const ObjectRef&, int mode, int new_param2);
};

}  // namespace tessera::screwdriver
