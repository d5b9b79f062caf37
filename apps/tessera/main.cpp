// tessera: the server program. Loads every package, opens or creates the world, reads console
// commands one a line (from --script FILE or standard input) and prints what players would see.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "client/client.h"
#include "client/shop.h"
#include "engine/core/log.h"
#include "engine/core/setting_table.h"
#include "engine/server/console.h"
#include "engine/server/server.h"
#include "engine/host/game.h"
#include "game/packages.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void on_signal(int) { g_stop = 1; }

const char* HELP_HEAD =
    "Usage: tessera --world DIR [--config FILE] [--script FILE] [--realtime]\n"
    "       tessera --help | --help-settings | --version\n"
    "\n"
    "  --help-settings every setting of the engine and of the packages: key, type, default,\n"
    "                  range and what it does\n"
    "  --world DIR     open the world in DIR (created when absent)\n"
    "  --config FILE   engine and game settings, \"key = value\" lines\n"
    "  --script FILE   read console commands from FILE instead of standard input, then quit\n"
    "  --realtime      also step the world in real time between commands (the default when\n"
    "                  standard input is a terminal); otherwise only `step` moves time\n"
    "\n";

// Loads the game's packages; a load-stopping error is reported and false returned.
bool load_packages(tessera::Game& game) {
    try {
        game.load(tessera::game_packages());
    } catch (const tessera::GameLoadError& e) {
        std::cerr << "tessera: load stopped: " << e.what() << "\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tessera;
    std::string world_dir, config_file, script_file;
    bool realtime = isatty(STDIN_FILENO);
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* what) -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "tessera: " << a << " needs " << what << "\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::cout << HELP_HEAD << Console::help_text(game_console_help());
            return 0;
        } else if (a == "--help-settings") {
            // Every package loaded on a world in memory, so that the list holds their keys too.
            Server server;
            Game game(server, game_mods_dir());
            if (!load_packages(game)) return 1;
            client::ClientPlatform clients(server);
            std::cout << server.setting_table().help_text();
            return 0;
        } else if (a == "--version") {
            std::cout << "tessera 0.1.0\n";
            return 0;
        } else if (a == "--world") {
            world_dir = value("a folder");
        } else if (a == "--config") {
            config_file = value("a file");
        } else if (a == "--script") {
            script_file = value("a file");
            realtime = false;
        } else if (a == "--realtime") {
            realtime = true;
        } else {
            std::cerr << "tessera: unknown option " << a << " (see --help)\n";
            return 2;
        }
    }
    if (world_dir.empty()) {
        std::cerr << "tessera: --world DIR is required (see --help)\n";
        return 2;
    }

    ServerOptions opts;
    if (!config_file.empty()) opts.config_file = config_file;
    opts.log_to_stderr = true;
    Server server(opts);
    // The world first: its world.conf (seed, generator kind) is part of the settings that the
    // packages read while they load.
    std::string error;
    if (!server.open_world(world_dir, &error)) {
        std::cerr << "tessera: cannot open world " << world_dir << ": " << error << "\n";
        return 1;
    }
    server.seed_random_at_start_up();
    Game game(server, game_mods_dir());
    if (!load_packages(game)) return 1;
    // One in-process client for each player who joins, running the shop.
    client::ClientPlatform clients(server);
    client::install_shop(clients);

    // No SA_RESTART: a signal ends a blocking read of the next command, so the loop can save.
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);

    std::ifstream script;
    std::istream* in = &std::cin;
    if (!script_file.empty()) {
        script.open(script_file);
        if (!script) {
            std::cerr << "tessera: cannot read script " << script_file << "\n";
            return 1;
        }
        in = &script;
    }

    server.set_stop_flag(&g_stop);

    // Two packages offering one command name stop the program before its first command.
    std::unique_ptr<Console> made;
    try {
        made = std::make_unique<Console>(server, std::cout, game_console_commands(game, &clients));
    } catch (const std::invalid_argument& e) {
        std::cerr << "tessera: " << e.what() << "\n";
        return 1;
    }
    Console& console = *made;
    const double step_len = server.setting_table().get_number("dedicated_server_step");
    const bool from_stdin = in == &std::cin;
    auto last = std::chrono::steady_clock::now();
    std::string line;
    while (!g_stop && !console.quit_requested()) {
        if (realtime && from_stdin) {
            pollfd pfd{STDIN_FILENO, POLLIN, 0};
            int ready = poll(&pfd, 1, static_cast<int>(step_len * 1000));
            auto now = std::chrono::steady_clock::now();
            double dt = std::chrono::duration<double>(now - last).count();
            if (dt >= step_len) {
                server.program_step(dt);
                console.flush();
                last = now;
            }
            if (ready <= 0) continue;
        }
        if (!std::getline(*in, line)) break;
        console.execute(line);
    }
    console.flush();
    server.shutdown();
    console.flush();  // what leaving and shutting down showed
    if (!server.save(&error)) {
        std::cerr << "tessera: saving the world failed: " << error << "\n";
        return 1;
    }
    return 0;
}
