#pragma once
// The registry of every item, block kind, tool and scripted-object kind, with aliases,
// groups, 16-bit content ids and the package that registered each name.
//
// Name rule: a name registered while package P loads must be "P:subname"; a leading colon
// (":other:subname") registers under another prefix and is stored without the colon.
// Errors that stop the load throw RegistrationError with a text naming package and item.
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/core/handler_list.h"

namespace tessera {

class Logger;

class RegistrationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "the engine" for "", otherwise `package "name"` (how load errors name who registered).
std::string package_label(std::string_view package);
// Whether `def` is rated non-zero in every group of a comma-separated list ("a,b" of a
// "group:a,b" cell); a list without names matches nothing.
bool in_all_groups(const ItemDef& def, std::string_view group_list);

constexpr ContentId CONTENT_AIR = 0;
constexpr ContentId CONTENT_IGNORE = 1;
constexpr ContentId CONTENT_UNKNOWN = 2;

class Registry {
public:
    // Maps keyed by name that a string_view finds without a copy.
    struct StringHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept {
            return std::hash<std::string_view>{}(s);
        }
    };
    template <class T>
    using NameMap = std::unordered_map<std::string, T, StringHash, std::equal_to<>>;

    Registry();  // "air", "ignore", "unknown" and the hand "" exist from the start
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;
    ~Registry();

    // The package whose load is running ("" outside package loading: no prefix rule).
    void set_current_package(std::string package);
    const std::string& current_package() const { return current_package_; }
    // Where refused aliases and other non-fatal problems are reported (none: not reported).
    void set_logger(Logger* logger) { logger_ = logger; }

    // --- registration --------------------------------------------------------------------
    const NodeDef& register_node(NodeDef def);
    const ItemDef& register_craftitem(ItemDef def);
    const ItemDef& register_tool(ItemDef def);
    // Any item type as the definition says (type None counts as a craft item).
    const ItemDef& register_item(ItemDef def);
    const EntityDef& register_entity(EntityDef def);

    // Merges changes into an existing definition (throws when the name is unknown).
    void override_item(std::string_view name, const std::function<void(ItemDef&)>& edit);
    void override_node(std::string_view name, const std::function<void(NodeDef&)>& edit);
    void override_entity(std::string_view name, const std::function<void(EntityDef&)>& edit);
    // Removes an item or block kind; its content id stays reserved and reads as "unknown"
    // (a copy carrying the old name, so that a saved world keeps it). The engine's own
    // "air", "ignore", "unknown" and the hand cannot be removed.
    void unregister_item(std::string_view name);

    // A plain alias is refused (false, with a warning) when an item of that name exists;
    // a later alias under the same name replaces the earlier one. Aliases chain (an alias may
    // name another alias); a link that would close a cycle or make a chain longer than
    // MAX_ALIAS_CHAIN links is refused the same way, so that every lookup ends.
    bool register_alias(std::string_view alias, std::string_view target);
    // Removes an item of that name first (not when the link is refused).
    bool register_alias_force(std::string_view alias, std::string_view target);
    // The end of the name's alias chain: the first registered name on it, or the last name
    // when the chain ends at a name that is neither an item nor an alias; the name itself when
    // it is no alias.
    std::string resolve(std::string_view name) const;
    // Each alias with its target as registered (one link, not the chain's end).
    const NameMap<std::string>& aliases() const { return aliases_; }
    static constexpr int MAX_ALIAS_CHAIN = 16;

    // --- queries (names are resolved through aliases) ------------------------------------
    const ItemDef* find_item(std::string_view name) const;  // block kinds included
    const NodeDef* find_node(std::string_view name) const;
    const EntityDef* find_entity(std::string_view name) const;
    const ItemDef& hand() const;
    bool is_known(std::string_view name) const { return find_item(name) != nullptr; }
    int item_group(std::string_view name, std::string_view group) const;
    // The rail-connection number of a connection name, for the group rating
    // `connect_to_raillike`: rail-drawn blocks join only blocks of the same number. Numbers are
    // handed out from 1 in the order names are first asked for; the same name always gets the
    // same number.
    int connect_to_raillike(std::string_view name);
    // The package that registered the name ("" for the engine's own and unknown names).
    std::string owner_of(std::string_view name) const;
    // Every item and block kind in registration order (stable enumeration).
    std::vector<const ItemDef*> all_items() const;
    std::vector<const NodeDef*> all_nodes() const;
    std::vector<const EntityDef*> all_entities() const;

