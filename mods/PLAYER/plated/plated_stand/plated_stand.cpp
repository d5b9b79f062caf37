#include "mods/PLAYER/plated/plated_stand/plated_stand.h"

#include <numbers>

#include "engine/content/craft.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/objects/object_table.h"
#include "engine/objects/scripted_object.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/PLAYER/plated/plated/plated.h"
#include "mods/default/default.h"
#include "mods/default/sounds.h"

namespace tessera::plated_stand {
namespace {

const char* const PLACES[4] = {"head", "torso", "legs", "feet"};

bool is_stand_kind(std::string_view name) {
    return name.find("plated_stand:") != std::string_view::npos;
}

class StandDisplay : public ScriptedObject {
public:
    explicit StandDisplay(PlatedStand& stand) : stand_(stand) {}
    void on_activate(const std::string&, double) override {
        auto p = object().get_pos();
        if (!p) return;
        pos_ = p->round();
        stand_.refresh(pos_);
    }
    std::string get_staticdata(StaticReason) override { return ""; }
    BlastAnswer on_blast(int) override {
        if (stand_.server().world().get_node(pos_).name == PlatedStand::STAND) {
            stand_.drop_pieces(pos_);
            object().remove();
        }
        return {false, false, {}};
    }

private:
    PlatedStand& stand_;
    Pos pos_;
};

}  // namespace

std::string PlatedStand::stand_screen() {
    std::string s = "size[10,9.1]";
    for (int i = 0; i < 5; ++i) s += "image[" + std::to_string(i) + ",4.7;1,1;gui_hb_bg.png]";
    s += "bgcolor[#080808BB;true]" + default_::frame_slot_colours();
    s += "list[context;armor_head;3,0.5;1,1;]list[context;armor_torso;3,1.5;1,1;]"
         "list[context;armor_legs;3,2.5;1,1;]list[context;armor_feet;3,3.5;1,1;]";
    s += "background[0,0;1,1;" + std::string(default_::FORMBG_STAND) + ";true]";
    s += "image[3,0.5;1,1;plated_stand_head.png]image[3,1.5;1,1;plated_stand_torso.png]"
         "image[3,2.5;1,1;plated_stand_legs.png]image[3,3.5;1,1;plated_stand_feet.png]";
    s += default_::player_main_rows(0, 5.85, 0, 4.7);
    s += default_::frame_close_button(10);
    return s;
}

void PlatedStand::drop_pieces(Pos pos) {
    auto& armor = game().get<plated::Plated>();
    NodeMeta& meta = server().world().get_meta(pos);
    for (const char* place : PLACES) {
        const std::string list = std::string("armor_") + place;
        ItemStack stack = meta.inventory().get_stack(list, 0);
        if (stack.empty()) continue;
        armor.drop_armor(pos, stack);
        meta.inventory().set_stack(list, 0, ItemStack());
    }
}

void PlatedStand::refresh(Pos pos) {
    Server& s = server();
    World& world = s.world();
    ObjectRef display;
    for (const ObjectRef& obj : s.objects().objects_inside_radius(Vec3(pos), 0.5)) {
        if (obj.get_entity_name() != ENTITY) continue;
        if (display.is_valid())
            obj.remove();
        else
            display = obj;
    }
    const Node node = world.get_node(pos);
    if (display.is_valid() && !is_stand_kind(node.name)) {
        display.remove();
        return;
    }
    if (!display.is_valid()) {
        if (!is_stand_kind(node.name)) return;
        display = s.objects().add_entity(Vec3(pos), ENTITY);
        if (!display.is_valid()) return;
    }
    const Registry& reg = s.registry();
    auto& armor = game().get<plated::Plated>();
    std::vector<std::string> images;
    if (const NodeMeta* meta = world.find_meta(pos)) {
        for (const char* place : PLACES) {
            ItemStack stack = meta->inventory().get_stack(std::string("armor_") + place, 0);
            if (stack.count() != 1 ||
                reg.item_group(stack.name(), std::string("armor_") + place) <= 0)
                continue;
            auto piece = armor.pieces.find(stack.name());
            std::string image = piece != armor.pieces.end() ? piece->second.texture : "";
            if (image.empty()) {
                image = stack.name();
                std::replace(image.begin(), image.end(), ':', '_');
                image += ".png";
            }
            images.push_back(image);
        }
    }
    std::string texture;
    for (const std::string& image : images) texture += (texture.empty() ? "" : "^") + image;
    if (texture.empty()) texture = "plated_trans.png";
    constexpr double pi = std::numbers::pi;
    const double yaws[4] = {0, 3 * pi / 2, pi, pi / 2};
    display.set_yaw(yaws[node.param2 % 4]);
    if (auto props = display.get_properties()) {
        props->textures = {texture};
        display.set_properties(*props);
    }
}

void PlatedStand::register_stand() {
    Server& s = server();
    NodeDef def;
    def.name = STAND;
    def.description = get_translator("Armor stand");
    def.drawtype = "mesh";
    def.mesh = "plated_stand.obj";
    def.tiles = {"plated_stand.png"};
    def.use_texture_alpha = "clip";
    def.paramtype = "light";
    def.paramtype2 = "facedir";
    def.walkable = false;
    def.selection_box.type = "fixed";
    def.selection_box.fixed = {{-0.25, -0.4375, -0.25, 0.25, 1.4, 0.25},
                               {-0.5, -0.5, -0.5, 0.5, -0.4375, 0.5}};
    def.groups = {{"choppy", 2}, {"oddly_breakable_by_hand", 2}};
    def.sounds = default_::node_sound_wood_defaults();
    def.on_construct = [this](Pos pos) {
        NodeMeta& meta = server().world().get_meta(pos);
        meta.set_string("uidesc", stand_screen());
        meta.set_string("infotext", get_translator("Armor Stand"));
        for (const char* place : PLACES)
            meta.inventory().set_size(std::string("armor_") + place, 1);
    };
    def.can_dig = [this](Pos pos, const ObjectRef&) {
        const NodeMeta* meta = server().world().find_meta(pos);
        if (!meta) return true;
        for (const char* place : PLACES)
            if (!meta->inventory().is_empty(std::string("armor_") + place)) return false;
        return true;
    };
    def.after_place_node = [this](Pos pos, const ObjectRef& placer, ItemStack&,
                                  const PointedThing&) {
        server().objects().add_entity(Vec3(pos), ENTITY);
        World& world = server().world();
        if (world.get_node(pos.above()).name == "air" &&
            !server().routines().is_protected(pos, placer.get_player_name()))
            world.set_node(pos.above(), Node{TOP});
        return false;
    };
    // Only the players the protection query lets in may put or take.
    def.allow_metadata_inventory_put = [this](Pos pos, const std::string& list, int,
                                              const ItemStack& stack, const ObjectRef& player) {
        if (server().routines().is_protected(pos, player.get_player_name())) return 0;
        return server().registry().item_group(stack.name(), list) > 0 ? 1 : 0;
    };
    def.allow_metadata_inventory_take = [this](Pos pos, const std::string&, int,
                                               const ItemStack& stack, const ObjectRef& player) {
        if (server().routines().is_protected(pos, player.get_player_name())) return 0;
        return static_cast<int>(stack.count());
    };
    def.allow_metadata_inventory_move = [](Pos, const std::string&, int, const std::string&, int,
                                           int, const ObjectRef&) { return 0; };
    def.on_metadata_inventory_put = [this](Pos pos, const std::string&, int, const ItemStack&,
                                           const ObjectRef&) { refresh(pos); };
    def.on_metadata_inventory_take = def.on_metadata_inventory_put;
    def.after_destruct = [this](Pos pos, const Node&) {
        refresh(pos);
        World& world = server().world();
        if (world.get_node(pos.above()).name == TOP) world.remove_node(pos.above());
    };
    def.on_blast = [this](Pos pos, double) {
        drop_pieces(pos);
        game().get<plated::Plated>().drop_armor(pos, ItemStack(STAND));
        server().world().remove_node(pos);
        return std::vector<ItemStack>{};
    };
    s.registry().register_node(std::move(def));
}

void PlatedStand::register_top() {
    NodeDef def;
    def.name = TOP;
    def.description = get_translator("Armor stand top");
    def.drawtype = "plantlike";
    def.tiles = {"plated_trans.png"};
    def.paramtype = "light";
    def.sunlight_propagates = true;
    def.walkable = true;
    def.pointable = false;
    def.diggable = false;
    def.buildable_to = false;
    def.drop = DropSpec::nothing();
    def.groups = {{"not_in_creative_inventory", 1}};
    def.on_blast = [](Pos, double) { return std::vector<ItemStack>{}; };
    server().registry().register_node(std::move(def));
}

void PlatedStand::register_entity() {
    EntityDef def;
    def.name = ENTITY;
    ObjectProperties& p = def.initial_properties;
    p.physical = true;
    p.collisionbox = {0, 0, 0, 0, 0, 0};
    p.visual = "mesh";
    p.mesh = "plated_entity.obj";
    p.visual_size = {1, 1, 1};
    p.textures = {"plated_trans.png"};
    def.make = [this] { return std::make_shared<StandDisplay>(*this); };
    server().registry().register_entity(std::move(def));
}

void PlatedStand::load() {
    register_stand();
    register_top();
    register_entity();
    server().crafting().register_shaped(
        STAND, {{"", "group:fence", ""},
                {"", "group:fence", ""},
                {"default:steel_ingot", "default:steel_ingot", "default:steel_ingot"}});
}

}  // namespace tessera::plated_stand
