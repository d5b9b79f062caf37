#pragma once
// The `player_api` package: every player's body (a registered model with its textures, size
// and animations, given at join) and the animation that follows what the player does. Packages
// that seat or lay players mark them in `player_attached`, which stops the automatic animation
// and cancels knockback, and play the animation they want.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/core/pos.h"
#include "engine/core/string_hash.h"
#include "engine/host/package.h"
#include "engine/objects/object_ref.h"

namespace tessera {
class Player;
}

namespace tessera::player_api {

// A model, registered under its model file's name.
struct ModelDef {
    // Frames per second of the automatic animations; without it the step hook uses 30 and
    // set_animation without a speed passes none (the platform's own default).
    std::optional<double> animation_speed;
    std::optional<std::vector<std::string>> textures;
    std::map<std::string, FrameRange, std::less<>> animations;
    Vec3 visual_size{1, 1, 1};
    Box collisionbox{-0.3, 0.0, -0.3, 0.3, 1.7, 0.3};
    double stepheight = 0.6;
    double eye_height = 1.47;
};

// What get_animation tells of a player; each part is absent until set.
struct AnimationInfo {
    std::optional<std::string> model;
    std::optional<std::vector<std::string>> textures;
    std::optional<std::string> animation;
};

using RegisterModelFn = std::function<void(const std::string& name, ModelDef def)>;
using GetAnimationFn = std::function<AnimationInfo(const ObjectRef& player)>;
using SetModelFn = std::function<void(const ObjectRef& player, const std::string& model_name)>;
using SetTexturesFn =
    std::function<void(const ObjectRef& player, std::optional<std::vector<std::string>> textures)>;
using SetAnimationFn = std::function<void(const ObjectRef& player, const std::string& anim_name,
                                          std::optional<double> speed)>;
// Player name -> attached (seated, lying, riding). Hashed: the animation reads it for every
// player in every step.
using AttachedMap = std::unordered_map<std::string, bool, StringHash, std::equal_to<>>;

class PlayerApi : public Package {
public:
    static constexpr std::string_view DEFAULT_MODEL = "character.b3d";
    // The automatic animations' speed when the model gives none.
    static constexpr double DEFAULT_SPEED = 30;

    explicit PlayerApi(Game& game);
    void load() override;

    std::map<std::string, ModelDef, std::less<>> registered_models;
    // Shared with the packages that seat players; the base package publishes this very map.
    AttachedMap player_attached;

    // Replaceable; every caller goes through these members.
    RegisterModelFn register_model;
    GetAnimationFn get_animation;
    // A registered model: nothing when it is the player's already; else the model's looks
    // (the player's own textures kept), then "stand". An unregistered name: the two-sided
    // sprite, applied again at every call.
    SetModelFn set_model;
    // Records the list (absent: the current model's own) and applies it.
    SetTexturesFn set_textures;
    // Nothing when the name plays already (whatever the speed) or the model lacks it; else
    // loops its frames at `speed`, or the model's speed, without blending.
    SetAnimationFn set_animation;

    bool is_attached(std::string_view player_name) const;

private:
    // What the package knows of a connected player; forgotten on leave.
    struct PlayerModel {
        std::string model;  // "" while none was given
        std::optional<std::vector<std::string>> textures;
        std::string animation;  // "" while none plays
    };

    void default_register_model(const std::string& name, ModelDef def);
    AnimationInfo default_get_animation(const ObjectRef& player) const;
    void default_set_model(const ObjectRef& player, const std::string& model_name);
    void default_set_textures(const ObjectRef& player,
                              std::optional<std::vector<std::string>> textures);
    void default_set_animation(const ObjectRef& player, const std::string& anim_name,
                               std::optional<double> speed);

    const ModelDef* model_of(const PlayerModel& state) const;
    void animate_players();
    void animate(const ObjectRef& player, const Player& body, PlayerModel& state,
                 const ModelDef& model);
    void on_join(const ObjectRef& player);

    // Hashed: the step hook reaches every player's entries in every step.
    std::unordered_map<std::string, PlayerModel, StringHash, std::equal_to<>> players_;
    // The sneak key as last seen while walking; kept over a leave.
    std::unordered_map<std::string, bool, StringHash, std::equal_to<>> sneaking_;
};

}  // namespace tessera::player_api
