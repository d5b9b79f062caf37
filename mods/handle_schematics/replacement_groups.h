#pragma once
// Replacement lists and the material groups that swap a whole family of block kinds (a wood,
// a roof, a crop) in one, plus the name tables of two other games that run on the same engine.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/content/definitions.h"

namespace tessera::handle_schematics {

class HandleSchematics;

// (source, target) block kind names; where several pairs share a source, the later one counts.
using ReplacementPair = std::pair<std::string, std::string>;
using ReplacementList = std::vector<ReplacementPair>;

// Gives every pair of the list with that source the new target; appends the pair when none
// has the source.
void merge_pair(ReplacementList& list, const std::string& source, const std::string& target);

// One family per material name (its key: the planks, the first roof piece, the fruit item).
// A record's empty slots are empty names.
class ReplacementGroup {
public:
    explicit ReplacementGroup(HandleSchematics& hs) : hs_(hs) {}
    virtual ~ReplacementGroup() = default;
    ReplacementGroup(const ReplacementGroup&) = delete;
    ReplacementGroup& operator=(const ReplacementGroup&) = delete;

    std::vector<std::string> found;  // installed materials, in registration order
    std::vector<std::string> all;    // every known material; one registered twice stands twice
    std::map<std::string, std::vector<std::string>, std::less<>> data;

    // Swaps the old family for the new one in the list; unknown or equal names change nothing.
    virtual void replace_material(ReplacementList& replacements, const std::string& old_material,
                                  const std::string& new_material) const = 0;
    // The material a list is taken to hold when a caller names none.
    virtual std::string default_material() const = 0;

protected:
    const std::vector<std::string>* record(const std::string& material) const;
    HandleSchematics& hs_;
};

// Texts before and after the base name, for each of the eight members a wood family names.
struct WoodNames {
    std::string planks_pre, planks_post, trunk_pre, trunk_post, leaves_pre, leaves_post;
    std::string sapling_pre, sapling_post, stair_pre, stair_post, slab_pre, slab_post;
    std::string fence_pre, fence_post, gate_pre, gate_post;
};

class WoodGroup : public ReplacementGroup {
public:
    static constexpr size_t SLOTS = 28;
    using ReplacementGroup::ReplacementGroup;

    // Registers one record per base name; planks, trunk, leaves and sapling take the prefix.
    void add_material(const std::vector<std::string>& candidates, const std::string& mod_prefix,
                      const WoodNames& names);
    void construct_wood_type_list();
    void replace_material(ReplacementList& replacements, const std::string& old_material,
                          const std::string& new_material) const override;
    std::string default_material() const override { return "default:wood"; }
};

class RoofGroup : public ReplacementGroup {
public:
    using ReplacementGroup::ReplacementGroup;
    // Slot 1 is the key piece.
    void add_material(std::vector<std::string> record);
    void construct_roof_type_list();
    void replace_material(ReplacementList& replacements, const std::string& old_material,
                          const std::string& new_material) const override;
    std::string default_material() const override { return "cottages:roof_connector_straw"; }
};

class FarmingGroup : public ReplacementGroup {
public:
    // The package prefix of a further farming package whose crops files may name; its
    // families are never installed in this game.
    static constexpr std::string_view FURTHER_FARMING_PREFIX = "farmstead:";
    using ReplacementGroup::ReplacementGroup;

    void add_material(const std::string& fruit, const std::string& fruit_item,
                      const std::string& prefix, const std::string& seperator,
                      const std::string& postfix);
    void construct_farming_type_list();
    void replace_material(ReplacementList& replacements, const std::string& old_material,
                          const std::string& new_material) const override;
    std::string default_material() const override { return "farming:cotton"; }
};

// The stone-shape, furnace and clay names of a game that keeps them under other names.
class Realtest {
public:
    explicit Realtest(HandleSchematics& hs) : hs_(hs) {}
    // Appends the pairs of one stone (here, there) in the given direction.
    static ReplacementList& stairs(ReplacementList& repl, const std::string& here,
                                   const std::string& there, bool to_realtest);
    // Merges the pairs whose target is a registered block kind into the list, in the
    // direction the registered furnace or oven points to; null (nothing changed) when both or
    // neither are registered.
    ReplacementList* replace(ReplacementList& replacements) const;

private:
    HandleSchematics& hs_;
};

// The block names of a game whose packages carry the prefix "tzo_".
class Orvo2 {
public:
    explicit Orvo2(HandleSchematics& hs) : hs_(hs) {}
    // One global table entry: there -> here in this game, here -> there inside that game.
    void replace_one(const std::string& here, const std::string& there);
    void setup_global_replacements();

private:
    HandleSchematics& hs_;
};

struct ReplacementsGroup {
    // Alias names of freshly read files -> the names the later stages expect.
    std::map<std::string, std::string, std::less<>> after_read_file;
    // Block ids that are never ground (for a village generator).
    std::map<ContentId, bool> node_is_ground;
    std::unique_ptr<WoodGroup> wood;
    std::unique_ptr<Realtest> realtest;
    std::unique_ptr<Orvo2> orvo2;
    std::unique_ptr<FarmingGroup> farming;
    std::unique_ptr<RoofGroup> roof;

    // The material group of that name (wood, roof, farming), null for any other.
    const ReplacementGroup* group(std::string_view name) const;
};

}  // namespace tessera::handle_schematics
