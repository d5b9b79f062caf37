#pragma once
// Tables: glass and wooden table tops in three forms, a utility board, table legs, and the end
// table and two-cell coffee table of the older seat family. A top is a thin board at the bottom
// of its cell, so that one placed above a leg block lies on the legs. Older worlds kept separate
// kinds for tops on a wall ("_s") and under a ceiling ("_t"); periodic actions turn those into
// the current tops.
#include <string>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera::dwellkit_tables {

class DwellkitTables : public Package {
public:
    explicit DwellkitTables(Game& game);
    void load() override;

    Translator S{"dwellkit_tables"};

    std::vector<std::string> old_wall_tops, old_ceiling_tops;

    // The coffee table's free-space test: the cell right of `pos` facing `fdir` (above 3
    // counts as 0), and with `long_` the one twice as far, must be air and not protected
    // against the placer, who is told which end is owned.
    bool check_right(Pos pos, int fdir, bool long_, const ObjectRef& placer) const;
    // The periodic conversions of one older top.
    void convert_wall_top(Pos pos, const Node& node);
    void convert_ceiling_top(Pos pos, const Node& node);

private:
    void register_tops_and_legs();
    void register_endtable();
    void register_coffeetable();
    void register_recipes();
    void register_conversions();
    void loaded(const char* part);
};

}  // namespace tessera::dwellkit_tables
