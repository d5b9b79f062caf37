/*
 * Keeps the tables of items, block kinds, entities and aliases, and the content ids that stand for
 * block kinds. Item registration checks name and ownership first and then hands the definition to
 * store, which updates the indexes together; entities have tables of their own. Lookups by name
 * try the exact name before they follow alias links. A name keeps its content id once it has one,
 * and unregistering only swaps the definition behind it. The package set by set_current_package
 * decides the naming rule and becomes the owner of what is registered next.
 */
#include "engine/content/registry.h"

#include <algorithm>
#include <limits>

#include "engine/core/log.h"

namespace tessera {

namespace {

constexpr size_t MAX_IDS = size_t{std::numeric_limits<ContentId>::max()} + 1;

bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Letters, digits, underscores and colons only: a name must survive stack strings, which
// separate their fields by spaces and quote metadata.
bool has_only_name_chars(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return is_name_char(c) || c == ':'; });
}

std::string quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

std::string strip_colon(std::string_view s) {
    if (!s.empty() && s.front() == ':') s.remove_prefix(1);
    return std::string(s);
}

std::unique_ptr<NodeDef> builtin_node(const char* name) {
    auto def = std::make_unique<NodeDef>();
    def->name = name;
    def->type = ItemType::Node;
    def->groups = {{"not_in_creative_inventory", 1}};
    return def;
}

}  // namespace

std::string package_label(std::string_view package) {
    return package.empty() ? std::string("the engine") : "package " + quoted(package);
}

// Each named group must have a value other than 0. Empty parts are skipped, so "a,,b" asks for a
// and b, but a list that names no group, such as "" or ",", matches nothing instead of every item.
bool in_all_groups(const ItemDef& def, std::string_view group_list) {
    bool named = false;
    while (!group_list.empty()) {
        size_t comma = group_list.find(',');
        std::string_view group = group_list.substr(0, comma);
        if (!group.empty()) {
            if (def.group(group) == 0) return false;
            named = true;
        }
        if (comma == std::string_view::npos) break;
        group_list.remove_prefix(comma + 1);
    }
    return named;
}

Registry::Registry() {
    auto air = builtin_node("air");
    air->description = "Air";
    air->drawtype = "airlike";
    air->paramtype = "light";
    air->walkable = false;
    air->pointable = false;
    air->diggable = false;
    air->buildable_to = true;
    air->sunlight_propagates = true;
    air->floodable = false;
    air->is_ground_content = true;
    air->drop = DropSpec::nothing();

    auto ignore = builtin_node("ignore");
    ignore->description = "Ignore";
    ignore->drawtype = "airlike";
    ignore->walkable = false;
    ignore->pointable = false;
    ignore->diggable = false;
    // Lets a stray "ignore" that reached the map be built over.
    ignore->buildable_to = true;
    ignore->sunlight_propagates = false;
    ignore->is_ground_content = true;
    ignore->drop = DropSpec::nothing();

    auto unknown = builtin_node("unknown");
    unknown->description = "Unknown Node";
    unknown->tiles = {Tile("unknown_node.png")};
    unknown->drop = DropSpec::nothing();

    auto hand = std::make_unique<ItemDef>();
    hand->name = "";
    hand->type = ItemType::None;

    // assign_id numbers block kinds in the order they are stored, so this order must agree with
    // fixed ids such as CONTENT_UNKNOWN, which make_unknown_copy uses as an index. The hand is no
    // block kind and takes no id.
    store(std::move(air));
    store(std::move(ignore));
    store(std::move(unknown));
    store(std::move(hand));
}

Registry::~Registry() = default;

void Registry::set_current_package(std::string package) {
    current_package_ = std::move(package);
}

void Registry::warn(const std::string& message) const {
    if (logger_) logger_->warning(message);
}

