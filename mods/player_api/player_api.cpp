/*
 * Keeps a record of model name, textures and animation name per player, and turns it into object
 * properties and animation calls. load registers the default model, then hooks join, leave, the
 * server step and knockback. Join fills the record through set_model, the step hook picks an
 * animation from keys and hit points, and leave drops the record. Calls made here also go through
 * the replaceable members, so a replacement takes effect at join and in the step hook too.
 */
#include "mods/player_api/player_api.h"

#include "engine/env/env.h"
#include "engine/objects/object_table.h"
#include "engine/objects/player.h"
#include "engine/server/callbacks.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"

namespace tessera::player_api {

namespace {

ModelDef character_model() {
    ModelDef m;
    m.animation_speed = 30;
    m.textures = std::vector<std::string>{"character.png"};
    // clang-format off
    // name          first  last
    m.animations = {
        {"stand",     {0, 79}},
        {"sit",       {81, 160}},
        {"lay",       {162, 166}},
        {"walk",      {168, 187}},
        {"mine",      {189, 198}},
        {"walk_mine", {200, 219}},
    };
    // clang-format on
    return m;
}

// What the player's own client plays for its model: idle, walk, dig, walk while digging.
LocalAnimation character_local_animation() {
    // These numbers repeat the stand, walk, mine and walk_mine ranges of character_model, and its
    // speed of 30. Change both together, or the player's own client plays other frames than the
    // object does.
    return {{0, 79}, {168, 187}, {189, 198}, {200, 219}, 30};
}

}  // namespace

PlayerApi::PlayerApi(Game& game)
    : Package(game),
      register_model([this](const std::string& name, ModelDef def) {
          default_register_model(name, std::move(def));
      }),
      get_animation([this](const ObjectRef& p) { return default_get_animation(p); }),
      set_model([this](const ObjectRef& p, const std::string& m) { default_set_model(p, m); }),
      set_textures([this](const ObjectRef& p, std::optional<std::vector<std::string>> t) {
          default_set_textures(p, std::move(t));
      }),
      set_animation([this](const ObjectRef& p, const std::string& a, std::optional<double> s) {
          default_set_animation(p, a, s);
      }) {}

// A name with no entry counts as unattached, and the lookup adds none.
bool PlayerApi::is_attached(std::string_view player_name) const {
    auto it = player_attached.find(player_name);
    return it != player_attached.end() && it->second;
}

// A second definition replaces the first for later lookups. Players already wearing the model
// don't get its new size or textures, because set_model returns early for the name they have.
void PlayerApi::default_register_model(const std::string& name, ModelDef def) {
    registered_models.insert_or_assign(name, std::move(def));
}

AnimationInfo PlayerApi::default_get_animation(const ObjectRef& player) const {
    AnimationInfo info;
    auto it = players_.find(player.get_player_name());
    if (it == players_.end()) return info;
    const PlayerModel& s = it->second;
    if (!s.model.empty()) info.model = s.model;
    info.textures = s.textures;
    if (!s.animation.empty()) info.animation = s.animation;
    return info;
}

// Null when the recorded name isn't registered, as after set_model with an unknown name. Callers
// must check for it.
const ModelDef* PlayerApi::model_of(const PlayerModel& state) const {
    auto it = registered_models.find(state.model);
    return it == registered_models.end() ? nullptr : &it->second;
}

void PlayerApi::default_set_model(const ObjectRef& player, const std::string& model_name) {
    std::optional<ObjectProperties> props = player.get_properties();
    if (!props) return;
    // Creates the record on a player's first model. It comes after the property check, so a
    // reference without properties leaves no record behind.
    PlayerModel& state = players_[player.get_player_name()];
    auto it = registered_models.find(model_name);
    if (it == registered_models.end()) {
        props->visual = "upright_sprite";
        props->textures = {"player.png", "player_back.png"};
        props->visual_size = {1, 2, 1};
        props->collisionbox = {-0.3, 0.0, -0.3, 0.3, 1.75, 0.3};
        props->stepheight = 0.6;
        props->eye_height = 1.625;
        player.set_properties(*props);
        state.model = model_name;
        return;
    }
    // Compared by name, so properties changed elsewhere since the model was given stay as they
    // are.
    if (state.model == model_name) return;
    const ModelDef& m = it->second;
    props->visual = "mesh";
    props->mesh = model_name;
    props->textures =
        state.textures ? *state.textures : m.textures.value_or(std::vector<std::string>{});
    props->visual_size = m.visual_size;
    props->collisionbox = m.collisionbox;
    props->stepheight = m.stepheight;
    props->eye_height = m.eye_height;
    player.set_properties(*props);
    // Recorded before set_animation runs, because that finds the frames of "stand" through the
    // recorded model name.
    state.model = model_name;
    set_animation(player, "stand", std::nullopt);
}

void PlayerApi::default_set_textures(const ObjectRef& player,
                                     std::optional<std::vector<std::string>> textures) {
    if (!player.is_player()) return;
    PlayerModel& state = players_[player.get_player_name()];
    if (!textures) {
        // The model's own list then becomes the player's recorded list, so a later set_model
        // carries it over to the next model.
        if (const ModelDef* m = model_of(state)) textures = m->textures;
        if (!textures) return;
    }
    state.textures = textures;
    std::optional<ObjectProperties> props = player.get_properties();
    if (!props) return;
    props->textures = *textures;
    player.set_properties(*props);
}

void PlayerApi::default_set_animation(const ObjectRef& player, const std::string& anim_name,
                                      std::optional<double> speed) {
    const Player* body = player.player();
    if (!body) return;
    auto sit = players_.find(body->name());
    if (sit == players_.end()) return;
    PlayerModel& state = sit->second;
    if (state.animation == anim_name) return;
    const ModelDef* m = model_of(state);
    if (!m) return;
    auto anim = m->animations.find(anim_name);
    if (anim == m->animations.end()) return;
    state.animation = anim_name;
    // A given speed of 0 is still a speed and is passed on; an absent one is replaced by the
    // model's.
    if (!speed) speed = m->animation_speed;
    if (speed)
        player.set_animation(anim->second, *speed, 0, true);
    else
        player.set_animation(anim->second);
}

// A request for the animation already playing is one comparison inside set_animation, so an
// idle player costs a lookup, a key read and that comparison.
void PlayerApi::animate(const ObjectRef& player, const Player& body, PlayerModel& state,
                        const ModelDef& model) {
    const PlayerControls& c = body.get_player_control();
    double speed = model.animation_speed.value_or(DEFAULT_SPEED);
    if (c.sneak) speed /= 2;
    const bool busy = c.dig || c.place;
    // Zero hit points win over the keys. No speed is passed, so sneak doesn't slow this animation.
    if (player.get_hp() == 0) {
        set_animation(player, "lay", std::nullopt);
    } else if (c.up || c.down || c.left || c.right) {
        auto was = sneaking_.find(body.name());
        if (was == sneaking_.end()) was = sneaking_.emplace(body.name(), false).first;
        // With a model speed of 30, pressing sneak during a walk finds false against true and
        // clears the recorded name, so set_animation accepts "walk" again at 15. Without the clear
        // it would return at the equal name and the walk would stay at 30.
        if (was->second != c.sneak) {
            // Restarts the walk at the new speed.
            state.animation.clear();
            was->second = c.sneak;
        }
        set_animation(player, busy ? "walk_mine" : "walk", speed);
    } else {
        set_animation(player, busy ? "mine" : "stand", speed);
    }
}

void PlayerApi::animate_players() {
    for (const ObjectRef& player : server().objects().players()) {
        // The name read in place: this runs for every player in every step.
        const Player* body = player.player();
        if (!body) continue;
        auto it = players_.find(body->name());
        // An attached player is skipped whole, so the animation chosen by whoever set the mark
        // stays.
        if (it == players_.end() || is_attached(body->name())) continue;
        const ModelDef* model = model_of(it->second);
        if (!model) continue;
        animate(player, *body, it->second, *model);
    }
}

void PlayerApi::on_join(const ObjectRef& player) {
    const std::string name = player.get_player_name();
    // Resets a mark left from an earlier visit, since leaving doesn't remove it.
    player_attached[name] = false;
    set_model(player, std::string(DEFAULT_MODEL));
    if (Player* p = player.player()) p->set_local_animation(character_local_animation());
}

void PlayerApi::load() {
    Server& s = server();
    register_model(std::string(DEFAULT_MODEL), character_model());

    s.callbacks().register_on_joinplayer(
        [this](const ObjectRef& player, std::optional<int64_t>) { on_join(player); });
    // A record kept over a leave would still hold the model name, and set_model would then return
    // early at the next join and give the new object no looks.
    s.callbacks().register_on_leaveplayer(
        [this](const ObjectRef& player, bool) { players_.erase(player.get_player_name()); });
    s.env().add_step_hook([this](double) { animate_players(); });

    KnockbackFn& knockback = s.routines().calculate_knockback();
    // The capture copies the former function before the assignment, so the wrapper calls that one
    // and not itself. The mark of the player being hit decides; the hitter's isn't looked at.
    knockback = [this, old = knockback](
                    const ObjectRef& player, const ObjectRef& hitter, double time_from_last_punch,
                    const ToolCapabilities& tool_caps, Vec3 dir, double distance, int damage) {
        if (is_attached(player.get_player_name())) return 0.0;
        return old(player, hitter, time_from_last_punch, tool_caps, dir, distance, damage);
    };
}

}  // namespace tessera::player_api
