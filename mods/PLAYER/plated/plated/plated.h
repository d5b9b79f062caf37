#pragma once
// The `plated` package (table `armor`): armour pieces worn one per body place. Worn pieces lower
// the share of damage taken per damage kind, change the movement physics, may cancel a loss of
// health and wear out. The armour list lives in a loose inventory "NAME_armor" and, between
// connections, in the player record under "plated_inventory".
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/core/log.h"
#include "engine/core/string_hash.h"
#include "engine/core/translate.h"
#include "engine/host/package.h"
#include "engine/objects/object_ref.h"

namespace tessera {
class Inventory;
struct HpChangeReason;
}  // namespace tessera

namespace tessera::plated {

// One player's armour state (`armor.def[name]`), in memory only.
struct ArmorState {
    double init_time = 0;  // 0: not initialised
    std::map<std::string, double, std::less<>> groups;
    double level = 0, state = 0, count = 0;
    double heal = 0, fire = 0, water = 0;
    double jump = 0, speed = 0, gravity = 0;
    // 0 for a kind without an entry.
    double group(std::string_view kind) const {
        auto it = groups.find(kind);
        return it == groups.end() ? 0 : it->second;
    }
};

// The images of a player's model layers and page preview (`armor.textures[name]`).
struct TextureRecord {
    std::string skin = "blank.png";
    std::string armor = "blank.png";
    std::string wielditem = "blank.png";
    std::string preview = "blank.png";
};

// A fire row: standing in `node` needs a fire attribute of `protection`.
struct FireNode {
    std::string node;
    double protection = 0;
    int damage_per_second = 0;
};

struct Config {
    double init_delay = 2;
    double init_times = 10;
    double bones_delay = 1;  // read for older files; the death hand-over no longer waits
    bool drop = true;
    bool destroy = false;
    double level_multiplier = 1;
    double heal_multiplier = 1;
    std::map<std::string, bool, std::less<>> material_switch = {
        {"wood", true},    {"bone", true}, {"steel", true},   {"bronze", true},
        {"diamond", true}, {"gold", true}, {"mithril", true}, {"crystal", true},
    };
    std::string set_elements_text = "head torso legs feet shield";
    std::vector<std::string> set_elements;  // set_elements_text split at blanks
    double set_multiplier = 1.1;
    bool water_protect = true;
    bool fire_protect = false;
    bool fire_protect_torch = false;
    bool punch_damage = true;
};

// (player, slot index from 1, stack)
using PieceCallback = std::function<void(const ObjectRef& player, int index, const ItemStack&)>;
using UpdateCallback = std::function<void(const ObjectRef& player)>;
// A result of false spares the piece from wear for that hit.
using PunchedCallback =
    std::function<bool(const ObjectRef& player, const ObjectRef& hitter,
                       std::optional<double> time_from_last_punch, const ToolCapabilities* caps)>;

enum class PieceEvent { Equip, Unequip, Damage, Destroy };

// The armour additions of an item definition (`armor_item_def`); the rest is the tool's own.
struct ArmorItemDef {
    ItemDef item;
    std::optional<Groups> armor_groups;   // absent: the body-place rating counts as fleshy
    std::optional<Groups> damage_groups;  // absent: cracky/snappy/choppy/crumbly 3, level 1
    std::string texture;                  // "": the item name with ":" as "_", then ".png"
    std::string preview;                  // "": the texture's stem, then "_preview.png"
    bool reciprocate_damage = false;
    PunchedCallback on_punched;
    PieceCallback on_equip, on_unequip, on_damage, on_destroy;
};

// Who hit: an object (possibly the null handle), or fire.
struct Hitter {
    ObjectRef object;
    bool fire = false;
};

class Plated : public Package {
public:
    static constexpr const char* RECORD_KEY = "plated_inventory";
    static constexpr const char* UNREAD_KEY = "plated_inventory_unread";
    static constexpr const char* MODEL = "plated_character.b3d";
    static constexpr int SLOTS = 6;
    static constexpr uint32_t ALMOST_BROKEN = 60100;

    explicit Plated(Game& game);
    ~Plated() override;
    void load() override;

    const std::array<std::string, 4> elements{"head", "torso", "legs", "feet"};
    const std::array<std::string, 3> physics{"jump", "speed", "gravity"};
    const std::array<std::string, 3> attributes{"heal", "fire", "water"};
    std::string default_skin = "character";
    std::map<std::string, std::string, std::less<>> materials;
    std::vector<FireNode> fire_nodes;
    std::map<std::string, double, std::less<>> registered_groups{{"fleshy", 100}};
    Config config;
    std::string uidesc;  // the armour page's template
    Translator get_translator{"plated"};
    // Every registered piece's armour additions, by item name.
    std::map<std::string, ArmorItemDef, std::less<>> pieces;

    // --- the state tables ----------------------------------------------------------------
    // The player's state, or the shared all-zero record (never created by reading).
    const ArmorState& def(std::string_view name) const;
    ArmorState* find_def(std::string_view name);
    const TextureRecord& textures(std::string_view name) const;
    TextureRecord* find_textures(std::string_view name);

