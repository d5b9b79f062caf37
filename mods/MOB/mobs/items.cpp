// The items players use with creatures: name tag, leather, lasso, net, shears, saddle, the tall
// fence and its top, and the reset stick with its texture screen.
#include <cctype>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/objects/object_table.h"
#include "engine/server/players.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/ui/screen.h"
#include "engine/ui/screens.h"
#include "mods/MOB/mobs/mob.h"
#include "mods/MOB/mobs/mobs.h"
#include "mods/MOB/mobs/senses.h"
#include "mods/default/default.h"
#include "mods/default/sounds.h"

namespace tessera::mobs {

namespace {

constexpr std::string_view TEXTURE_SCREEN = "mobs_texture";
constexpr std::string_view RESET_STICK = "mobs:mob_reset_stick";

// A left-click that neither digs nor punches.
std::optional<ItemStack> no_use(ItemStack, const ObjectRef&, const PointedThing&) {
    return std::nullopt;
}

struct ItemRow {
    const char* name;
    ItemType type;
    const char* description;
    const char* image;
    bool inert_use;  // its left-click does nothing
};

// name             type             description                          image                    inert
const ItemRow kItems[] = {
    {"mobs:nametag", ItemType::Craft, "Name Tag",                        "mobs_nametag.png",      true},
    {"mobs:leather", ItemType::Craft, "Leather",                         "mobs_leather.png",      false},
    {"mobs:lasso",   ItemType::Tool,  "Lasso (Tap on animal to catch)",  "mobs_magic_lasso.png",  true},
    {"mobs:net",     ItemType::Tool,  "Net (Tap on animal to catch)",    "mobs_net.png",          true},
    {"mobs:shears",  ItemType::Tool,  "Steel Shears (Tap to shear)",     "mobs_shears.png",       false},
    {"mobs:saddle",  ItemType::Craft, "Saddle",                          "mobs_saddle.png",       false},
};

struct FuelRow {
    const char* item;
    double seconds;
};

// item               burn time
const FuelRow kFuels[] = {
    {"mobs:nametag",    3},
    {"mobs:lasso",      7},
    {"mobs:net",        8},
    {"mobs:leather",    4},
    {"mobs:saddle",     7},
    {"mobs:fence_wood", 7},
    {"mobs:fence_top",  2},
};

Groups wooden_groups() {
    return {{"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 2}};
}

// A texture name as a file, never a modifier: letters, digits, "_" and "-", then ".png".
bool plain_texture_name(std::string_view name) {
    constexpr std::string_view ext = ".png";
    if (name.size() <= ext.size() || name.substr(name.size() - ext.size()) != ext) return false;
    for (char c : name.substr(0, name.size() - ext.size()))
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
    return true;
}

// The stick works on creatures only, for their owner or whoever may pass protection.
Mob* stick_target(Server& s, const ObjectRef& object, const std::string& user) {
    Mob* mob = dynamic_cast<Mob*>(object.entity());
    if (!mob) return nullptr;
    const std::string owner = mob->text("owner");
    if ((owner.empty() || owner != user) && !s.players().has_priv(user, "protection_bypass"))
        return nullptr;
    return mob;
}

}  // namespace

void Mobs::load_items() {
    Server& s = server();
    Registry& reg = s.registry();
    for (const ItemRow& row : kItems) {
        ItemDef d;
        d.name = row.name;
        d.description = texts_(row.description);
        d.inventory_image = row.image;
        d.groups["flammable"] = 2;
        if (row.inert_use) d.on_use = no_use;
        if (row.type == ItemType::Tool) reg.register_tool(std::move(d));
        else reg.register_craftitem(std::move(d));
    }
    reg.register_alias("mobs:magic_lasso", "mobs:lasso");

    ItemDef stick;
    stick.name = std::string(RESET_STICK);
    stick.description = texts_("Mob Reset Stick");
    stick.inventory_image = "default_stick.png^[colorize:#ff000050";
    stick.stack_max = 1;
    stick.groups["flammable"] = 2;
    stick.groups["not_in_creative_inventory"] = 1;
    stick.on_use = [this](ItemStack, const ObjectRef& user,
                          const PointedThing& pt) -> std::optional<ItemStack> {
        reset_stick_use(user, pt);
        return std::nullopt;
    };
    reg.register_tool(std::move(stick));

    if (auto* base = game().find<default_::Default>(); base && base->register_fence) {
        default_::FenceDef fence;
        fence.description = texts_("Mob Fence");
        fence.texture = "default_wood.png";
        fence.material = "default:fence_wood";
        fence.groups = wooden_groups();
        fence.sounds = default_::node_sound_wood_defaults();
        fence.collision_box.type = "fixed";
        fence.collision_box.fixed = {{-0.5, -0.5, -0.5, 0.5, 1.9, 0.5}};
        base->register_fence("mobs:fence_wood", fence);

        NodeDef top;
        top.name = "mobs:fence_top";
        top.description = texts_("Mob Fence Top");
        top.drawtype = "nodebox";
        top.tiles = {Tile{"default_wood.png"}};
        top.paramtype = "light";
        top.is_ground_content = false;
        top.groups = wooden_groups();
        top.sounds = default_::node_sound_wood_defaults();
        top.node_box.type = "fixed";
        top.node_box.fixed = {{-0.2, -0.5, -0.2, 0.2, 0, 0.2}};
        top.collision_box.type = "fixed";
        top.collision_box.fixed = {{-0.4, -1.5, -0.4, 0.4, 0, 0.4}};
        top.selection_box = top.collision_box;
        reg.register_node(std::move(top));
        s.crafting().register_shaped("mobs:fence_top 12", {{"group:wood", "group:wood", "group:wood"},
                                                           {"", "default:fence_wood", ""}});
    }

    Crafting& c = s.crafting();
    const bool farming = game().has_package("farming");
    if (farming && game().has_package("dye"))
        c.register_shapeless("mobs:nametag", {"default:paper", "dye:black", "farming:string"});
    if (farming) {
        c.register_shaped("mobs:lasso", {{"farming:string", "", "farming:string"},
                                         {"", "default:diamond", ""},
                                         {"farming:string", "", "farming:string"}});
        c.register_shaped("mobs:net", {{"group:stick", "", "group:stick"},
                                       {"group:stick", "", "group:stick"},
                                       {"farming:string", "group:stick", "farming:string"}});
    }
    c.register_shaped("mobs:shears", {{"", "default:steel_ingot", ""},
                                      {"", "group:stick", "default:steel_ingot"}});
    c.register_shaped("mobs:saddle", {{"mobs:leather", "mobs:leather", "mobs:leather"},
                                      {"mobs:leather", "default:steel_ingot", "mobs:leather"},
                                      {"mobs:leather", "default:steel_ingot", "mobs:leather"}});
    for (const FuelRow& f : kFuels)
        if (reg.is_known(f.item)) c.register_fuel(f.item, f.seconds);

    s.screens().register_on_player_receive_fields(
        [this](const std::string& player, const std::string& screen, const Fields& fields) {
            if (screen != TEXTURE_SCREEN) return false;
            on_texture_fields(player, fields);
            return true;
        });
}

void Mobs::reset_stick_use(const ObjectRef& user, const PointedThing& pt) {
    if (pt.type != PointedThing::Type::Object) return;
    Server& s = server();
    const std::string name = user.get_player_name();
    const ObjectRef object = s.objects().get(pt.object_id);
    Mob* old = stick_target(s, object, name);
    if (!old) return;
    if (Routines::is_sneaking(user)) {
        retexturing_[name] = object;
        ScreenBuilder b;
        b.add("size", {"8,4"});
        b.add("field", {"0.5,1", "7.5,0", "name", escape(texts_("Enter texture:")), ""});
        b.add("button_exit",
              {"2.5,3.5", "3,1", "mob_texture_change", escape(texts_("Change"))});
        s.screens().show(name, std::string(TEXTURE_SCREEN), b.take());
        return;
    }
    const std::optional<Vec3> pos = object.get_pos();
    if (!pos) return;
    Mob* fresh = dynamic_cast<Mob*>(s.objects().add_entity(*pos, old->kind().name).entity());
    if (!fresh) return;
    for (std::string_view key : {"protected", "owner", "nametag", "gotten", "tamed", "order"})
        if (const Value& v = old->get(key); !v.is_nil()) fresh->set(key, v);
    fresh->set_health(old->health());
    if (old->flag("child")) fresh->object().set_velocity({0, old->num("jump_height"), 0});
    update_tag(*fresh);
    old->remove_mob();
}

void Mobs::on_texture_fields(const std::string& player, const Fields& fields) {
    auto f = fields.find("name");
    if (f == fields.end() || f->second.empty()) return;
    auto it = retexturing_.find(player);
    if (it == retexturing_.end()) return;
    Server& s = server();
    const ObjectRef who = s.objects().find_player(player);
    if (who.get_wielded_item().name() != RESET_STICK) return;
    Mob* mob = stick_target(s, it->second, player);
    if (!mob) return;
    const std::string texture = cut_utf8(f->second, MAX_TAG_BYTES);
    if (!plain_texture_name(texture)) return;
    mob->set("base_texture", Value::list({texture}));
    mob->set("textures", Value::list({texture}));
    show_looks(*mob);
    retexturing_.erase(it);
}

}  // namespace tessera::mobs
