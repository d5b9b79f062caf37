/*
 * Holds the registered privilege kinds and, apart from them, the set of names each player has. A
 * grant or revoke first changes the set and moves the revision on, then runs the kind's own
 * reaction and last the general observers, so all of them see the new state. Replacing a whole set
 * also moves the revision but runs no reactions.
 */
#include "engine/ui/privileges.h"

namespace tessera {

std::string privs_to_string(const PrivSet& privs) {
    std::string out;
    for (const std::string& p : privs) {
        if (!out.empty()) out += ',';
        out += p;
    }
    return out;
}

PrivSet string_to_privs(std::string_view text) {
    PrivSet out;
    size_t pos = 0;
    // Runs once more when pos equals the size, which handles the part after the last comma; pos
    // then becomes size + 1 and ends the loop. " a,, b " gives "a" and "b".
    while (pos <= text.size()) {
        size_t comma = text.find(',', pos);
        if (comma == std::string_view::npos) comma = text.size();
        std::string_view name = text.substr(pos, comma - pos);
        while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        if (!name.empty()) out.emplace(name);
        pos = comma + 1;
    }
    return out;
}

void Privileges::register_privilege(const std::string& name, PrivilegeDef def) {
    defs_[name] = std::move(def);
}

bool Privileges::is_registered(std::string_view name) const {
    return defs_.count(name) > 0;
}

const PrivilegeDef* Privileges::get_def(std::string_view name) const {
    auto it = defs_.find(name);
    return it == defs_.end() ? nullptr : &it->second;
}

std::vector<std::string> Privileges::registered_names() const {
    std::vector<std::string> out;
    out.reserve(defs_.size());
    for (const auto& kv : defs_) out.push_back(kv.first);
    return out;
}

bool Privileges::grant(const std::string& player, const std::string& priv,
                       const std::string& granter) {
    // A privilege already held stops here: no revision step, no reaction, no observers.
    if (!granted_[player].insert(priv).second) return false;
    ++revision_;
    // Copied, so that a reaction may register or replace privileges while it runs.
    if (const PrivilegeDef* def = get_def(priv); def && def->on_grant) {
        auto reaction = def->on_grant;
        reaction(player, granter);
    }
    on_grant_.run_all(player, granter, priv);
    return true;
}

bool Privileges::revoke(const std::string& player, const std::string& priv,
                        const std::string& revoker) {
    auto it = granted_.find(player);
    // Losing the last privilege leaves an empty set behind, which has and list treat like an
    // unknown player.
    if (it == granted_.end() || it->second.erase(priv) == 0) return false;
    ++revision_;
    if (const PrivilegeDef* def = get_def(priv); def && def->on_revoke) {
        // Copied for the same reason as in grant.
        auto reaction = def->on_revoke;
        reaction(player, revoker);
    }
    on_revoke_.run_all(player, revoker, priv);
    return true;
}

bool Privileges::has(std::string_view player, std::string_view priv) const {
    auto it = granted_.find(player);
    return it != granted_.end() && it->second.count(priv) > 0;
}

PrivSet Privileges::list(std::string_view player) const {
    auto it = granted_.find(player);
    return it == granted_.end() ? PrivSet{} : it->second;
}

void Privileges::set_privs(const std::string& player, PrivSet privs) {
    granted_[player] = std::move(privs);
    // Moves on even if the new set equals the old one.
    ++revision_;
}

// An empty result means that the player holds everything required, which is also the answer for an
// empty requirement.
std::vector<std::string> Privileges::missing(std::string_view player,
                                             const PrivSet& required) const {
    std::vector<std::string> out;
    for (const std::string& p : required)
        if (!has(player, p)) out.push_back(p);
    return out;
}

}  // namespace tessera
