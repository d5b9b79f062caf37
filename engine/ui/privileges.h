#pragma once
// Privileges: registered kinds with their reactions, and the set each player holds.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/handler_list.h"

namespace tessera {

using PrivSet = std::set<std::string, std::less<>>;

struct PrivilegeDef {
    std::string description;
    bool give_to_singleplayer = true;
    bool give_to_admin = true;
    // (player who got or lost it, granter or revoker; "" when the server itself did it)
    std::function<void(const std::string& name, const std::string& granter_name)> on_grant;
    std::function<void(const std::string& name, const std::string& revoker_name)> on_revoke;
};

// "interact,shout": the names in sorted order joined by commas.
std::string privs_to_string(const PrivSet& privs);
// Reads a comma list; spaces around names and empty names are dropped.
PrivSet string_to_privs(std::string_view text);

class Privileges {
public:
    // A second registration of a name replaces the first.
    void register_privilege(const std::string& name, PrivilegeDef def);
    bool is_registered(std::string_view name) const;
    const PrivilegeDef* get_def(std::string_view name) const;
    std::vector<std::string> registered_names() const;

    // Both return true when the set changed, and then run the privilege's reaction.
    // A name nobody registered may be held too (records keep what they were given).
    bool grant(const std::string& player, const std::string& priv, const std::string& granter = {});
    bool revoke(const std::string& player, const std::string& priv,
                const std::string& revoker = {});
    bool has(std::string_view player, std::string_view priv) const;
    // The privileges the player holds (empty for none).
    PrivSet list(std::string_view player) const;
    // Replaces the whole set without reactions (loading a player's record).
    void set_privs(const std::string& player, PrivSet privs);
    // Moves on with every change of anyone's set, so that what was made from the sets can
    // tell it is still true.
    uint64_t revision() const { return revision_; }
    // Privileges of `required` that the player lacks, in sorted order.
    std::vector<std::string> missing(std::string_view player, const PrivSet& required) const;

    // (player, granter or revoker, privilege)
    using ChangeObserver = std::function<void(const std::string& name, const std::string& by,
                                              const std::string& priv)>;
    // Observers of every grant and revoke that changed a set, whatever the privilege: unlike a
    // definition's reactions they stay when a privilege is registered again. Registration
    // order, after the privilege's own reaction.
    void register_on_priv_grant(ChangeObserver fn) { on_grant_.add(std::move(fn)); }
    void register_on_priv_revoke(ChangeObserver fn) { on_revoke_.add(std::move(fn)); }

private:
    std::map<std::string, PrivilegeDef, std::less<>> defs_;
    HandlerList<ChangeObserver> on_grant_, on_revoke_;
    std::map<std::string, PrivSet, std::less<>> granted_;
    uint64_t revision_ = 0;
};

}  // namespace tessera
