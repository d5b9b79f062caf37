/*
 * Registers the "/killme" chat command and answers it. The registered function hands the caller's
 * name to killme, which sets health to 0 when damage is on and otherwise asks the respawn handlers
 * to place the player. Its pair goes back as success and reply text.
 */
#include "mods/game_commands/game_commands.h"

#include "engine/core/setting_table.h"
#include "engine/objects/health.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "engine/ui/chat.h"

namespace tessera::game_commands {

void GameCommands::load() {
    ChatCommand def;
    def.description = S("Kill yourself to respawn");
    // The lambda keeps this, so the object has to outlive the registered command.
    def.func = [this](const std::string& name, const std::string&) { return killme(name); };
    server().chat().register_chatcommand("killme", std::move(def));
}

std::pair<bool, std::string> GameCommands::killme(const std::string& name) {
    Server& s = server();
    ObjectRef player = s.players().get(name);
    if (!player.is_valid()) return {false, S("You need to be online to be killed!")};
    // Read on each call, so a changed setting counts from the next command.
    if (s.setting_table().get_bool("enable_damage")) {
        player.set_hp(0, HpChangeReason::of("set_hp"));
        // A health-change modifier may have cancelled or softened the kill.
        if (player.is_valid() && player.get_hp() > 0) return {false, S("You were not killed.")};
        return {true, ""};
    }
    if (s.objects().run_respawn_handlers_until_placed(player)) return {true, ""};
    return {false, S("No static_spawnpoint defined")};
}

}  // namespace tessera::game_commands
