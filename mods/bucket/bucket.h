#pragma once
// The bucket package (table `bucket`): the liquids a bucket can carry, the empty bucket that
// takes a liquid source out of the world, one filled bucket per liquid that pours it back,
// the game's three liquids, the lava bucket as fuel and the package's dungeon loot.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/content/definitions.h"
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera::bucket {

// `bucket_liquid`: one record per liquid, kept under both its source and its flowing kind.
struct BucketLiquid {
    std::string source;
    std::string flowing;
    std::optional<std::string> itemname;  // absent: the liquid cannot be taken
    // A source taken while one of its 26 neighbours holds the same source stays in place.
    bool force_renew = false;
};

class Bucket : public Package {
public:
    static constexpr const char* EMPTY = "bucket:bucket_empty";

    explicit Bucket(Game& game) : Package(game) {}
    void load() override;

    // Liquid block kind -> its record (source and flowing share one).
    std::map<std::string, std::shared_ptr<const BucketLiquid>, std::less<>> liquids;

    // Stores the record under both kinds and, with an item name, registers the filled bucket
    // (the image is ignored without one). A kind that is not registered is warned about and
    // nothing is registered.
    void register_liquid(const std::string& source, const std::string& flowing,
                         const std::optional<std::string>& itemname,
                         const std::string& inventory_image, const std::string& name,
                         const Groups& groups = {}, bool force_renew = false);

    // Whether `name` may change the cell; a refusal is logged as "NAME tried to ACTION at
    // protected position (x,y,z) with a bucket" and recorded as a violation.
    bool check_protection(Pos pos, const std::string& name, const std::string& action);

    Translator S{"bucket"};

private:
    void register_empty_bucket();
    std::optional<ItemStack> empty_bucket_use(ItemStack stack, const ObjectRef& user,
                                              const PointedThing& pointed);
    std::optional<ItemStack> filled_bucket_place(const BucketLiquid& liquid, ItemStack stack,
                                                 const ObjectRef& user,
                                                 const PointedThing& pointed);
};

}  // namespace tessera::bucket
