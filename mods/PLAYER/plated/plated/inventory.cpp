// The armour inventory: its guards, validation, persistence in the player record, putting pieces
// on and taking them off, and the armour page's content.
#include <algorithm>
#include <cstdio>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/serialize.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/objects/object_table.h"
#include "engine/server/players.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/ui/screen.h"
#include "engine/world/detached.h"
#include "engine/world/world.h"
#include "mods/PLAYER/plated/plated/plated.h"
#include "mods/default/default.h"

namespace tessera::plated {

// Creates the player's detached inventory and its callbacks. They hold the name, not an object
// reference, and look the player up when they run. The allow callbacks answer how many items may
// move, with 0 refusing; the on callbacks run once the change is made.
void Plated::make_inventory(const std::string& name) {
    DetachedCallbacks cb;
    cb.allow_put = [this, name](Inventory& inv, const std::string&, int index,
                                const ItemStack& stack, const ObjectRef& player) {
        if (player.get_player_name() != name) return 0;
        auto element = get_element(stack.name());
        if (!element) return 0;
        const std::vector<ItemStack> list = inv.get_list("armor");
        // Another slot with a piece for the same body place blocks the put. The target slot itself
        // is left out, so a piece lying there does not count against its replacement.
        for (size_t i = 0; i < list.size(); ++i)
            if (static_cast<int>(i) != index && !list[i].empty() &&
                get_element(list[i].name()) == element)
                return 0;
        // One piece goes in, however large the offered stack is.
        return 1;
    };
    cb.allow_take = [name](Inventory&, const std::string&, int, const ItemStack& stack,
                           const ObjectRef& player) {
        return player.get_player_name() == name ? static_cast<int>(stack.count()) : 0;
    };
    // No check of the body place is needed: a move within the inventory does not change which
    // pieces it holds.
    cb.allow_move = [name](Inventory&, const std::string&, int, const std::string&, int, int count,
                           const ObjectRef& player) {
        return player.get_player_name() == name ? count : 0;
    };
    // The order matters. Validation finds changes by comparing with the last saved record, so
    // saving first would hide them. The armour is then set from the list that validation has
    // cleaned.
    auto after = [this, name] {
        ObjectRef player = server().players().get(name);
        validate_armor_inventory(player);
        save_armor_inventory(player);
        set_player_armor(player);
    };
    cb.on_put = [after](Inventory&, const std::string&, int, const ItemStack&, const ObjectRef&) {
        after();
    };
    cb.on_take = cb.on_put;
    cb.on_move = [after](Inventory&, const std::string&, int, const std::string&, int, int,
                         const ObjectRef&) { after(); };
    DetachedInventory& inv = server().world().detached().create(inventory_name(name), cb, name);
    inv.inventory().set_size("armor", SLOTS);
}

// Compares the inventory with the saved record to find which pieces came and went. Swapping helmet
// A for helmet B runs Equip for B and Unequip for A. Moving a piece to another slot runs neither,
// because matching goes by item name. Saving is left to the caller.
void Plated::validate_armor_inventory(const ObjectRef& player) {
    auto valid = get_valid_player(player, "[validate_armor_inventory]");
    if (!valid) return;
    auto saved =
        deserialize_inventory_list(server().players().get_record(valid->first, RECORD_KEY));
    // item name -> its slot in the list last saved
    std::vector<std::pair<std::string, int>> noted;
    if (saved)
        for (size_t i = 0; i < saved->size(); ++i)
            if (!(*saved)[i].empty())
                noted.emplace_back((*saved)[i].name(), static_cast<int>(i) + 1);
    Inventory& inv = *valid->second;
    std::vector<std::string> covered;
    for (int i = 0; i < SLOTS; ++i) {
        ItemStack stack = inv.get_stack("armor", i);
        if (stack.empty()) continue;
        auto element = get_element(stack.name());
        // The first slot with a piece for a body place keeps it. A later one for the same place,
        // or an item that is no armour, is taken out.
        if (element && std::find(covered.begin(), covered.end(), *element) == covered.end()) {
            auto it = std::find_if(noted.begin(), noted.end(),
                                   [&](const auto& n) { return n.first == stack.name(); });
            // Each match uses up one noted entry, so what remains after the loop are the pieces no
            // longer worn.
            if (it != noted.end())
                noted.erase(it);
            else
                run_callbacks(PieceEvent::Equip, player, i + 1, stack);
            covered.push_back(*element);
        } else {
            inv.set_stack("armor", i, ItemStack());
            if (auto pos = player.get_pos()) server().routines().item_drop(stack, player, *pos);
        }
    }
    const Registry& reg = server().registry();
    // The record's names are all that is kept here, so the handlers get a stack built from the
    // name alone.
    for (const auto& [item, slot] : noted)
        run_callbacks(PieceEvent::Unequip, player, slot, ItemStack::from_string(item, reg));
}

// --- persistence -------------------------------------------------------------------------

std::string Plated::serialize_inventory_list(const std::vector<ItemStack>& list) {
    // Empty slots are written too, which keeps the pieces in their positions when the list is read
    // back.
    std::vector<Value> items;
    for (const ItemStack& stack : list) items.emplace_back(stack.to_string());
    return serialize(Value::list(std::move(items)));
}

// One entry that is not a string rejects the whole list. No value means unreadable, while an empty
// list is a valid result, and load_armor_inventory treats the two differently.
std::optional<std::vector<ItemStack>> Plated::deserialize_inventory_list(std::string_view text) {
    std::optional<Value> v = deserialize(text);
    if (!v || !v->is_table()) return std::nullopt;
    const size_t n = v->list_size();
    std::vector<ItemStack> out;
    for (size_t i = 1; i <= n; ++i) {
        const Value& s = v->get(Value(static_cast<double>(i)));
        if (!s.is_string()) return std::nullopt;
        out.push_back(ItemStack::from_string(s.as_string()));
    }
    return out;
}

// Answers false when there is no valid player. A record that is missing or does not read still
// counts as loaded and gives an empty armour list.
bool Plated::load_armor_inventory(const ObjectRef& player) {
    auto valid = get_valid_player(player, "[load_armor_inventory]");
    if (!valid) return false;
    const std::string& name = valid->first;
    Players& players = server().players();
    const std::string text = players.get_record(name, RECORD_KEY);
    std::vector<ItemStack> list;
    if (!text.empty()) {
        auto read = deserialize_inventory_list(text);
        if (read) {
            list = std::move(*read);
        } else {
            server().log().warning("[plated] the stored armour of " + name +
                                   " does not read; it is kept aside under " + UNREAD_KEY);
            // Kept aside once: a later save writes only the list itself.
            if (players.get_record(name, UNREAD_KEY).empty())
                players.set_record(name, UNREAD_KEY, text);
        }
    }
    // Fills a short or empty list with empty stacks up to the slot count.
    list.resize(SLOTS);
    // Must come before set_list: it edits the list in place, and the list is moved away right
    // after.
    const bool changed = worn_as_stored(player, name, list);
    valid->second->set_list("armor", std::move(list));
    // Stored at once as it is worn, so that the pieces set aside are not set aside again.
    if (changed) save_armor_inventory(player);
    return true;
}

// A stored list is worn only as the armour page would let it be: one piece per body place,
// one of each. The rest goes to the player's main list (or drops at the player), so that a
// hand-edited record loses nothing and multiplies nothing.
bool Plated::worn_as_stored(const ObjectRef& player, const std::string& name,
                            std::vector<ItemStack>& list) {
    const Registry& reg = server().registry();
    std::vector<std::string> covered;
    std::vector<ItemStack> set_aside;
    bool changed = false;
    for (size_t i = 0; i < list.size(); ++i) {
        ItemStack& stack = list[i];
        if (stack.empty()) continue;
        const std::string slot = "slot " + std::to_string(i + 1) + " (" + stack.to_string() + ")";
        // An item the registry does not know counts as no armour and is set aside like one.
        const auto element = reg.is_known(stack.name()) ? get_element(stack.name()) : std::nullopt;
        if (!element || std::find(covered.begin(), covered.end(), *element) != covered.end()) {
            server().log().warning("[plated] the stored armour of " + name + " holds in " + slot +
                                   (element ? " a second piece for the " + *element
                                            : " no armour piece") +
                                   "; it is not worn");
            set_aside.push_back(stack);
            stack = ItemStack();
            continue;
        }
        covered.push_back(*element);
        if (stack.count() == 1) continue;
        // More than a stack holds was never stored by the game: only a full stack is real.
        const uint32_t real = std::min(stack.count(), std::max(1u, stack.get_stack_max(reg)));
        server().log().warning("[plated] the stored armour of " + name + " holds " +
                               std::to_string(stack.count()) + " pieces in " + slot +
                               "; one is worn" +
                               (real > 1 ? ", the others go to the main inventory" : ""));
        ItemStack rest = stack;
        rest.set_count(real - 1);
        if (!rest.empty()) set_aside.push_back(rest);
        stack.set_count(1);
        // Needed besides set_aside, which stays empty when the surplus was not real although the
        // list did change.
        changed = true;
    }
    Inventory* main = player.get_inventory();
    const std::optional<Vec3> at = player.get_pos();
    for (const ItemStack& stack : set_aside) {
        // What does not fit into the main list is dropped at the player; without an inventory that
        // is the whole stack.
        const ItemStack left = main ? main->add_item("main", stack) : stack;
        if (!left.empty() && at) server().routines().item_drop(left, player, *at);
    }
    return changed || !set_aside.empty();
}

// The record written here is what validate_armor_inventory compares with next time, so saving
// before validation would swallow the equip and unequip events.
void Plated::save_armor_inventory(const ObjectRef& player) {
    auto valid = get_valid_player(player, "[save_armor_inventory]");
    if (!valid) return;
    server().players().set_record(valid->first, RECORD_KEY,
                                  serialize_inventory_list(valid->second->get_list("armor")));
}

// The index counts from 1; 0 would wrap to a huge slot number in the cast. The change is saved,
// but neither validation nor set_player_armor runs here.
void Plated::set_inventory_stack(const ObjectRef& player, int index, const ItemStack& stack) {
    auto valid = get_valid_player(player, "[set_inventory_stack]");
    if (!valid) return;
    valid->second->set_stack("armor", static_cast<size_t>(index - 1), stack);
    save_armor_inventory(player);
}

// --- equipment ---------------------------------------------------------------------------

ItemStack Plated::equip(const ObjectRef& player, ItemStack stack) {
    auto valid = get_valid_player(player, "[equip]");
    if (!valid) return stack;
    auto element = get_element(stack.name());
    if (!element) return stack;
    // Frees the body place first, so that two pieces never cover it. The old piece goes back to
    // the player through the delayed handover in unequip.
    if (get_weared_armor_elements(player).count(*element)) unequip(player, *element);
    valid->second->add_item("armor", stack.take_item(1));
    set_player_armor(player);
    save_armor_inventory(player);
    return stack;
}

// Takes the piece for one body place off and queues it for the player. Nothing happens when that
// place is bare.
void Plated::unequip(const ObjectRef& player, const std::string& element) {
    auto valid = get_valid_player(player, "[unequip]");
    if (!valid) return;
    auto worn = get_weared_armor_elements(player);
    auto it = worn.find(element);
    if (it == worn.end()) return;
    ItemStack stack = valid->second->remove_item("armor", ItemStack(it->second));
    set_player_armor(player);
    save_armor_inventory(player);
    const std::string name = valid->first;
    // Until the delayed call runs, the piece exists in this queue alone, which is why it is filed
    // by player name, where the leave can find it.
    handovers_[name].push_back(stack);
    server().env().after(0, [this, name] {
        auto h = handovers_.find(name);
        if (h == handovers_.end() || h->second.empty()) return;  // the leave handed it over
        // One call is scheduled per piece and takes one from the front, so two pieces taken off
        // together are handed over in order by two calls. The piece leaves the queue before
        // hand_over runs and so cannot be given twice.
        ItemStack piece = h->second.front();
        h->second.erase(h->second.begin());
        if (h->second.empty()) handovers_.erase(h);
        hand_over(name, piece);
    });
}

// Empties the slots without queueing or dropping anything; a caller that wants to keep the pieces
// must fetch them beforehand.
void Plated::remove_all(const ObjectRef& player) {
    auto valid = get_valid_player(player, "[remove_all]");
    if (!valid) return;
    valid->second->set_list("armor", std::vector<ItemStack>(SLOTS));
    set_player_armor(player);
    save_armor_inventory(player);
}

void Plated::drop_armor(Pos pos, const ItemStack& stack) {
    // Does nothing for an empty stack or where the world gives no node for the position.
    if (stack.empty() || !server().world().get_node_or_nil(pos)) return;
    ObjectRef item = server().objects().spawn_item(Vec3(pos), stack);
    RandomGenerator& rng = server().random();
    const int x = rng.next(-1, 1), z = rng.next(-1, 1);
    // Thrown upwards with a small random sideways push, so that several pieces dropped at one spot
    // scatter.
    item.set_velocity({static_cast<double>(x), 5, static_cast<double>(z)});
}

// --- the page ----------------------------------------------------------------------------

namespace {

// A number as the page shows it: fourteen significant digits in their shortest form, so that
// sums of factors such as 55.00000000000001 read 55 (the stored value stays exact).
std::string page_number(double v) {
    char buf[32];
    // The longest result has a sign, fourteen digits, a point and an exponent such as e-308: 21
    // characters, well within the buffer.
    std::snprintf(buf, sizeof buf, "%.14g", v);
    return buf;
}

}  // namespace

// Builds the part of the page that is the same for all players. Words such as armor_level are
// placeholders that get_armor_uidesc fills in later. The fire row depends on the configuration,
// which therefore has to be read before this.
void Plated::build_uidesc() {
    std::string t = "image[2.5,0.75;2,4;armor_preview]";
    for (int i = 0; i < 5; ++i) t += "image[" + std::to_string(i) + ",4.7;1,1;gui_hb_bg.png]";
    t += "bgcolor[#080808BB;true]" + default_::frame_slot_colours();
    t += default_::player_main_rows(0, 5.85, 0, 4.7);
    t += default_::frame_close_button(10);
    t += "background[0,0;1,1;" + std::string(default_::FORMBG_CREATIVE) + ";true]";
    t += "label[5,1;" + escape(get_translator("Level")) + ": armor_level]";
    t += "label[5,1.5;" + escape(get_translator("Heal")) + ": armor_attr_heal]";
    if (config.fire_protect)
        t += "label[5,2;" + escape(get_translator("Fire")) + ": armor_attr_fire]";
    uidesc = t;
}

// Copies the shared page, adds this player's armour list and puts the player's values in place of
// the placeholders. Until the state is initialised a short notice is returned instead.
std::string Plated::get_armor_uidesc(const std::string& name, bool listring) const {
    const ArmorState& s = def(name);
    if (s.init_time == 0)
        return "label[0,0;" + escape(get_translator("Armor not initialized!")) + "]";
    const std::string location = "detached:" + inventory_name(name);
    std::string out = uidesc + "list[" + location + ";armor;0,0.75;1,4;]";
    if (listring) out += "listring[current_player;main]listring[" + location + ";armor]";
    // The search goes on behind the inserted text, so a value that contains the word itself cannot
    // make the loop endless.
    auto replace = [&out](const std::string& word, const std::string& with) {
        for (size_t at = out.find(word); at != std::string::npos;
             at = out.find(word, at + with.size()))
            out.replace(at, word.size(), with);
    };
    replace("armor_preview", textures(name).preview);
    replace("armor_level", page_number(s.level));
    replace("armor_attr_heal", page_number(s.heal));
    replace("armor_attr_fire", page_number(s.fire));
    // A word that does not occur changes nothing: build_uidesc writes no water row, so this takes
    // effect just when the page text has the word from elsewhere.
    replace("armor_attr_water", page_number(s.water));
    for (const auto& [kind, base] : registered_groups)
        replace("armor_group_" + kind, page_number(s.group(kind)));
    return out;
}

}  // namespace tessera::plated
