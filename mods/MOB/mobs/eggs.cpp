// Spawn eggs, catching creatures into eggs, feeding and taming, protection, name tags and old
// kind names.
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/random.h"
#include "engine/core/serialize.h"
#include "engine/objects/object_table.h"
#include "engine/server/callbacks.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/ui/chat.h"
#include "engine/ui/screen.h"
#include "engine/ui/screens.h"
#include "engine/world/world.h"
#include "mods/MOB/mobs/mob.h"
#include "mods/MOB/mobs/mobs.h"
#include "mods/MOB/mobs/senses.h"
#include "mods/MOB/mobs/behaviour.h"

namespace tessera::mobs {

namespace {

// Registers two eggs for a creature kind, turns creatures back into eggs, and handles feeding,
// taming, protection, naming and renamed kinds. A captured egg carries the creature's own fields
// as text, and placing it passes that text to the new entity, so the creature returns with its
// state. Naming takes two steps: feed_tame opens the screen and notes the creature in naming_
// under the player's name, and the handler installed by load_eggs later looks it up and checks
// again. Items are used up by changing a copy of the wielded stack and setting it back.
constexpr std::string_view NAMETAG_SCREEN = "mobs_nametag";
constexpr std::string_view NAMETAG = "mobs:nametag";
constexpr uint16_t NET_WEAR = 4000;
constexpr uint16_t LASSO_WEAR = 650;

// The part of a kind name after its colon.
std::string short_name(const std::string& kind) {
    // A kind named "pack:cow" gives "cow"; a name without a colon comes back whole.
    const size_t colon = kind.find(':');
    return colon == std::string::npos ? kind : kind.substr(colon + 1);
}

// Into the main list when it fits, else onto the ground at the player.
void give_or_drop(Server& s, const ObjectRef& player, const ItemStack& stack) {
    // Room is tested for the whole stack first, so it is never split between inventory and ground.
    // A player without an inventory gets it on the ground too.
    Inventory* inv = player.get_inventory();
    if (inv && inv->room_for_item("main", stack)) {
        inv->add_item("main", stack);
        return;
    }
    s.objects().spawn_item(player.get_pos().value_or(Vec3{}), stack);
}

// The captured egg of the creature: the creature's own fields as its metadata text.
ItemStack captured_egg(const Mob& mob) {
    // The item name must match the "_set" egg that register_egg registers, whose on_place reads
    // this metadata back.
    ItemStack egg(mob.kind().name + "_set", 1);
    egg.meta().set_legacy(serialize(mob.own()));
    return egg;
}

// A placeholder left under an old kind name: it hands its state to the new kind and goes.
class AliasedMob : public ScriptedObject {
public:
    AliasedMob(Mobs& mobs, std::string new_name) : mobs_(mobs), new_name_(std::move(new_name)) {}
    void on_activate(const std::string& staticdata, double) override {
        Server& s = mobs_.server();
        const std::optional<Vec3> pos = object().get_pos();
        // The successor gets the stored state unchanged. The placeholder is removed in any case,
        // even when the new kind is not registered and nothing takes its place.
        if (pos && s.registry().find_entity(new_name_))
            s.objects().add_entity(*pos, new_name_, staticdata);
        object().remove();
    }

private:
    Mobs& mobs_;
    std::string new_name_;
};

}  // namespace

// The "_set" egg restores one captured creature and does not stack, as each holds its own data;
// the plain egg makes a fresh creature. With addegg 1 the background is masked to the shape of an
// egg, while any other value uses it as the whole image.
void Mobs::register_egg(const std::string& mob, const std::string& desc,
                        const std::string& background, int addegg, bool no_creative) {
    Registry& reg = server().registry();
    const std::string image =
        addegg == 1 ? "mobs_chicken_egg.png^(" + background + "^[mask:mobs_chicken_egg_overlay.png)"
                    : background;

    // Both eggs start alike: the pointed block's own right-click first (even sneaking), no egg
    // into a protected cell or of a kind no longer there.
    auto front = [this, mob](const ItemStack& stack, const ObjectRef& placer,
                             const PointedThing& pt)
        -> std::optional<std::optional<ItemStack>> {
        // The outer optional tells whether the placing is already settled: empty means carry on,
        // and a filled one holds exactly what on_place must return, which may itself be empty.
        if (pt.type != PointedThing::Type::Node) return std::optional<ItemStack>{};
        Server& s = server();
        const Node under = s.world().get_node(pt.under);
        // This comes before the protection test, so a block that answers clicks does so even where
        // the cell next to it is protected.
        if (const NodeDef* def = s.registry().find_node(under.name); def && def->on_rightclick)
            return def->on_rightclick(pt.under, under, placer, stack, pt);
        if (s.routines().is_protected(pt.above, placer.get_player_name()))
            return std::optional<ItemStack>{};
        if (!s.registry().find_entity(mob)) return std::optional<ItemStack>{};
        return std::nullopt;
    };

    ItemDef set;
    set.name = ":" + mob + "_set";
    set.description = texts_("@1 (Tamed)", {desc});
    set.inventory_image = image;
    set.groups["spawn_egg"] = 2;
    set.groups["not_in_creative_inventory"] = 1;
    set.stack_max = 1;
    set.on_place = [this, mob, front](ItemStack stack, const ObjectRef& placer,
                                      const PointedThing& pt) -> std::optional<ItemStack> {
        if (auto answered = front(stack, placer, pt)) return *answered;
        Server& s = server();
        // The creature appears one block above the cell in front of the pointed face. For the top
        // of a block at height 10, that cell is 11 and the creature is put at 12.
        const Vec3 at{double(pt.above.x), double(pt.above.y + 1), double(pt.above.z)};
        const std::string& data = stack.meta().legacy();
        Mob* made = dynamic_cast<Mob*>(s.objects().add_entity(at, mob, data).entity());
        // Returning here leaves the egg unspent when no creature came into being.
        if (!made) return std::nullopt;
        // Written after the entity was made from the stored fields, so the placer replaces any
        // recorded owner: whoever places the egg owns the creature. Monsters are left as their
        // data has them.
        if (!made->is("type", "monster")) {
            made->set("tamed", true);
            made->set("owner", placer.get_player_name());
        }
        // Taken in creative mode as well, unlike the plain egg, so that one captured egg gives
        // back one creature.
        stack.take_item(1);
        return stack;
    };
    reg.register_craftitem(std::move(set));

    ItemDef plain;
    plain.name = ":" + mob;
    plain.description = desc;
    plain.inventory_image = image;
    plain.groups["spawn_egg"] = 1;
    if (no_creative) plain.groups["not_in_creative_inventory"] = 1;
    plain.on_place = [this, mob, front](ItemStack stack, const ObjectRef& placer,
                                        const PointedThing& pt) -> std::optional<ItemStack> {
        if (auto answered = front(stack, placer, pt)) return *answered;
        Server& s = server();
        const std::string name = placer.get_player_name();
        // A limit of 0 or less means no cap. With a limit of 50, the egg is refused once 50
        // creatures are active, and it is kept.
        if (const int64_t limit = settings.mob_active_limit; limit > 0 && active_mobs >= limit) {
            s.chat().send_player(name, texts_("Active Mob Limit Reached!") + "  (" +
                                           std::to_string(active_mobs) + " / " +
                                           std::to_string(limit) + ")");
            return std::nullopt;
        }
        const Vec3 at{double(pt.above.x), double(pt.above.y + 1), double(pt.above.z)};
        Mob* made = dynamic_cast<Mob*>(s.objects().add_entity(at, mob).entity());
        if (!made) return std::nullopt;
        // Sneaking while placing leaves the creature without the tamed mark and owner that it
        // would otherwise get.
        if (!made->is("type", "monster") && !Routines::is_sneaking(placer)) {
            made->set("tamed", true);
            made->set("owner", name);
        }
        if (!is_creative(name)) stack.take_item(1);
        return stack;
    };
    reg.register_craftitem(std::move(plain));
}

// Takes the creature without testing owner, tool or chance, and a full inventory only means that
// the egg drops to the ground. The egg has to be built before remove_mob, since it is made from
// the live creature's fields.
void Mobs::force_capture(Mob& mob, const ObjectRef& clicker) {
    give_or_drop(server(), clicker, captured_egg(mob));
    mob_sound(mob, "default_place_node_hard");
    mob.remove_mob();
}

// Answers false when the attempt is refused or missed, true when it ends without a draw because
// there is no room or the chance is 0, and the handed over stack on success. The three chances are
// percentages for the empty hand, the net and the lasso; leaving one out means that this way of
// catching does not work.
CaptureAnswer Mobs::capture_mob(Mob& mob, const ObjectRef& clicker,
                                std::optional<double> chance_hand,
                                std::optional<double> chance_net,
                                std::optional<double> chance_lasso,
                                std::optional<bool> force_take,
                                std::optional<std::string> replacewith) {
    if (mob.flag("child") || !clicker.is_player() || !clicker.get_inventory()) return false;
    Server& s = server();
    const std::string name = clicker.get_player_name();
    const std::string mobname = replacewith.value_or(mob.kind().name);
    ItemStack tool = clicker.get_wielded_item();
    const std::string held = tool.name();
    if (!held.empty() && held != "mobs:net" && held != "mobs:lasso") return false;
    // Ownership is tested only when force_take is given as false; leaving it out skips the test
    // just as true does.
    if (force_take && !*force_take) {
        if (!mob.flag("tamed")) {
            s.chat().send_player(name, texts_("Not tamed!"));
            return false;
        }
        if (mob.text("owner") != name) {
            s.chat().send_player(name, texts_("@1 is owner!", {mob.text("owner")}));
            return false;
        }
    }
    // Tested before the tool is worn, so an attempt that stops here costs nothing.
    if (!clicker.get_inventory()->room_for_item("main", ItemStack(mobname, 1))) return true;
    std::optional<double> chance = chance_hand;
    if (held == "mobs:net" || held == "mobs:lasso") {
        const bool net = held == "mobs:net";
        chance = net ? chance_net : chance_lasso;
        // Worn before the draw, hit or miss.
        if (!is_creative(name)) {
            tool.add_wear(net ? NET_WEAR : LASSO_WEAR);
            clicker.set_wielded_item(tool);
        }
    }
    if (!chance) return false;
    if (*chance == 0) return true;
    // The draw runs from 1 to 100, so a chance of 5 wins on 1 to 5 and a chance of 100 wins every
    // time. A negative chance makes no draw and counts as a miss.
    if (*chance > 0 && s.random().next(1, 100) <= *chance) {
        // A replacement item carries none of the creature's fields; only the captured egg does.
        const ItemStack stack = replacewith ? ItemStack(mobname, 1) : captured_egg(mob);
        give_or_drop(s, clicker, stack);
        mob_sound(mob, "default_place_node_hard");
        mob.remove_mob();
        return stack;
    }
    s.chat().send_player(name, texts_("Missed!"));
    mob_sound(mob, "mobs_swing");
    return false;
}

// True means that the click was spent on the protector, also when the creature is untamed or
// already protected. Those two cases return before the item is taken, so they cost nothing.
bool Mobs::protect(Mob& mob, const ObjectRef& clicker) {
    if (clicker.get_wielded_item().name() != "mobs:protector") return false;
    Server& s = server();
    const std::string name = clicker.get_player_name();
    if (!mob.flag("tamed")) {
        s.chat().send_player(name, texts_("Not tamed!"));
        return true;
    }
    if (mob.flag("protected")) {
        s.chat().send_player(name, texts_("Already protected!"));
        return true;
    }
    if (!is_creative(name)) {
        ItemStack held = clicker.get_wielded_item();
        held.take_item(1);
        clicker.set_wielded_item(held);
    }
    mob.set("protected", true);
    if (const std::optional<Vec3> pos = mob.object().get_pos()) {
        // Without a usable collision box entry the lift is -0.25 + 0.5, which puts the particles
        // 0.25 above the creature's position; an entry of -1 would put them 0.5 below it.
        const double lift = mob.get("collisionbox").get(Value(2)).as_number(-0.25) + 0.5;
        effect(s, *pos + Vec3{0, lift, 0}, 25, "mobs_protect_particle.png", 0.5, 4, 2, 15);
    }
    mob_sound(mob, "mobs_spell");
    return true;
}

// True when an item was fed. Feeding heals by 4, and what follows depends on age: a child's
// hornytimer moves on by 20, while an adult's feedings are counted towards breeding and taming.
bool Mobs::feed_tame(Mob& mob, const ObjectRef& clicker, int feed_count, bool breed, bool tame) {
    Server& s = server();
    const std::string name = clicker.get_player_name();
    // A name tag is looked at only when the click is no feeding, and it opens the screen for the
    // owner alone. The answer is false even then, as nothing was fed.
    if (mob.get("follow").is_nil() || !follow_holding(mob, clicker)) {
        const ItemStack held = clicker.get_wielded_item();
        if (held.name() == NAMETAG && mob.text("owner") == name) show_nametag_screen(name, mob);
        return false;
    }
    if (!is_creative(name)) {
        ItemStack held = clicker.get_wielded_item();
        held.take_item(1);
        clicker.set_wielded_item(held);
    }
    const double hp_max = mob.num("hp_max");
    double health = mob.health() + 4;
    if (health >= hp_max) {
        health = hp_max;
        // Sending the message sets htimer to 5, and it is not sent again until htimer is below 1,
        // so quick repeated feeding does not fill the chat.
        if (mob.num("htimer") < 1) {
            s.chat().send_player(name, texts_("@1 at full health (@2)",
                                              {short_name(mob.kind().name), number_text(health)}));
            mob.set("htimer", 5);
        }
    }
    mob.set_health(health);
    update_tag(mob);
    if (mob.flag("child")) {
        mob.set("hornytimer", mob.num("hornytimer") + 20);
        return true;
    }
    mob.set("food", mob.num("food") + 1);
    // With a feed_count of 8, the eighth feeding gets here, starts the count again from 0 and
    // applies breeding and taming together.
    if (mob.num("food") >= feed_count) {
        mob.set("food", 0);
        // An adult whose hornytimer is not 0 is left alone, so feeding does not mark it again in
        // the middle of a cycle.
        if (breed && mob.num("hornytimer") == 0) mob.set("horny", true);
        if (tame) {
            if (!mob.flag("tamed"))
                s.chat().send_player(name,
                                     texts_("@1 has been tamed!", {short_name(mob.kind().name)}));
            mob.set("tamed", true);
            // An owner already recorded stays, whoever does the feeding.
            if (mob.text("owner").empty()) mob.set("owner", name);
        }
        mob_sound(mob, mob.get("sounds").get("random").as_string_or(""));
    }
    return true;
}

// Keeps an object reference instead of a pointer to the creature, because the creature may be gone
// by the time the player answers. Opening the screen for another creature replaces the player's
// earlier entry.
void Mobs::show_nametag_screen(const std::string& player, Mob& mob) {
    naming_[player] = mob.object();
    ScreenBuilder b;
    b.add("size", {"8,4"});
    b.add("field", {"0.5,1", "7.5,0", "name", escape(texts_("Enter name:")),
                    escape(mob.text("nametag"))});
    b.add("button_exit", {"2.5,3.5", "3,1", "mob_rename", escape(texts_("Rename"))});
    server().screens().show(player, std::string(NAMETAG_SCREEN), b.take());
}

// A missing or empty name changes nothing, and no tag is used up. The entry in naming_ is erased
// after a successful renaming, while a refused one leaves it in place.
void Mobs::on_nametag_fields(const std::string& player, const Fields& fields) {
    auto f = fields.find("name");
    if (f == fields.end() || f->second.empty()) return;
    auto it = naming_.find(player);
    if (it == naming_.end()) return;
    Server& s = server();
    const ObjectRef who = s.objects().find_player(player);
    ItemStack held = who.get_wielded_item();
    // The tag comes from the hand as it is now, and only for the creature's owner still.
    Mob* mob = dynamic_cast<Mob*>(it->second.entity());
    if (held.name() != NAMETAG || !mob || mob->text("owner") != player) return;
    // The screen's field sets no length limit, so the text is cut here before it is stored.
    mob->set("nametag", cut_utf8(f->second, MAX_TAG_BYTES));
    update_tag(*mob);
    if (!is_creative(player)) {
        held.take_item(1);
        who.set_wielded_item(held);
    }
    naming_.erase(it);
}

// A kind still registered under the old name is left untouched. Otherwise the name gets an alias
// and a placeholder entity, which swaps itself for the new kind when it is activated.
void Mobs::alias_mob(const std::string& old_name, const std::string& new_name) {
    Registry& reg = server().registry();
    if (reg.find_entity(old_name)) return;
    reg.register_alias(old_name, new_name);
    EntityDef e;
    e.name = ":" + old_name;
    e.initial_properties.physical = false;
    e.make = [this, new_name] { return std::make_shared<AliasedMob>(*this, new_name); };
    reg.register_entity(std::move(e));
}

void Mobs::load_eggs() {
    Server& s = server();
    s.screens().register_on_player_receive_fields(
        [this](const std::string& player, const std::string& screen, const Fields& fields) {
            // False for other screens leaves their answers to other handlers; its own screen
            // counts as handled even when the renaming was refused.
            if (screen != NAMETAG_SCREEN) return false;
            on_nametag_fields(player, fields);
            return true;
        });
    s.callbacks().register_on_leaveplayer([this](const ObjectRef& player, bool) {
        // Both tables are keyed by player name, so the entries must go when the player leaves, or
        // they would still be there when the same name joins again.
        naming_.erase(player.get_player_name());
        retexturing_.erase(player.get_player_name());
    });
}

}  // namespace tessera::mobs
