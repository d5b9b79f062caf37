#pragma once
// The `sethome` package: one home point per player, kept in the player record, set with
// "/sethome" and returned to with "/home" by holders of the privilege "home". Home points of
// the older "homes" file are still honoured until their player sets a new one.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "engine/core/pos.h"
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera::sethome {

class Sethome : public Package {
public:
    static constexpr std::string_view RECORD_KEY = "sethome:home";
    static constexpr std::string_view HOMES_FILE = "homes";

    explicit Sethome(Game& game) : Package(game) {}
    void load() override;

    // false when the player is not online, no position is given or it lies beyond the map.
    bool set(const std::string& name, std::optional<Vec3> pos);
    // The record's home when it reads and lies within the map, else the older home; nothing for
    // an offline player.
    std::optional<Vec3> get(const std::string& name) const;
    // Moves the online player home; false without a home.
    bool go(const std::string& name);

    // The older homes of a "homes" text, a later line of a name winning. A line that does not
    // read, or puts its home beyond the map, is skipped with a warning on `log` (when given).
    static std::map<std::string, Vec3, std::less<>> read_homes(std::string_view text,
                                                               Logger* log = nullptr);
    static std::string homes_text(const std::map<std::string, Vec3, std::less<>>& homes);

    const std::map<std::string, Vec3, std::less<>>& older_homes() const { return older_; }

    Translator S{"sethome"};

private:
    std::map<std::string, Vec3, std::less<>> older_;
};

}  // namespace tessera::sethome
