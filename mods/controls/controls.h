#pragma once
// The `controls` package: the key states the platform reports for each player in each step,
// turned into press, hold and release events of nine keys. Hold and release times are
// processor seconds of the server process (Clocks::process_seconds), not wall-clock seconds.
#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/handler_list.h"
#include "engine/core/string_hash.h"
#include "engine/host/package.h"

namespace tessera {
class ObjectRef;
struct PlayerControls;
}  // namespace tessera

namespace tessera::controls {

// A followed key: the name events carry and where the platform reports it.
struct Key {
    const char* name;
    bool PlayerControls::*member;
};
inline constexpr size_t KEY_COUNT = 9;
// "up" "down" "left" "right" "jump" "sneak" "aux1" "LMB" (dig) "RMB" (place).
extern const std::array<Key, KEY_COUNT> KEYS;

// Released, or pressed since the clock reading `since` of the step that saw the press.
struct KeyState {
    bool pressed = false;
    double since = 0;
};
// In the order of KEYS.
using KeyStates = std::array<KeyState, KEY_COUNT>;

using PressFn = std::function<void(const ObjectRef& player, const std::string& key)>;
using HoldFn = std::function<void(const ObjectRef& player, const std::string& key, double seconds)>;

class Controls : public Package {
public:
    explicit Controls(Game& game) : Package(game) {}
    void load() override;

    // Registration order; there is no removal.
    void register_on_press(PressFn fn) { registered_on_press.add(std::move(fn)); }
    void register_on_hold(HoldFn fn) { registered_on_hold.add(std::move(fn)); }
    void register_on_release(HoldFn fn) { registered_on_release.add(std::move(fn)); }

    // A state per connected player, from join to leave; hashed, as the step reads every
    // player's.
    std::unordered_map<std::string, KeyStates, StringHash, std::equal_to<>> players;
    HandlerList<void(const ObjectRef&, const std::string&)> registered_on_press;
    HandlerList<void(const ObjectRef&, const std::string&, double)> registered_on_hold;
    HandlerList<void(const ObjectRef&, const std::string&, double)> registered_on_release;

    // null for a key outside the nine or a player without a state.
    const KeyState* key_state(std::string_view player_name, std::string_view key) const;

private:
    void step_players();
    // false when a callback made the player leave.
    bool step_player(const ObjectRef& player, const std::string& name);
};

}  // namespace tessera::controls
