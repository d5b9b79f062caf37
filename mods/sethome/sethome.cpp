#include "mods/sethome/sethome.h"

#include <cstdio>
#include <regex>
#include <string>
#include <utility>

#include "engine/core/log.h"
#include "engine/objects/object_table.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "engine/storage/path_resolver.h"
#include "engine/storage/world_storage.h"
#include "engine/ui/chat.h"
#include "engine/ui/privileges.h"

namespace tessera::sethome {

namespace {

std::string one_decimal(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

}  // namespace

std::map<std::string, Vec3, std::less<>> Sethome::read_homes(std::string_view text) {
    // Three blank-separated fields, one white-space character, a name of letters, digits, "_"
    // and "-", and a line ending: a last line without one gives no home.
    static const std::regex line(R"((\S+) (\S+) (\S+)\s([A-Za-z0-9_-]+)[\r\n])");
    std::map<std::string, Vec3, std::less<>> homes;
    const std::string s(text);
    for (auto it = std::sregex_iterator(s.begin(), s.end(), line); it != std::sregex_iterator();
         ++it) {
        const std::smatch& m = *it;
        if (auto p = string_to_vec(m.str(1) + " " + m.str(2) + " " + m.str(3)))
            homes[m.str(4)] = *p;
    }
    return homes;
}

std::string Sethome::homes_text(const std::map<std::string, Vec3, std::less<>>& homes) {
    std::string out;
    for (const auto& [name, p] : homes)
        out +=
            one_decimal(p.x) + " " + one_decimal(p.y) + " " + one_decimal(p.z) + " " + name + "\n";
    return out;
}

bool Sethome::set(const std::string& name, std::optional<Vec3> pos) {
    Server& s = server();
    if (!s.objects().find_player(name).is_valid() || !pos) return false;
    s.players().set_record(name, std::string(RECORD_KEY), vec_to_string(*pos));
    const auto old = older_.find(name);
    if (old == older_.end()) return true;
    auto remaining = older_;
    remaining.erase(name);
    std::string error = "no world folder";
    WorldStorage* storage = s.storage();
    if (storage && storage->files().write_file(WorldStorage::ROOT, HOMES_FILE,
                                               homes_text(remaining), &error)) {
        older_ = std::move(remaining);
    } else {
        s.log().error("sethome: cannot write " + std::string(HOMES_FILE) + ": " + error);
    }
    return true;
}

std::optional<Vec3> Sethome::get(const std::string& name) const {
    Server& s = server();
    if (!s.objects().find_player(name).is_valid()) return std::nullopt;
    if (auto p = string_to_vec(s.players().get_record(name, std::string(RECORD_KEY)))) return p;
    const auto old = older_.find(name);
    if (old != older_.end()) return old->second;
    return std::nullopt;
}

bool Sethome::go(const std::string& name) {
    const ObjectRef p = server().objects().find_player(name);
    const std::optional<Vec3> home = get(name);
    if (!p.is_valid() || !home) return false;
    p.set_pos(*home);
    return true;
}

void Sethome::load() {
    Server& s = server();
    if (WorldStorage* storage = s.storage())
        if (auto text = storage->files().read_file(WorldStorage::ROOT, HOMES_FILE))
            older_ = read_homes(*text);

    PrivilegeDef priv;
    priv.description = S("Can use /sethome and /home");
    priv.give_to_singleplayer = false;
    s.privileges().register_privilege("home", std::move(priv));

    ChatCommand home;
    home.description = S("Teleport you to your home point");
    home.privs = {"home"};
    home.func = [this](const std::string& name, const std::string&) {
        if (go(name)) return std::make_pair(true, S("Teleported to home!"));
        return std::make_pair(false, S("Set a home using /sethome"));
    };
    s.chat().register_chatcommand("home", std::move(home));

    ChatCommand sethome;
    sethome.description = S("Set your home point");
    sethome.privs = {"home"};
    sethome.func = [this](const std::string& name, const std::string&) {
        const ObjectRef p = server().objects().find_player(name);
        if (p.is_valid() && set(name, p.get_pos())) return std::make_pair(true, S("Home set!"));
        return std::make_pair(false, S("Player not found!"));
    };
    s.chat().register_chatcommand("sethome", std::move(sethome));
}

}  // namespace tessera::sethome
