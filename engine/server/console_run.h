#pragma once
// Inside the console: the sections of the engine's own commands, one per file. Only the
// console's own files include this; the row type, the command being run and the word readers
// every command shares are in console.h, where a package's commands reach them too.
#include "engine/server/console.h"

namespace tessera::console {

// The sections in --help order, one per file.
CommandSection player_commands();
CommandSection action_commands();
CommandSection looking_commands();
CommandSection world_commands();

}  // namespace tessera::console
