#include "mods/HUD/show_wielded_item/show_wielded_item.h"

#include <cmath>

#include "engine/content/definitions.h"
#include "engine/content/item_stack.h"
#include "engine/content/registry.h"
#include "engine/core/setting_table.h"
#include "engine/core/settings.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/objects/player.h"
#include "engine/server/callbacks.h"
#include "engine/server/server.h"
#include "engine/ui/hud.h"
#include "mods/HUD/gaugerows/gaugerows.h"

namespace tessera::show_wielded_item {

namespace {

const char* const Y_OFFSET_KEY = "show_wielded_item_y_offset";
// Without the bar library the label sits this high.
constexpr double HEIGHT_WITHOUT_BARS = -101;
// Above the rows of bars: this much plus one row margin per row.
constexpr double HEIGHT_ABOVE_BARS = -76;
// The bar library's row margin as this package counts it when the setting is unset.
constexpr double DEFAULT_VMARGIN = 24;
// The platform's own status messages sit in this band: an automatic height there moves up.
constexpr double STATUS_BAND_LOW = -167, STATUS_BAND_HIGH = -156, ABOVE_STATUS = -181;

}  // namespace

void ShowWieldedItem::load() {
    Server& s = server();
    s.setting_table().declare(
        "show_wielded_item",
        {{Y_OFFSET_KEY, SettingType::Text, "", 0, 0,
          "fixed height of the held-item label in pixels above the bottom edge (unset or -1: "
          "above the display bars)"}});
    s.callbacks().register_on_joinplayer(
        [this](const ObjectRef& player, std::optional<int64_t>) { on_join(player); });
    s.callbacks().register_on_leaveplayer(
        [this](const ObjectRef& player, bool) { labels_.erase(player.get_player_name()); });
    s.env().add_step_hook([this](double dtime) { step(dtime); });
}

double ShowWieldedItem::label_height() const {
    const Settings& store = server().settings();
    if (store.has(Y_OFFSET_KEY))
        if (auto h = store.get_number(Y_OFFSET_KEY); h && *h != -1) return -*h;
    double y = HEIGHT_WITHOUT_BARS;
    if (const auto* gq = game().find<gaugerows::Gaugerows>()) {
        const double bars = static_cast<double>(gq->get_gaugerow_identifiers().size());
        const double rows = std::floor((bars - 1) / 2) + 1;
        double vmargin = DEFAULT_VMARGIN;
        if (store.has("gaugerows_vmargin"))
            vmargin = store.get_number("gaugerows_vmargin").value_or(DEFAULT_VMARGIN);
        y = HEIGHT_ABOVE_BARS - vmargin * rows;
    }
    if (y >= STATUS_BAND_LOW && y <= STATUS_BAND_HIGH) y = ABOVE_STATUS;
    return y;
}

std::string ShowWieldedItem::description_of(const ItemStack& stack) const {
    std::string text = stack.meta().get_string("description");
    if (text.empty())
        if (const ItemDef* def = server().registry().find_item(stack.name()))
            text = def->description;
    if (text.empty()) text = stack.name();
    return text.substr(0, text.find('\n'));
}

void ShowWieldedItem::on_join(const ObjectRef& player) {
    const std::string name = player.get_player_name();
    HudElement e;
    e.type = HudType::Text;
    e.position = {0.5, 1};
    e.offset = {0, label_height()};
    e.alignment = {0, 0};
    e.colour = 0xFFFFFF;
    PlayerLabel& l = labels_[name];
    l = PlayerLabel{};
    l.hud_id = server().hud().add(name, e);
    // What is in hand at join is not announced.
    l.wielded_item = player.get_wielded_item().name();
    l.wield_index = player.get_wield_index() + 1;
}

void ShowWieldedItem::step(double dtime) {
    Hud& hud = server().hud();
    for (const ObjectRef& player : server().objects().players()) {
        // Name and stack read in place: this runs for every player in every step.
        const Player* p = player.player();
        if (!p) continue;
        auto it = labels_.find(p->name());
        if (it == labels_.end()) continue;
        PlayerLabel& l = it->second;
        // Counting on until the time has passed, not merely reached: a label that reached
        // exactly three seconds would otherwise stay for good.
        if (l.dtime && *l.dtime <= SHOW_SECONDS) {
            *l.dtime += dtime;
            if (*l.dtime > SHOW_SECONDS && l.hud_id) hud.change(it->first, *l.hud_id, "text", "");
        }
        const ItemStack* in_hand = p->wielded_stack();
        const std::string_view held = in_hand ? std::string_view(in_hand->name()) : "";
        const int index = p->wield_index() + 1;
        if (held == l.wielded_item && index == l.wield_index) continue;
        l.wielded_item = held;
        l.wield_index = index;
        l.dtime = 0;
        if (l.hud_id)
            hud.change(it->first, *l.hud_id, "text",
                       description_of(in_hand ? *in_hand : ItemStack()));
    }
}

const ShowWieldedItem::PlayerLabel* ShowWieldedItem::label_of(std::string_view player) const {
    auto it = labels_.find(player);
    return it == labels_.end() ? nullptr : &it->second;
}

}  // namespace tessera::show_wielded_item
