// The arcade cabinet's stored game: a record read from block metadata (which building files and
// old worlds can fill with anything) either is no game or is one the rules can play on. Played
// on, its record stays readable and reads back to the same game.
#include "engine/core/random.h"
#include "engine/core/serialize.h"
#include "fuzz/fuzz_check.h"
#include "mods/dwellkit_modpack/computer/tumblix.h"

using namespace tessera;
using namespace tessera::computer;

namespace {

void check_game(const TumblixGame& g) {
    fuzz::check(g.cur >= 1 && g.cur <= SHAPES && g.nex >= 1 && g.nex <= SHAPES, "shapes are known");
    fuzz::check(g.rot >= 1 && g.rot <= int(rotations(g.cur).size()), "the rotation is the shape's");
    for (const auto& [row, tiles] : g.board) {
        fuzz::check(row >= 0 && row < ROWS, "locked rows lie on the board");
        for (const LockedTile& t : tiles)
            fuzz::check(t.column >= 0 && t.column < COLUMNS, "locked tiles lie on the board");
    }
    auto again = from_record(to_record(g));
    fuzz::check(again.has_value(), "a game's record reads back");
    fuzz::check(*again == g, "a game's record reads back to the same game");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SerializeLimits limits;
    limits.max_values = 4096;
    const auto record = deserialize(fuzz::text_of(data, size), nullptr, limits);
    if (!record) return 0;
    auto game = from_record(*record);
    if (!game) return 0;
    check_game(*game);
    // Every key, then ticks until the game is stuck or has run long enough.
    PcgRandom rng(size);
    for (const char* k : {"left", "rotateleft", "down", "drop", "rotateright", "right"}) {
        key(*game, {{k, "1"}});
        check_game(*game);
    }
    for (int i = 0; i < 64 && tick(*game, rng); ++i) check_game(*game);
    return 0;
}