std::string Registry::checked_name(std::string_view raw) const {
    auto bad = [&](const std::string& why) {
        return RegistrationError("Name " + quoted(raw) + " registered by " +
                                 package_label(current_package_) + " " + why);
    };
    // A leading colon lifts the prefix rule, so that one package can name things of another:
    // ":default:stone" gives "default:stone".
    if (!raw.empty() && raw.front() == ':') {
        std::string_view rest = raw.substr(1);
        if (rest.empty() || !has_only_name_chars(rest))
            throw bad("does not follow naming conventions: contains unallowed characters");
        return std::string(rest);
    }
    if (raw.empty()) return {};  // the hand
    if (!has_only_name_chars(raw))
        throw bad("does not follow naming conventions: contains unallowed characters");
    if (current_package_.empty()) return std::string(raw);
    std::string prefix = current_package_ + ":";
    if (raw.size() <= prefix.size() || raw.substr(0, prefix.size()) != prefix)
        throw bad("does not follow naming conventions: \"" + prefix +
                  "\" or \":\" prefix required");
    // No second colon is allowed here: for package "farm", "farm:a:b" is refused, while the colon
    // form ":farm:a:b" passes.
    std::string_view sub = raw.substr(prefix.size());
    if (!std::all_of(sub.begin(), sub.end(), is_name_char))
        throw bad("does not follow naming conventions: contains unallowed characters");
    return std::string(raw);
}

// Called before store, so a refused name leaves the tables as they were. Entities are not looked
// at and may share an item's name.
void Registry::check_free(const std::string& name) const {
    auto it = items_.find(name);
    if (it == items_.end()) return;
    auto owner = owners_.find(name);
    const std::string& by = owner == owners_.end() ? std::string() : owner->second;
    // The engine's default hand is there to be replaced by the game.
    if (name.empty() && by.empty()) return;
    throw RegistrationError(package_label(current_package_) + " cannot register " + quoted(name) +
                            ": already registered by " + package_label(by));
}

// A name that once had an id gets the same one again, even after it was unregistered. A new slot
// starts as nullptr, and the caller must fill it, as store and id_for_stored_name do.
ContentId Registry::assign_id(const std::string& name) {
    auto it = ids_.find(name);
    if (it != ids_.end()) return it->second;
    if (by_id_.size() >= MAX_IDS)
        throw RegistrationError(package_label(current_package_) + " cannot register " +
                                quoted(name) + ": no free content id left");
    auto id = static_cast<ContentId>(by_id_.size());
    by_id_.push_back(nullptr);
    ids_.emplace(name, id);
    return id;
}

// The copy acts like "unknown" but keeps its own name, so the name behind an id is not lost.
// retired_ owns it, which keeps the pointer in by_id_ valid.
const NodeDef* Registry::make_unknown_copy(const std::string& name) {
    const NodeDef* unknown = by_id_[CONTENT_UNKNOWN];
    auto copy = std::make_unique<NodeDef>(*unknown);
    copy->name = name;
    retired_.push_back(std::move(copy));
    return retired_.back().get();
}

// Brings the item tables, owners and aliases in line with a new definition. Expects a checked
// name, and a definition of type Node must really be a NodeDef because of the cast below.
ItemDef& Registry::store(std::unique_ptr<ItemDef> def) {
    const std::string name = def->name;
    if (name.empty()) def->type = ItemType::None;
    ContentId id = 0;
    if (def->type == ItemType::Node) id = assign_id(name);  // may throw: nothing changed yet

    ++revision_;
    unlink_alias(name);  // a registered item hides an older alias of its name
    auto old = items_.find(name);
    if (old != items_.end()) {
        // The old definition is moved aside, not destroyed here, so pointers handed out earlier do
        // not dangle at this point.
        removed_.push_back(std::move(old->second));
        old->second = std::move(def);
    } else {
        items_.emplace(name, std::move(def));
        order_.push_back(name);
    }
    owners_[name] = current_package_;
    ItemDef& stored = *items_.find(name)->second;
    if (stored.type == ItemType::Node) by_id_[id] = static_cast<const NodeDef*>(&stored);
    // Observers run last, when lookups already find the new definition by name and by id.
    item_observers_.run_all(stored);
    return stored;
}

