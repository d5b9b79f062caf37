// The table `armor`: its state tables, registration, recomputation, the player model and the
// joining and leaving of players.
#include "mods/PLAYER/plated/plated/plated.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/media/sound.h"
#include "engine/objects/object_table.h"
#include "engine/objects/player.h"
#include "engine/server/callbacks.h"
#include "engine/server/players.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/ui/chat.h"
#include "engine/ui/screens.h"
#include "engine/world/detached.h"
#include "engine/world/world.h"
#include "mods/player_api/player_api.h"

namespace tessera::plated {
namespace {

// Handed out by reference to callers asking about an unknown player, so reading never adds an
// entry. Its init_time of 0 marks it as not initialised.
const ArmorState NO_STATE{};
const TextureRecord NO_TEXTURES{};

// The material of "plated:helmet_steel" is "steel": the text after the last "_" behind the ":".
std::string material_of(std::string_view item) {
    // The underscore is searched from the end, so "plated:chestplate_steel" gives "steel" even if
    // the piece's word held an underscore too. A name with no colon, with no underscore behind it,
    // or with nothing after the underscore gives "unknown".
    size_t colon = item.find(':');
    size_t under = item.rfind('_');
    if (colon == std::string_view::npos || under == std::string_view::npos || under < colon ||
        under + 1 == item.size())
        return "unknown";
    return std::string(item.substr(under + 1));
}

}  // namespace

Plated::Plated(Game& game) : Package(game) {}
Plated::~Plated() = default;

const ArmorState& Plated::def(std::string_view name) const {
    auto it = def_.find(name);
    return it == def_.end() ? NO_STATE : it->second;
}
// Unlike def, this tells a missing player apart by a null pointer and lets the caller change the
// entry. The pointer is good until on_leave erases the entry.
ArmorState* Plated::find_def(std::string_view name) {
    auto it = def_.find(name);
    return it == def_.end() ? nullptr : &it->second;
}
const TextureRecord& Plated::textures(std::string_view name) const {
    auto it = textures_.find(name);
    return it == textures_.end() ? NO_TEXTURES : it->second;
}
TextureRecord* Plated::find_textures(std::string_view name) {
    auto it = textures_.find(name);
    return it == textures_.end() ? nullptr : &it->second;
}

// Rounded down to whole seconds, so the result is 0 during the first second of a new world.
double Plated::game_seconds() const {
    return std::floor(server().env().game_time());
}

// The configuration comes first because register_pieces picks its materials from it. The two
// notices below join the general callback lists, so they run after a piece's own callback.
void Plated::load() {
    read_configuration();
    register_pieces();
    build_uidesc();
    register_on_damage([this](const ObjectRef& player, int, const ItemStack& stack) {
        const ItemDef* item = server().registry().find_item(stack.name());
        const std::string name = player.get_player_name();
        // The limit itself is still silent: a wear of 60100 returns here and 60101 warns. Above
        // the limit the message and sound repeat with each further damage event, as nothing
        // remembers that the player was told.
        if (name.empty() || !item || item->description.empty() || stack.wear() <= ALMOST_BROKEN)
            return;
        server().chat().send_player(
            name, get_translator("Your @1 is almost broken!", {item->description}));
        server().sounds().play({"default_tool_breaks", 2.0}, {.to_player = name});
    });
    register_on_destroy([this](const ObjectRef& player, int, const ItemStack& stack) {
        const ItemDef* item = server().registry().find_item(stack.name());
        const std::string name = player.get_player_name();
        if (name.empty() || !item || item->description.empty()) return;
        server().chat().send_player(name,
                                    get_translator("Your @1 got destroyed!", {item->description}));
        server().sounds().play({"default_tool_breaks", 2.0}, {.to_player = name});
    });
    register_model();
    install_handlers();
    install_wear_handlers();
}

// --- registration ------------------------------------------------------------------------

void Plated::register_armor(const std::string& name, ArmorItemDef def) {
    // The copy becomes the registered tool and gets the name and both use handlers, replacing any
    // the caller had set. The original def goes into pieces, where run_callbacks and
    // set_player_armor look up the armour additions by item name.
    ItemDef item = def.item;
    item.name = name;
    item.on_place = [this](ItemStack stack, const ObjectRef& user,
                           const PointedThing& pt) -> std::optional<ItemStack> {
        // The thing pointed at gets the first turn, so a right click it handles does not also put
        // the piece on. Only when it returns nothing does the click reach equip.
        if (user.is_valid())
            if (auto taken = server().routines().pass_rightclick(stack, user, pt)) return *taken;
        return equip(user, stack);
    };
    item.on_secondary_use = [this](ItemStack stack, const ObjectRef& user,
                                   const PointedThing&) -> std::optional<ItemStack> {
        return equip(user, stack);
    };
    size_t colon = name.find(':');
    size_t under = name.rfind('_');
    // Both the word and the material must be non-empty: "plated:_steel" warns because the
    // underscore directly follows the colon. This is only a warning and the piece is registered
    // all the same, but material_of may then find no material for the set bonus.
    if (colon == std::string::npos || under == std::string::npos || under <= colon + 1 ||
        under + 1 == name.size())
        server().log().print("warning:[plated] Registered armor " + name +
                             " does not have \"_material\" specified at the end of the item "
                             "registration name");
    pieces[name] = std::move(def);
    server().registry().register_tool(std::move(item));
}

void Plated::register_armor_group(const std::string& group, double base) {
    // The base is the rating of a player without armour. set_player_armor ignores piece values of
    // any kind that is not entered here.
    registered_groups[group] = base;
}

void Plated::register_on_update(UpdateCallback fn) {
    if (fn) on_update_.push_back(std::move(fn));
}
void Plated::register_on_equip(PieceCallback fn) {
    if (fn) callbacks_[PieceEvent::Equip].push_back(std::move(fn));
}
void Plated::register_on_unequip(PieceCallback fn) {
    if (fn) callbacks_[PieceEvent::Unequip].push_back(std::move(fn));
}
void Plated::register_on_damage(PieceCallback fn) {
    if (fn) callbacks_[PieceEvent::Damage].push_back(std::move(fn));
}
void Plated::register_on_destroy(PieceCallback fn) {
    if (fn) callbacks_[PieceEvent::Destroy].push_back(std::move(fn));
}

void Plated::run_callbacks(PieceEvent event, const ObjectRef& player, int index,
                           const ItemStack& stack) {
    // An empty stack skips only the piece's own callback; the registered list still runs for it.
    if (auto it = pieces.find(stack.name()); !stack.empty() && it != pieces.end()) {
        const ArmorItemDef& p = it->second;
        const PieceCallback& own = event == PieceEvent::Equip     ? p.on_equip
                                   : event == PieceEvent::Unequip ? p.on_unequip
                                   : event == PieceEvent::Damage  ? p.on_damage
                                                                  : p.on_destroy;
        if (own) own(player, index, stack);
    }
    // A copy: a callback may register another.
    std::vector<PieceCallback> list = callbacks_[event];
    for (const PieceCallback& fn : list) fn(player, index, stack);
}

void Plated::run_update_callbacks(const ObjectRef& player) {
    // Copied for the same reason as in run_callbacks: push_back during the loop could move the
    // vector's storage. A callback added meanwhile first runs at the next update.
    std::vector<UpdateCallback> list = on_update_;
    for (const UpdateCallback& fn : list) fn(player);
}

// --- looks -------------------------------------------------------------------------------

void Plated::update_player_visuals(const ObjectRef& player) {
    if (!player.is_valid()) return;
    // A player without a record gets the blank images of the shared default. The order skin,
    // armour, wielded item must match the three texture places set up in register_model.
    const TextureRecord& t = textures(player.get_player_name());
    if (auto* api = game().find<player_api::PlayerApi>())
        api->set_textures(player, std::vector<std::string>{t.skin, t.armor, t.wielditem});
    // Runs even without the player_api package, so listeners still hear of each recomputation.
    run_update_callbacks(player);
}

std::string Plated::get_player_skin(const std::string&) const {
    return default_skin + ".png";
}

void Plated::update_skin(const std::string& name) {
    // The work is deferred, so the lambda keeps the name and looks the player up again, since they
    // may have left by then. The skin is stored before set_player_armor because that call ends by
    // sending the stored textures to the model.
    server().env().after(0, [this, name] {
        ObjectRef player = server().players().get(name);
        if (!player.is_valid()) return;
        if (TextureRecord* t = find_textures(name)) t->skin = get_player_skin(name);
        set_player_armor(player);
    });
}

std::string Plated::get_preview(const std::string& name) const {
    std::string skin = get_player_skin(name);
    // Cutting four characters removes ".png", so "character.png" becomes "character_preview.png".
    // Only skins announced through add_preview have their own page image; the rest share the
    // common one.
    if (previews_.count(skin)) return skin.substr(0, skin.size() - 4) + "_preview.png";
    return "character_preview.png";
}

std::optional<std::string> Plated::get_element(std::string_view item_name) const {
    const Registry& reg = server().registry();
    // The order of elements decides for an item with several place groups: one with both
    // armor_head and armor_feet counts as head. A group of 0 or less does not count.
    for (const std::string& e : elements)
        if (reg.item_group(item_name, "armor_" + e) > 0) return e;
    return std::nullopt;
}

void Plated::register_model() {
    auto* api = game().find<player_api::PlayerApi>();
    if (!api) return;
    player_api::ModelDef model;
    model.animation_speed = 30;
    model.textures =
        std::vector<std::string>{"character.png", "plated_trans.png", "plated_trans.png"};
    model.animations = {{"stand", {0, 79}},   {"lay", {162, 166}},       {"walk", {168, 187}},
                        {"mine", {189, 198}}, {"walk_mine", {200, 219}}, {"sit", {81, 160}}};
    api->register_model(MODEL, std::move(model));
}

// --- recomputation -----------------------------------------------------------------------

std::map<std::string, std::string, std::less<>> Plated::get_weared_armor_elements(
    const ObjectRef& player) {
    std::map<std::string, std::string, std::less<>> worn;
    auto valid = get_valid_player(player, "[get_weared_armor]");
    if (!valid) return worn;
    // The map holds one item per body place, so if two stacks cover the same place the later slot
    // wins.
    for (const ItemStack& stack : valid->second->get_list("armor"))
        if (!stack.empty())
            if (auto e = get_element(stack.name())) worn[*e] = stack.name();
    return worn;
}

// One material covering every place of set_elements.
bool Plated::has_set_bonus(const ObjectRef& player) {
    std::map<std::string, size_t, std::less<>> per_material;
    // Counts per material and stops as soon as one count reaches the number of wanted places. With
    // four places, four steel pieces reach 4 and give the bonus, while three steel and one bronze
    // stop at 3 and 1. An empty set_elements never matches, because the first count is already 1.
    for (const auto& [element, item] : get_weared_armor_elements(player))
        for (const std::string& wanted : config.set_elements)
            if (wanted == element &&
                ++per_material[material_of(item)] == config.set_elements.size())
                return true;
    return false;
}

// Rebuilds the player's whole state from the worn list instead of adjusting the old one, so it can
// be called after any change and repeated calls do not add up. It must follow every change of the
// list, or ratings, physics and images stay at their former values.
void Plated::set_player_armor(const ObjectRef& player) {
    auto valid = get_valid_player(player, "[set_player_armor]");
    if (!valid) return;
    const std::string& name = valid->first;
    const InventoryList* list = valid->second->find_list("armor");
    if (!list) return;
    const Registry& reg = server().registry();
    std::map<std::string, double, std::less<>> levels;
    // Every registered kind starts at 0, so taking off the last piece brings its rating back to
    // the base instead of leaving the old one.
    for (const auto& [kind, base] : registered_groups) levels[kind] = 0;
    // The movement factors start at 1, the normal pace, and the piece values are added to them.
    // The other three are plain sums from 0.
    std::map<std::string, double, std::less<>> sums{{"jump", 1}, {"speed", 1}, {"gravity", 1},
                                                    {"heal", 0}, {"fire", 0},  {"water", 0}};
    std::string overlay = "plated_trans.png";
    std::string preview = get_preview(name);
    double state = 0, count = 0;
    for (const ItemStack& stack : list->stacks()) {
        // Empty slots have a count of 0 and are skipped here along with any stack of more than
        // one.
        if (stack.count() != 1) continue;
        const ItemDef* item = reg.find_item(stack.name());
        auto element = get_element(stack.name());
        if (!item || !element) continue;
        auto piece = pieces.find(stack.name());
        const ArmorItemDef* p = piece == pieces.end() ? nullptr : &piece->second;
        // A piece with armor_groups is rated by those alone. Otherwise the value of its body place
        // group counts as fleshy, so an item with armor_head = 7 and no armor_groups adds 7.
        if (p && p->armor_groups) {
            for (const auto& [kind, value] : *p->armor_groups)
                if (levels.count(kind)) levels[kind] += value;
        } else {
            levels["fleshy"] += item->group("armor_" + *element);
        }
        // Without an image of its own, "plated:helmet_steel" gives "plated_helmet_steel.png", and
        // the preview below becomes "plated_helmet_steel_preview.png". That cut of four characters
        // relies on a three-letter file ending.
        std::string texture = p && !p->texture.empty() ? p->texture : [&] {
            std::string t = stack.name();
            std::replace(t.begin(), t.end(), ':', '_');
            return t + ".png";
        }();
        std::string shown = p && !p->preview.empty()
                                ? p->preview
                                : texture.substr(0, texture.size() - 4) + "_preview.png";
        overlay += "^" + texture;
        preview += "^" + shown;
        // The total wear and the number of pieces are kept apart, so a reader of the state can
        // work out an average.
        state += stack.wear();
        count += 1;
        // Physics ratings are whole numbers of hundredths (-4 slows by 0.04).
        for (const std::string& f : physics) sums[f] += item->group("physics_" + f) / 100.0;
        for (const std::string& a : attributes) sums[a] += item->group("armor_" + a);
    }
    // Worked out once, before the loop, because the bonus applies to all kinds alike. It reads the
    // worn list again through get_weared_armor_elements.
    const bool bonus = has_set_bonus(player);
    ArmorGroups ratings;
    ArmorState& s = def_[name];
    s.groups.clear();
    for (auto& [kind, level] : levels) {
        // Only a positive level is multiplied, so a penalty is not made larger by the multipliers.
        if (level > 0) {
            level *= config.level_multiplier;
            if (bonus) level *= config.set_multiplier;
        }
        s.groups[kind] = level;
        const double base = registered_groups[kind];
        // A rating is the share of damage still taken, so armour lowers it. A fleshy level of 50
        // with a set multiplier of 1.1 becomes 55 and leaves 100 - 55 = 45. The min stops at 0:
        // the admin set's 400 gives 0, not -300. The stored group keeps the unclamped level.
        ratings[kind] = static_cast<int>(std::lround(base - std::min(level, base)));
    }
    // The new ratings are built from the armour kinds alone, so an immortal mark set elsewhere has
    // to be carried over by hand or it would be lost at the next change of armour.
    ArmorGroups before = player.get_armor_groups();
    if (auto it = before.find("immortal"); it != before.end() && it->second != 0)
        ratings["immortal"] = 1;
    player.set_armor_groups(ratings);
    s.heal = sums["heal"] * config.heal_multiplier;
    s.fire = sums["fire"];
    s.water = sums["water"];
    s.jump = sums["jump"];
    s.speed = sums["speed"];
    s.gravity = sums["gravity"];
    // With a non-zero "player_physics_locked" record the player's movement is left alone, though
    // the state above still holds the sums. A record that is empty or not a number reads as 0,
    // which means unlocked.
    if (Player* p = player.player();
        p &&
        std::atoll(server().players().get_record(name, "player_physics_locked").c_str()) == 0) {
        // Starts from the current override so that its other fields keep their values. A full
        // steel set gives a speed of 1 - 0.09 = 0.91 and a gravity of 1.09.
        PhysicsOverride o = p->get_physics_override();
        o.jump = s.jump;
        o.speed = s.speed;
        o.gravity = s.gravity;
        p->set_physics_override(o);
    }
    // Only the armour layer and the preview change here; skin and wielded item keep what
    // init_player_armor or update_skin stored.
    TextureRecord& t = textures_[name];
    t.armor = overlay;
    t.preview = preview;
    s.level = s.group("fleshy");
    s.state = state;
    s.count = count;
    // Comes last because it sends the textures stored above and runs the update callbacks, which
    // may read the finished state.
    update_player_visuals(player);
}

// --- players -----------------------------------------------------------------------------

std::optional<std::pair<std::string, Inventory*>> Plated::get_valid_player(const ObjectRef& player,
                                                                           std::string_view tag) {
    // The tag names the calling method in the log. Each failed check logs its own warning, so
    // callers only need to return.
    const std::string t(tag);
    if (!player.is_valid()) {
        server().log().warning("plated: Player reference is nil " + t);
        return std::nullopt;
    }
    const std::string name = player.get_player_name();
    if (name.empty()) {
        server().log().warning("plated: Player name is nil " + t);
        return std::nullopt;
    }
    DetachedInventory* inv = server().world().detached().find(inventory_name(name));
    if (!inv) {
        server().log().warning("plated: Detached armor inventory is nil " + t);
        return std::nullopt;
    }
    // The pointer leads into the detached inventory, which keeps ownership; use it at once and do
    // not store it.
    return std::make_pair(name, &inv->inventory());
}

// Sets up a joined player from the stored list. False means that the player has no name or
// position yet, and the callers then try again later through pending_.
bool Plated::init_player_armor(const ObjectRef& player) {
    const std::string name = player.get_player_name();
    if (name.empty() || !player.get_pos()) return false;
    // The inventory must exist before the stored list is loaded into it, and the list must be
    // loaded before the equip callbacks and the recomputation can see the pieces.
    make_inventory(name);
    load_armor_inventory(player);
    DetachedInventory* inv = server().world().detached().find(inventory_name(name));
    // A copy, so an equip callback may change the inventory without upsetting this loop. Slots are
    // passed counting from 1, hence the i + 1 below.
    const std::vector<ItemStack> list = inv->inventory().get_list("armor");
    for (size_t i = 0; i < list.size(); ++i)
        if (!list[i].empty())
            run_callbacks(PieceEvent::Equip, player, static_cast<int>(i) + 1, list[i]);
    ArmorState s;
    // 0 means "not initialised", so a state made in a new world's first second counts as 1.
    s.init_time = std::max(1.0, game_seconds());
    s.jump = s.speed = s.gravity = 1;
    for (const auto& [kind, base] : registered_groups) s.groups[kind] = 0;
    // Replaces the whole state, which is how init_time gets set: set_player_armor fills in the
    // other values but leaves that one alone.
    def_[name] = s;
    TextureRecord t;
    t.skin = get_player_skin(name);
    t.armor = t.wielditem = "plated_trans.png";
    t.preview = default_skin + "_preview.png";
    textures_[name] = t;
    // Needs the skin stored just above, since it sends all three textures to the model.
    set_player_armor(player);
    return true;
}

void Plated::install_handlers() {
    Server& s = server();
    s.callbacks().register_on_joinplayer([this](const ObjectRef& player, std::optional<int64_t>) {
        if (auto* api = game().find<player_api::PlayerApi>()) api->set_model(player, MODEL);
        const std::string name = player.get_player_name();
        // Set-up is deferred past the join callback, and the player is looked up by name again
        // because they may be gone by then. A failure is entered with 0 tries, and on_step takes
        // over from there.
        server().env().after(0, [this, name] {
            ObjectRef p = server().players().get(name);
            if (p.is_valid() && !init_player_armor(p)) pending_[name] = 0;
        });
    });
    s.callbacks().register_on_leaveplayer(
        [this](const ObjectRef& player, bool) { on_leave(player); });
    s.screens().register_on_player_receive_fields(
        [this](const std::string& name, const std::string&, const Fields& fields) {
            ObjectRef player = server().players().get(name);
            if (!get_valid_player(player, "[on_player_receive_fields]")) return false;
            for (const auto& [field, value] : fields)
                if (field.find("skins_set") != std::string::npos) update_skin(name);
            return false;
        });
    s.env().add_step_hook([this](double dtime) { on_step(dtime); });
}

void Plated::on_step(double dtime) {
    timer_ += dtime;
    // Everything below runs at this pace, the breath refill included: with a delay of 2, once more
    // than two seconds have built up.
    if (timer_ <= config.init_delay) return;
    timer_ = 0;
    // The names are copied because the loop erases entries from pending_, which would break an
    // iteration over the map itself.
    std::vector<std::string> names;
    for (const auto& [name, count] : pending_) names.push_back(name);
    for (const std::string& name : names) {
        ObjectRef player = server().players().get(name);
        const int old = pending_[name];
        const bool ok = player.is_valid() && init_player_armor(player);
        pending_[name] = old + 1;
        if (ok) {
            // Success is tested first, so a set-up that works on the last try is not logged as
            // failed.
            pending_.erase(name);
        } else if (old > config.init_times) {
            server().log().warning("plated: Failed to initialize player");
            pending_.erase(name);
        }
    }
    if (!config.water_protect) return;
    for (const ObjectRef& player : server().objects().players())
        if (const Player* p = player.player();
            p && def(p->name()).water > 0 && player.get_breath() < 10)
            player.set_breath(10);
}

void Plated::on_leave(const ObjectRef& player) {
    const std::string name = player.get_player_name();
    // Pieces taken off whose hand-over has not run yet go with the player now.
    if (auto it = handovers_.find(name); it != handovers_.end()) {
        std::vector<ItemStack> stacks = std::move(it->second);
        // The entry is removed before the stacks are handed over, so a deferred hand-over that
        // runs later finds nothing here to give out a second time.
        handovers_.erase(it);
        for (const ItemStack& stack : stacks) hand_over(name, stack);
    }
    // Without these the tables would keep a record for everyone who ever joined. A returning
    // player is set up afresh from the stored list.
    def_.erase(name);
    textures_.erase(name);
    pending_.erase(name);
}

void Plated::hand_over(const std::string& name, const ItemStack& stack) {
    ObjectRef player = server().players().get(name);
    Inventory* inv = player.get_inventory();
    if (!inv) return;
    // The stack goes into the main list if there is room for it, and otherwise lands as an item at
    // the player's position.
    if (inv->room_for_item("main", stack)) {
        inv->add_item("main", stack);
    } else if (auto pos = player.get_pos()) {
        server().objects().spawn_item(*pos, stack);
    }
}

}  // namespace tessera::plated