    // --- content ids (block kinds only) --------------------------------------------------
    // Unknown names give CONTENT_UNKNOWN.
    ContentId id_of(std::string_view name) const;
    std::optional<ContentId> find_id(std::string_view name) const;
    // For names read from a saved world: resolves aliases; a name that is no block kind gets
    // an id of its own whose definition is a copy of "unknown" carrying that name, so that
    // saving the world again keeps it. CONTENT_UNKNOWN only when the id space is exhausted.
    ContentId id_for_stored_name(std::string_view name);
    // Number of ids handed out so far (block kinds, removed kinds and stored unknown names).
    size_t id_count() const { return by_id_.size(); }
    // The definition behind an id; an unassigned id reads as "unknown". Hot path: an index.
    const NodeDef& node(ContentId id) const {
        return id < by_id_.size() && by_id_[id] ? *by_id_[id] : *by_id_[CONTENT_UNKNOWN];
    }
    const std::string& name_of(ContentId id) const { return node(id).name; }
    // Ids of every block kind whose name is in `names` or which has one of the groups
    // named "group:x" in `names` (aliases resolved). With `stored_names`, a plain name that is
    // no block kind also matches the id a saved world's block of that name was given (see
    // id_for_stored_name), so load-time actions can convert blocks of packages now gone.
    std::vector<ContentId> ids_matching(const std::vector<std::string>& names,
                                        bool stored_names = false) const;

    // Grows with every change that can change what a name or group matches (registration,
    // override, removal, alias), so that tables built from the names can tell they are stale.
    uint64_t revision() const { return revision_; }

    // Observers run after every registration, in registration order (the recipe guide wraps
    // registration this way).
    using ItemObserver = std::function<void(const ItemDef&)>;
    void on_register_item(ItemObserver fn) { item_observers_.add(std::move(fn)); }

private:
    // The stored form of a name given to a register call, or RegistrationError naming the
    // package and the item.
    std::string checked_name(std::string_view raw) const;
    // Refuses a name that another registration (or the engine) already holds.
    void check_free(const std::string& name) const;
    ItemDef& store(std::unique_ptr<ItemDef> def);
    ContentId assign_id(const std::string& name);
    // A copy of "unknown" that carries `name` (what an id of a vanished kind reads as).
    const NodeDef* make_unknown_copy(const std::string& name);
    ItemDef* find_mutable(std::string_view name);
    void warn(const std::string& message) const;
    // The text of why `alias` -> `target` cannot be linked ("" when it can).
    std::string alias_link_fault(const std::string& alias, const std::string& target) const;
    // Adds the link (or warns and refuses it); removes the alias's earlier link.
    bool link_alias(const std::string& alias, const std::string& target);
    void unlink_alias(const std::string& alias);
    // How many links lead into `name` along the longest chain ending there.
    int chain_depth_into(const std::string& name, int limit) const;
    // The last name of `name`'s alias chain, or the first on it that `stop` accepts; null
    // when `name` is no alias.
    template <class Stop>
    const std::string* chain_end(std::string_view name, Stop stop) const;

    std::string current_package_;
    Logger* logger_ = nullptr;
    NameMap<std::unique_ptr<ItemDef>> items_;
    NameMap<std::unique_ptr<EntityDef>> entities_;
    NameMap<std::string> owners_;
    NameMap<std::string> entity_owners_;
    NameMap<std::string> aliases_;
    // Target -> the aliases naming it, so that a new link can tell how long the chains into it
    // are.
    NameMap<std::vector<std::string>> alias_sources_;
    std::vector<std::string> order_;  // item registration order
    std::vector<std::string> entity_order_;
    NameMap<ContentId> ids_;  // every name that ever held an id
    std::vector<const NodeDef*> by_id_;
    std::vector<std::unique_ptr<NodeDef>> retired_;  // unknown copies behind vanished kinds' ids
    // Removed definitions stay alive: a caller may still hold a reference from before.
    std::vector<std::unique_ptr<ItemDef>> removed_;
    HandlerList<ItemObserver> item_observers_;
    NameMap<int> raillike_numbers_;
    uint64_t revision_ = 0;
};

}  // namespace tessera