const NodeDef& Registry::register_node(NodeDef def) {
    std::string name = checked_name(def.name);
    if (name.empty())
        throw RegistrationError(package_label(current_package_) +
                                " cannot register the hand (\"\") as a block kind");
    check_free(name);
    def.name = std::move(name);
    def.type = ItemType::Node;
    return static_cast<const NodeDef&>(store(std::make_unique<NodeDef>(std::move(def))));
}

const ItemDef& Registry::register_craftitem(ItemDef def) {
    def.type = ItemType::Craft;
    return register_item(std::move(def));
}

const ItemDef& Registry::register_tool(ItemDef def) {
    def.type = ItemType::Tool;
    def.stack_max = 1;  // tools never stack
    return register_item(std::move(def));
}

const ItemDef& Registry::register_item(ItemDef def) {
    // The item part moves into a real NodeDef whose block fields keep their defaults. Storing it
    // as a plain ItemDef would break the downcasts that trust type Node.
    if (def.type == ItemType::Node) {
        NodeDef node;
        static_cast<ItemDef&>(node) = std::move(def);
        return register_node(std::move(node));
    }
    std::string name = checked_name(def.name);
    check_free(name);
    def.name = std::move(name);
    if (def.type == ItemType::None) def.type = ItemType::Craft;
    if (def.type == ItemType::Tool) def.stack_max = 1;
    return store(std::make_unique<ItemDef>(std::move(def)));
}

const EntityDef& Registry::register_entity(EntityDef def) {
    std::string name = checked_name(def.name);
    if (name.empty())
        throw RegistrationError(package_label(current_package_) +
                                " cannot register an object kind without a name");
    if (auto existing = entities_.find(name); existing != entities_.end()) {
        // The engine's own kinds (dropped items, falling blocks) are there to be replaced by
        // the game; the definition is replaced in place so that references to it stay good.
        if (entity_owners_[name].empty() && !current_package_.empty()) {
            def.name = name;
            *existing->second = std::move(def);
            entity_owners_[name] = current_package_;
            return *existing->second;
        }
        throw RegistrationError(package_label(current_package_) + " cannot register " +
                                quoted(name) + ": already registered by " +
                                package_label(entity_owners_[name]));
    }
    def.name = name;
    auto [it, _] = entities_.emplace(name, std::make_unique<EntityDef>(std::move(def)));
    entity_owners_[name] = current_package_;
    entity_order_.push_back(name);
    return *it->second;
}

ItemDef* Registry::find_mutable(std::string_view name) {
    auto it = items_.find(resolve(name));
    return it == items_.end() ? nullptr : it->second.get();
}

void Registry::override_item(std::string_view name, const std::function<void(ItemDef&)>& edit) {
    ItemDef* def = find_mutable(strip_colon(name));
    if (!def)
        throw RegistrationError(package_label(current_package_) + " cannot override " +
                                quoted(name) + ": no such item");
    // An override changes what a thing does, never what it is.
    std::string keep_name = def->name;
    // The name is the key in items_ and ids_, and the type tells whether the object is a NodeDef.
    // An edit that changed either would break lookups and casts, so both are put back afterwards.
    ItemType keep_type = def->type;
    ++revision_;
    edit(*def);
    def->name = std::move(keep_name);
    def->type = keep_type;
}

void Registry::override_node(std::string_view name, const std::function<void(NodeDef&)>& edit) {
    ItemDef* def = find_mutable(strip_colon(name));
    if (!def || def->type != ItemType::Node)
        throw RegistrationError(package_label(current_package_) + " cannot override " +
                                quoted(name) + ": no such block kind");
    auto* node = static_cast<NodeDef*>(def);
    std::string keep_name = node->name;
    ++revision_;
    edit(*node);
    node->name = std::move(keep_name);
    node->type = ItemType::Node;
}

