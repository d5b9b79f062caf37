#pragma once
// The `handshow` package: the image of the item a player holds, laid into the third texture
// layer of the armour player model, refreshed every `handshow_update_time` seconds.
#include <map>
#include <string>
#include <string_view>

#include "engine/host/package.h"
#include "engine/objects/object_ref.h"

namespace tessera::handshow {

class Handshow : public Package {
public:
    explicit Handshow(Game& game) : Package(game) {}
    void load() override;

    // Player name -> the item whose image was last put on the model ("" for none); kept over
    // a leave.
    std::map<std::string, std::string, std::less<>> wielded_item;
    // Item name -> image transform code, from the package's file "transform.txt".
    std::map<std::string, int, std::less<>> transform;

    std::string get_item_texture(const std::string& item) const;
    void update_wielded_item(const ObjectRef& player);

    double update_time = 2;
    bool node_tiles = false;

private:
    void read_transforms();
    double timer_ = 0;
};

}  // namespace tessera::handshow
