/*
 * Turns the item in a player's hand into a texture string, stores it in that player's plated
 * texture record and has the plated package redraw the model. load() first reads the settings and
 * the transform file, because the callbacks it then registers depend on both. A join enters the
 * player into wielded_item, and a timed step hook later compares that entry with the hand and does
 * the texture work when they differ. A name without an entry gets one on its first update, with no
 * change to the model.
 */
#include "mods/PLAYER/plated/handshow/handshow.h"

#include <cstdlib>
#include <fstream>

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/setting_table.h"
#include "engine/core/settings.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/objects/object_table.h"
#include "engine/server/callbacks.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "mods/PLAYER/plated/plated/plated.h"

namespace tessera::handshow {

// The inventory image comes first, then the tile cube if node_tiles is on, else the transparent
// image. The transform is added last and applies to the transparent image too.
std::string Handshow::get_item_texture(const std::string& item) const {
    std::string texture = "plated_trans.png";
    if (item.empty()) return texture;
    const Registry& reg = server().registry();
    const ItemDef* def = reg.find_item(item);
    if (def) {
        const auto* node = dynamic_cast<const NodeDef*>(def);
        if (!def->inventory_image.empty()) {
            texture = def->inventory_image;
        } else if (node_tiles && node && !node->tiles.empty() && !node->tiles[0].name.empty()) {
            const std::string& t = node->tiles[0].name;
            texture = "[inventorycube{" + t + "{" + t + "{" + t;
        }
    }
    // A nonzero group on the item wins over the file's code; zero counts as unset. Group 3 with
    // "turned.png" gives "turned.png^[transform3".
    int code = def ? def->group("handshow_transform") : 0;
    if (code == 0)
        if (auto it = transform.find(item); it != transform.end()) code = it->second;
    if (code != 0) texture += "^[transform" + std::to_string(code);
    return texture;
}

void Handshow::update_wielded_item(const ObjectRef& player) {
    if (!player.is_valid()) return;
    const std::string name = player.get_player_name();
    std::string item = player.get_wielded_item().name();
    if (auto it = wielded_item.find(name); it != wielded_item.end()) {
        if (std::atoll(server().players().get_record(name, "show_wielded_item").c_str()) == 2)
            item = "";
        // Hiding has already turned the item into "", so a hidden hand is redrawn once and then
        // matches here.
        if (it->second == item) return;
        auto& armor = game().get<plated::Plated>();
        if (plated::TextureRecord* t = armor.find_textures(name))
            t->wielditem = get_item_texture(item);
        armor.update_player_visuals(player);
    }
    wielded_item[name] = item;
}

void Handshow::read_transforms() {
    std::ifstream in(game().package_folder("handshow") / "transform.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        auto trim = [](std::string s) {
            // On a blank text both searches give npos: the first erase clears the string and npos
            // + 1 wraps to 0.
            s.erase(0, s.find_first_not_of(" \t"));
            s.erase(s.find_last_not_of(" \t\r") + 1);
            return s;
        };
        // A repeated item takes its last code; text that is no number gives 0, which means no
        // transform.
        transform[trim(line.substr(0, eq))] = std::atoi(trim(line.substr(eq + 1)).c_str());
    }
}

void Handshow::load() {
    Server& s = server();
    // key, type, default, min, max, help
    s.setting_table().declare(
        "handshow", {
                        {"handshow_update_time", SettingType::Number, "2", -NO_LIMIT, NO_LIMIT,
                         "seconds between refreshes of the held item on the player model"},
                        {"handshow_node_tiles", SettingType::Bool, "false", 0, 0,
                         "show blocks without an inventory image by a cube of their first tile"},
                    });
    Settings& store = s.settings();
    // A value that does not read as a number is overwritten with "2", while update_time keeps its
    // initial 2.
    if (auto n = store.get_number("handshow_update_time"); n && store.has("handshow_update_time"))
        update_time = *n;
    else
        store.set("handshow_update_time", "2");
    node_tiles =
        store.get_bool("handshow_node_tiles").value_or(false) && store.has("handshow_node_tiles");
    if (!node_tiles) store.set("handshow_node_tiles", "false");
    read_transforms();
    s.callbacks().register_on_joinplayer([this](const ObjectRef& player, std::optional<int64_t>) {
        const std::string name = player.get_player_name();
        wielded_item[name] = "";
        // The name is captured instead of the reference, so the player is looked up afresh when
        // the delayed call runs.
        server().env().after(0,
                             [this, name] { update_wielded_item(server().players().get(name)); });
    });
    s.env().add_step_hook([this](double dtime) {
        timer_ += dtime;
        // The sum must exceed the interval, and the surplus is dropped: at 2 seconds, a sum of 2.1
        // restarts from 0.
        if (timer_ <= update_time) return;
        for (const ObjectRef& player : server().objects().players()) update_wielded_item(player);
        timer_ = 0;
    });
}

}  // namespace tessera::handshow