void Registry::override_entity(std::string_view name, const std::function<void(EntityDef&)>& edit) {
    auto it = entities_.find(strip_colon(name));
    if (it == entities_.end())
        throw RegistrationError(package_label(current_package_) + " cannot override " +
                                quoted(name) + ": no such object kind");
    std::string keep_name = it->second->name;
    edit(*it->second);
    it->second->name = std::move(keep_name);
}

// Takes the exact name; an alias gives only the warning. Other methods rely on the names refused
// here: hand() dereferences the entry for "" and make_unknown_copy the slot of "unknown".
void Registry::unregister_item(std::string_view raw) {
    std::string name = strip_colon(raw);
    if (name.empty() || name == "air" || name == "ignore" || name == "unknown")
        throw RegistrationError(package_label(current_package_) + " cannot unregister " +
                                quoted(name) + ": the engine needs it");
    auto it = items_.find(name);
    if (it == items_.end()) {
        warn("Not unregistering " + quoted(name) + ": no such item");
        return;
    }
    ++revision_;
    // Blocks may still carry the id, so its slot gets an unknown copy under the same name and ids_
    // keeps the entry. If the name is registered again as a block kind, store puts the new
    // definition behind the same id.
    if (it->second->type == ItemType::Node) by_id_[ids_.at(name)] = make_unknown_copy(name);
    removed_.push_back(std::move(it->second));
    items_.erase(it);
    owners_.erase(name);
    order_.erase(std::find(order_.begin(), order_.end(), name));
}

// Returns the first target along the links that stop accepts, or else the last one; nullptr when
// name is no alias. With a -> b -> c and only c registered, stop sees b, then c. It is not asked
// about name itself, so callers test that first.
template <class Stop>
const std::string* Registry::chain_end(std::string_view name, Stop stop) const {
    auto a = aliases_.find(name);
    if (a == aliases_.end()) return nullptr;
    // Links are refused past MAX_ALIAS_CHAIN, so the bound only guards against a fault.
    for (int link = 1;; ++link) {
        const std::string& target = a->second;
        if (stop(target) || link == MAX_ALIAS_CHAIN) return &target;
        a = aliases_.find(target);
        if (a == aliases_.end()) return &target;
    }
}

// Length of the longest chain that ends at name, found by following alias_sources_ backwards: with
// a -> b and b -> c it is 2 for c and 0 for a. limit caps the recursion depth.
int Registry::chain_depth_into(const std::string& name, int limit) const {
    auto it = alias_sources_.find(name);
    if (it == alias_sources_.end() || limit <= 0) return 0;
    int deepest = 0;
    for (const std::string& source : it->second)
        deepest = std::max(deepest, 1 + chain_depth_into(source, limit - 1));
    return deepest;
}

// Gives the reason a link is refused, or an empty text. The length counts both sides of the new
// link: with x -> alias and target -> y -> z it is 1 + 1 + 2 = 4.
std::string Registry::alias_link_fault(const std::string& alias, const std::string& target) const {
    // The chain after the new link: from the target along the links already there.
    int after = 0;
    std::string_view at = target;
    while (true) {
        // Also catches an alias to itself, on the first round. The walk ends here before it could
        // follow alias's own old link, which the new one would replace.
        if (at == alias) return "it would make a cycle";
        auto a = aliases_.find(at);
        if (a == aliases_.end()) break;
        if (++after > MAX_ALIAS_CHAIN) break;
        at = a->second;
    }
    const int longest = chain_depth_into(alias, MAX_ALIAS_CHAIN) + 1 + after;
    if (longest > MAX_ALIAS_CHAIN)
        return "it would make a chain of more than " + std::to_string(MAX_ALIAS_CHAIN) + " aliases";
    return {};
}

