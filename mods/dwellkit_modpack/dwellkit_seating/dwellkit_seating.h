#pragma once
// Seats: armchairs, sofas, benches, deck chairs, kitchen chairs and office chairs. The three
// upholstered `sofakit:` pieces keep the item prefix of the older seat family and set a player
// onto the seat on right-click; the two sofas reach over one or two cells on the placer's right,
// which must be free. Older worlds kept one block kind per upholstery colour; run-once load-time
// actions turn those cells into the coloured pieces.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera::dwellkit_seating {

// The placement helpers of the older seat family (its global table `sofakit`).
class Sofakit {
public:
    explicit Sofakit(Server& server);

    // Facing 0 to 3 -> offset of the right-hand neighbour cell.
    static constexpr std::array<Pos, 4> fdir_to_right{Pos{1, 0, 0}, Pos{0, 0, -1}, Pos{-1, 0, 0},
                                                      Pos{0, 0, 1}};
    // The older upholstery colour words, in their order.
    static const std::vector<std::string> colors;
    std::vector<std::string> old_static_longsofas, old_static_sofas, old_static_armchairs;

    // The cells right of a seat at `pos` facing `fdir` (a facing above 3 counts as 0) are free:
    // "air" (nothing replaceable counts) and not protected against the placer, who is told
    // which end is owned by someone else. `long_` tests a second cell twice as far.
    bool check_right(Pos pos, int fdir, bool long_, const ObjectRef& placer) const;
    // Turns the sofa at `pos` to face the placer, keeping its colour bits.
    void fix_sofa_rotation_nsew(Pos pos, const ObjectRef& placer, const ItemStack& stack,
                                const PointedThing& pt) const;

private:
    Server& s_;
    Translator S{"dwellkit_seating"};
};

class DwellkitSeating : public Package {
public:
    explicit DwellkitSeating(Game& game);
    void load() override;

    Translator S{"dwellkit_seating"};
    Sofakit& sofakit() { return *sofakit_; }

    // The load-time conversion of one older colour seat into `kind`.
    void convert_seat(Pos pos, const Node& node, const std::string& kind);

private:
    void register_longsofas();
    void register_sofas();
    void register_armchairs();
    void register_seats();
    void register_chairs();
    void register_recipes();
    void register_conversions();
    void loaded(const char* part);
    NodeDef sofa_def(bool long_);

    std::unique_ptr<Sofakit> sofakit_;
};

}  // namespace tessera::dwellkit_seating