    // --- registration --------------------------------------------------------------------
    void register_armor(const std::string& name, ArmorItemDef def);
    void register_armor_group(const std::string& group, double base = 100);
    void register_on_update(UpdateCallback fn);
    void register_on_equip(PieceCallback fn);
    void register_on_unequip(PieceCallback fn);
    void register_on_damage(PieceCallback fn);
    void register_on_destroy(PieceCallback fn);
    // The stack's own callback of that event first, then the registered list.
    void run_callbacks(PieceEvent event, const ObjectRef& player, int index,
                       const ItemStack& stack);
    void run_update_callbacks(const ObjectRef& player);

    // --- state and equipment -------------------------------------------------------------
    void update_player_visuals(const ObjectRef& player);
    void set_player_armor(const ObjectRef& player);
    // Wear for one hit: `time` and `caps` may be absent.
    void punch(const ObjectRef& player, const Hitter& hitter = {},
               std::optional<double> time = std::nullopt, const ToolCapabilities* caps = nullptr);
    // `index` from 1.
    void damage(const ObjectRef& player, int index, ItemStack stack, int use);
    std::map<std::string, std::string, std::less<>> get_weared_armor_elements(
        const ObjectRef& player);
    ItemStack equip(const ObjectRef& player, ItemStack stack);
    void unequip(const ObjectRef& player, const std::string& element);
    void remove_all(const ObjectRef& player);
    std::string get_player_skin(const std::string& name) const;
    void update_skin(const std::string& name);
    void add_preview(const std::string& image) { previews_[image] = true; }
    std::string get_preview(const std::string& name) const;
    std::string get_armor_uidesc(const std::string& name, bool listring) const;
    // The first body place the item covers; nothing when none.
    std::optional<std::string> get_element(std::string_view item_name) const;
    static std::string serialize_inventory_list(const std::vector<ItemStack>& list);
    // Nothing when the text does not read as a list of stack strings.
    static std::optional<std::vector<ItemStack>> deserialize_inventory_list(std::string_view text);
    // The assignments of an "armor.conf" text, read as data, into these; every problem is
    // logged naming `path` and the line. Time linear in the text, whatever it holds.
    static void read_conf_text(std::string_view text, const std::string& path, Logger& log,
                               Config& config,
                               std::map<std::string, std::string, std::less<>>& materials,
                               std::vector<FireNode>& fire_nodes);
    bool load_armor_inventory(const ObjectRef& player);
    void save_armor_inventory(const ObjectRef& player);
    void update_inventory(const ObjectRef&) {}
    void set_inventory_stack(const ObjectRef& player, int index, const ItemStack& stack);
    // The player's name and armour inventory, or nothing with the warning of `tag`.
    std::optional<std::pair<std::string, Inventory*>> get_valid_player(const ObjectRef& player,
                                                                       std::string_view tag);
    void validate_armor_inventory(const ObjectRef& player);
    bool init_player_armor(const ObjectRef& player);
    // Spawns the stack as a dropped item with a small throw when the cell is loaded.
    void drop_armor(Pos pos, const ItemStack& stack);

    // The inventory's name: the player's name and "_armor".
    static std::string inventory_name(std::string_view player) {
        return std::string(player) + "_armor";
    }
    // Pending retries, by player name.
    const std::map<std::string, int, std::less<>>& pending_players() const { return pending_; }
    // Game time (whole seconds) of the last punch the armour saw, by player name.
    std::map<std::string, double, std::less<>> last_punch_time;

private:
    void read_configuration();
    void read_conf_file(const std::string& path);
    // Leaves in `list` what may be worn of it and hands the rest to the player; true when it
    // changed anything.
    bool worn_as_stored(const ObjectRef& player, const std::string& name,
                        std::vector<ItemStack>& list);
    void read_settings();
    void apply_material_switches();
    void register_pieces();
    void build_uidesc();
    void register_model();
    void install_handlers();
    void install_wear_handlers();
    void on_step(double dtime);
    void on_leave(const ObjectRef& player);
    void on_die(const ObjectRef& player);
    void hand_over(const std::string& name, const ItemStack& stack);
    void give_to_bones_or_ground(Pos death, const std::string& owner,
                                 const std::vector<ItemStack>& stacks);
    int heal_modifier(const ObjectRef& player, int change, const HpChangeReason& reason);
    int fire_modifier(const ObjectRef& player, int change, const HpChangeReason& reason);
    // The tool test of one piece; `uses` is set by the group that passed.
    bool takes_tool_wear(const ArmorItemDef* piece, double since_last, const ToolCapabilities& caps,
                         int& uses) const;
    bool has_set_bonus(const ObjectRef& player);
    double game_seconds() const;
    void make_inventory(const std::string& name);

    // Hashed: the armour bar and the water protection read every player's ten times a second.
    std::unordered_map<std::string, ArmorState, StringHash, std::equal_to<>> def_;
    std::map<std::string, TextureRecord, std::less<>> textures_;
    std::map<std::string, bool, std::less<>> previews_;
    std::map<PieceEvent, std::vector<PieceCallback>> callbacks_;
    std::vector<UpdateCallback> on_update_;
    std::map<std::string, int, std::less<>> pending_;
    // Pieces taken off and not yet handed to the main list, by player name.
    std::map<std::string, std::vector<ItemStack>, std::less<>> handovers_;
    double timer_ = 0;
};

}  // namespace tessera::plated