// aliases_ and alias_sources_ mirror each other and must change together, or chain_depth_into
// miscounts. The alias entry goes last because its target is the key to the other side.
void Registry::unlink_alias(const std::string& alias) {
    auto a = aliases_.find(alias);
    if (a == aliases_.end()) return;
    auto s = alias_sources_.find(a->second);
    if (s != alias_sources_.end()) {
        std::erase(s->second, alias);
        if (s->second.empty()) alias_sources_.erase(s);
    }
    aliases_.erase(a);
}

bool Registry::link_alias(const std::string& alias, const std::string& target) {
    // Checked before anything changes, so a refused link leaves an older alias of that name in
    // force.
    if (std::string fault = alias_link_fault(alias, target); !fault.empty()) {
        warn("Not registering alias " + quoted(alias) + " -> " + quoted(target) + ": " + fault +
             " (" + package_label(current_package_) + ")");
        return false;
    }
    // emplace would not overwrite an existing key, so the old link has to go first.
    unlink_alias(alias);
    aliases_.emplace(alias, target);
    alias_sources_[target].push_back(alias);
    ++revision_;
    return true;
}

// The target need not exist yet. An alias over a registered item is refused, because item lookups
// take the item first and would not reach the alias.
bool Registry::register_alias(std::string_view raw_alias, std::string_view raw_target) {
    std::string alias = strip_colon(raw_alias);
    std::string target = strip_colon(raw_target);
    if (items_.count(alias)) {
        warn("Not registering alias " + quoted(alias) + " -> " + quoted(target) +
             ": an item of that name exists (" + package_label(current_package_) + ")");
        return false;
    }
    return link_alias(alias, target);
}

bool Registry::register_alias_force(std::string_view raw_alias, std::string_view raw_target) {
    std::string alias = strip_colon(raw_alias);
    std::string target = strip_colon(raw_target);
    // Tested before the item is removed; otherwise a refused alias would cost the item and put
    // nothing in its place.
    if (!alias_link_fault(alias, target).empty()) return link_alias(alias, target);  // warns
    if (items_.count(alias)) unregister_item(alias);
    return link_alias(alias, target);
}

// A registered name comes back as it is. Otherwise the chain is followed to the first registered
// item or, if there is none, to its last name; a name without an alias comes back unchanged.
std::string Registry::resolve(std::string_view name) const {
    if (items_.count(name)) return std::string(name);
    const std::string* end =
        chain_end(name, [&](const std::string& n) { return items_.count(n) > 0; });
    return end ? *end : std::string(name);
}

const ItemDef* Registry::find_item(std::string_view name) const {
    auto it = items_.find(name);
    if (it != items_.end()) return it->second.get();
    if (aliases_.find(name) == aliases_.end()) return nullptr;  // the common miss stays cheap
    // `it` ends at the item the chain stopped at, or at end() when it stopped elsewhere.
    chain_end(name, [&](const std::string& n) {
        it = items_.find(n);
        return it != items_.end();
    });
    return it != items_.end() ? it->second.get() : nullptr;
}

const NodeDef* Registry::find_node(std::string_view name) const {
    const ItemDef* def = find_item(name);
    return def && def->type == ItemType::Node ? static_cast<const NodeDef*>(def) : nullptr;
}

const EntityDef* Registry::find_entity(std::string_view name) const {
    auto it = entities_.find(name);
    if (it != entities_.end()) return it->second.get();
    // Stops at entity names, not items, so the same alias chain can end at different links for
    // find_item and find_entity.
    const std::string* end = chain_end(name, [&](const std::string& n) {
        it = entities_.find(n);
        return it != entities_.end();
    });
    return end && it != entities_.end() ? it->second.get() : nullptr;
}

const ItemDef& Registry::hand() const {
    return *items_.find(std::string_view())->second;
}

int Registry::item_group(std::string_view name, std::string_view group) const {
    const ItemDef* def = find_item(name);
    return def ? def->group(group) : 0;
}

