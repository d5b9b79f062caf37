#include "mods/controls/controls.h"

#include "engine/env/env.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/objects/player.h"
#include "engine/server/callbacks.h"
#include "engine/server/server.h"

namespace tessera::controls {

// clang-format off
// key name   reported as
const std::array<Key, KEY_COUNT> KEYS = {{
    {"up",    &PlayerControls::up},
    {"down",  &PlayerControls::down},
    {"left",  &PlayerControls::left},
    {"right", &PlayerControls::right},
    {"jump",  &PlayerControls::jump},
    {"sneak", &PlayerControls::sneak},
    {"aux1",  &PlayerControls::aux1},
    {"LMB",   &PlayerControls::dig},
    {"RMB",   &PlayerControls::place},
}};
// clang-format on

const KeyState* Controls::key_state(std::string_view player_name, std::string_view key) const {
    auto it = players.find(player_name);
    if (it == players.end()) return nullptr;
    for (size_t i = 0; i < KEY_COUNT; ++i)
        if (key == KEYS[i].name) return &it->second[i];
    return nullptr;
}

bool Controls::step_player(const ObjectRef& player, const std::string& name) {
    auto it = players.find(name);
    if (it == players.end()) return false;
    const PlayerControls now = player.get_player_control();
    const double& clock = server().clocks().process_seconds;
    for (size_t i = 0; i < KEY_COUNT; ++i) {
        const KeyState state = it->second[i];
        const bool down = now.*KEYS[i].member;
        if (!down && !state.pressed) continue;
        if (down && state.pressed) {
            registered_on_hold.run_all(player, KEYS[i].name, clock - state.since);
        } else if (down) {
            registered_on_press.run_all(player, KEYS[i].name);
        } else {
            registered_on_release.run_all(player, KEYS[i].name, clock - state.since);
        }
        // Found again: a callback may have ended the player's stay.
        it = players.find(name);
        if (it == players.end()) return false;
        // Stored after the callbacks have run, with the clock as it reads now.
        if (down != state.pressed) it->second[i] = down ? KeyState{true, clock} : KeyState{};
    }
    return true;
}

void Controls::step_players() {
    if (players.empty()) return;
    for (const ObjectRef& player : server().objects().players()) {
        // Read in place: most players hold no key and had none down, which calls nothing.
        const Player* p = player.player();
        if (!p) continue;
        auto it = players.find(p->name());
        if (it == players.end()) continue;
        const PlayerControls& now = p->get_player_control();
        bool active = false;
        for (size_t i = 0; i < KEY_COUNT && !active; ++i)
            active = now.*KEYS[i].member || it->second[i].pressed;
        // The name copied: a callback may end the player's stay, and the player's own with it.
        if (active) step_player(player, std::string(p->name()));
    }
}

void Controls::load() {
    Server& s = server();
    s.callbacks().register_on_joinplayer([this](const ObjectRef& player, std::optional<int64_t>) {
        players[player.get_player_name()] = KeyStates{};
    });
    s.callbacks().register_on_leaveplayer(
        [this](const ObjectRef& player, bool) { players.erase(player.get_player_name()); });
    s.env().add_step_hook([this](double) { step_players(); });
}

}  // namespace tessera::controls
