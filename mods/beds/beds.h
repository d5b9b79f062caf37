#pragma once
// The `beds` package: two beds of two cells each, lying down and getting up, the sleep screen
// with its night skip, and the respawn positions recorded where players lay down.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/core/log.h"
#include "engine/core/pos.h"
#include "engine/core/translate.h"
#include "engine/host/package.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/player.h"

namespace tessera::beds {

// The second argument of register_bed.
struct BedDef {
    std::string description;
    std::string inventory_image, wield_image;
    // Six face images each: top, bottom, right, left, back, front.
    std::vector<std::string> tiles_bottom, tiles_top;
    std::vector<Box> nodebox_bottom, nodebox_top;
    Box selectionbox{};  // both cells, relative to the bottom cell
    std::vector<std::vector<std::string>> recipe;
    std::optional<NodeSounds> sounds;  // the wood sounds when absent
};

class Beds : public Package {
public:
    static constexpr std::string_view SCREEN = "beds_form";
    static constexpr std::string_view SPAWNS_FILE = "beds_spawns";
    static constexpr std::string_view OLD_SPAWNS_FILE = "beds_player_spawns";
    static constexpr double SKIP_DELAY = 2;
    static constexpr double MORNING = 0.23;

    explicit Beds(Game& game);
    void load() override;

    template <class T>
    using ByName = std::map<std::string, T, std::less<>>;
    ByName<int> player;        // 1 while that player lies in a bed
    ByName<Pos> bed_position;  // the bottom cell the player lies on
    ByName<Vec3> pos;          // where the player stood when lying down; kept after getting up
    ByName<Vec3> spawn;        // respawn positions; the spawn search reads this too
    Translator get_translator{"beds"};
    std::string uidesc;  // the fixed part of the sleep screen

    void register_bed(const std::string& name, const BedDef& def);

    // Replaceable; every caller goes through these members.
    std::function<void(Pos, const ObjectRef& player)> on_rightclick;
    std::function<bool(Pos bed_pos)> can_dig;
    std::function<void()> kick_players;
    std::function<void()> skip_night;
    std::function<void()> read_spawns;
    std::function<void()> save_spawns;
    std::function<void()> set_spawns;
    std::function<void(Pos)> remove_spawns_at;

    // The lying steps; `standing` is recorded in `pos`.
    void lay_down(const ObjectRef& player, Vec3 standing, Pos bed);
    // The getting-up steps; a leaving player only loses the lying state.
    void get_up(const ObjectRef& player, bool leaving);
    // Shows the sleep screen to every lying player, as finished or as waiting.
    void update_screens(bool finished);
    bool night_skip_enabled() const;
    bool is_lying(std::string_view name) const { return player.count(name) != 0; }

    // The spawns file's text of `spawn`, and `spawn` read back from such a text; a line that
    // puts its spawn beyond the map is left out with a warning on `log` (when given).
    static std::string spawns_text(const ByName<Vec3>& spawns);
    static void read_spawns_text(std::string_view text, ByName<Vec3>& into,
                                 Logger* log = nullptr);

private:
    void default_read_spawns();
    void default_save_spawns();
    void default_set_spawns();
    void default_remove_spawns_at(Pos p);
    void default_on_rightclick(Pos p, const ObjectRef& player);
    void schedule_night_skip(bool show_screens);
    bool receive_fields(const std::string& name, const std::string& screen, const Fields& fields);
    void on_leave(const ObjectRef& player);
    bool convert_old_spawns();

    friend struct BedKinds;
    bool singleplayer_ = false;
    // Physics factors a player had when lying down, given back on getting up.
    ByName<PhysicsOverride> physics_before_;
    // Cells whose removal a bed's own removal or turn causes: their destruct does nothing more.
    std::set<Pos> removing_;
};

}  // namespace tessera::beds