// An item's owner wins over that of an entity with the same name. "" means the engine, but also a
// name that nobody registered.
std::string Registry::owner_of(std::string_view name) const {
    auto it = owners_.find(name);
    if (it == owners_.end()) it = owners_.find(resolve(name));
    if (it != owners_.end()) return it->second;
    auto e = entity_owners_.find(name);
    return e == entity_owners_.end() ? std::string() : e->second;
}

std::vector<const ItemDef*> Registry::all_items() const {
    std::vector<const ItemDef*> out;
    out.reserve(order_.size());
    for (const auto& name : order_) out.push_back(items_.find(name)->second.get());
    return out;
}

std::vector<const NodeDef*> Registry::all_nodes() const {
    std::vector<const NodeDef*> out;
    for (const auto& name : order_) {
        const ItemDef* def = items_.find(name)->second.get();
        if (def->type == ItemType::Node) out.push_back(static_cast<const NodeDef*>(def));
    }
    return out;
}

std::vector<const EntityDef*> Registry::all_entities() const {
    std::vector<const EntityDef*> out;
    out.reserve(entity_order_.size());
    for (const auto& name : entity_order_) out.push_back(entities_.find(name)->second.get());
    return out;
}

ContentId Registry::id_of(std::string_view name) const {
    return find_id(name).value_or(CONTENT_UNKNOWN);
}

std::optional<ContentId> Registry::find_id(std::string_view name) const {
    const NodeDef* def = find_node(name);
    if (!def) return std::nullopt;
    // Uses the definition's own name, since the one passed in may be an alias without an id. store
    // gave the block kind its id, so the find succeeds.
    return ids_.find(def->name)->second;
}

// Gives an id even to a name without a block kind, so that the name is kept. If it is registered
// as one later, store finds that id in ids_ and puts the real definition behind it.
ContentId Registry::id_for_stored_name(std::string_view name) {
    if (auto id = find_id(name)) return *id;
    // An old name aliased to a name no block kind holds now reads as that name, so that it
    // and blocks stored under the end name share one id (and are written back under it).
    std::string kept = resolve(name);
    auto it = ids_.find(kept);
    if (it != ids_.end()) return it->second;
    // Tested here because assign_id would throw; with the ids used up, the name falls back to the
    // shared unknown id.
    if (by_id_.size() >= MAX_IDS) return CONTENT_UNKNOWN;
    ContentId id = assign_id(kept);
    by_id_[id] = make_unknown_copy(kept);
    ++revision_;
    return id;
}

std::vector<ContentId> Registry::ids_matching(const std::vector<std::string>& names,
                                              bool stored_names) const {
    // An entry is a name or, like "group:a,b", asks for block kinds in both groups. stored_names
    // also admits names that have an id but no block kind now; for those, aliases are not
    // followed.
    std::vector<ContentId> out;
    for (const auto& entry : names) {
        std::string_view n = entry;
        if (n.substr(0, 6) == "group:") {
            for (const NodeDef* def : all_nodes())
                if (in_all_groups(*def, n.substr(6))) out.push_back(ids_.find(def->name)->second);
        } else if (auto id = find_id(n)) {
            out.push_back(*id);
        } else if (auto it = ids_.find(n); stored_names && it != ids_.end()) {
            out.push_back(it->second);
        }
    }
    // Several entries can match one block kind; sorting brings equal ids together, as unique drops
    // only neighbours.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

int Registry::connect_to_raillike(std::string_view name) {
    auto it = raillike_numbers_.find(name);
    if (it != raillike_numbers_.end()) return it->second;
    // The first name gets 1, the second 2, and asking again gives the same number. This needs
    // entries to stay in the map: after a removal, size plus one could repeat a number in use.
    const int number = static_cast<int>(raillike_numbers_.size()) + 1;
    raillike_numbers_.emplace(std::string(name), number);
    return number;
}

}  // namespace tessera
