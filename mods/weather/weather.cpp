/*
 * Samples four noise curves at one moment of the wall clock and turns them into clouds for each
 * player, adjusted by the humidity at that player's position. Loading decides whether the package
 * is active; if so, it starts a timer chain and a join callback, and both end in update. The
 * curves are read once per update and shared by the players, so the drift is common to them while
 * density and thickness differ from place to place.
 */
#include "mods/weather/weather.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/random.h"
#include "engine/core/setting_table.h"
#include "engine/core/value.h"
#include "engine/env/env.h"
#include "engine/mapgen/mapgen.h"
#include "engine/objects/object_table.h"
#include "engine/objects/player.h"
#include "engine/server/callbacks.h"
#include "engine/server/server.h"

namespace tessera::weather {

namespace {

// The order of the rows is fixed by update, which reads the curves by index: density, thickness,
// speed x, speed z.
struct CurveRow {
    double offset, scale;
    int32_t seed;
};

// offset scale seed
constexpr CurveRow kCurves[] = {
    {0.5, 0.5, 813},  // density, 0..1
    {0.5, 0.5, 96},   // thickness, 0..1
    {0, 1, 911923},   // speed along x, -1..1
    {0, 1, 5728},     // speed along z, -1..1
};

}  // namespace

CloudParams clouds_for(double h, double d, double k, double sx, double sz) {
    CloudParams c;
    // Humidity 0 gives 0.25, 50 gives 0.8 and 100 gives 1.35. The clamp below cuts the last to 1,
    // a value reached from a humidity of about 68.
    const double ceiling = 0.8 + ((h - 50) / 50) * 0.55;
    c.density = std::clamp(ceiling, 0.2, 1.0) * d;
    // Rounding down comes after scaling by k and before the minimum of 2. Humidity 60 with k 0.5
    // gives 19.2 * 0.5 = 9.6, so 9.
    c.thickness = std::max(2.0, std::floor(std::clamp(32 * h / 100, 8.0, 32.0) * k));
    c.speed_x = 4 * sx;
    c.speed_z = 4 * sz;
    return c;
}

Weather::Weather(Game& game) : Package(game) {}
Weather::~Weather() = default;

void Weather::load() {
    Server& s = server();
    s.setting_table().declare(
        "weather", {
                       {"enable_weather", SettingType::Bool, "true", 0, 0,
                        "clouds vary over time and with the humidity where each player stands"},
                   });
    const std::string mg = s.mapgen().get_mapgen_setting("mg_name").value_or("");
    // Returning here leaves the package inactive, with no timer and no join callback, so players
    // keep the clouds they have. The setting is declared above this read so that its default of
    // "true" is known.
    if (mg == "v6" || mg == "singlenode" || !s.setting_table().get_bool("enable_weather")) return;
    active_ = true;
    start_time_ = s.clocks().wall_seconds;
    // So that two runs of the server do not repeat the same weather.
    time_offset_ = s.random().next(0, MAX_TIME_OFFSET);
    // A delay of zero puts the first update in a later server step instead of inside load.
    s.env().after(0, [this] { cycle(); });
    // A newcomer never keeps the default clouds until the next cycle.
    s.callbacks().register_on_joinplayer(
        [this](const ObjectRef&, std::optional<int64_t>) { update(); });
}

void Weather::cycle() {
    update();
    // Each run schedules the next one, so load must start this chain only once; a second start
    // would double the updates.
    server().env().after(CYCLE, [this] { cycle(); });
}

void Weather::update() {
    Server& s = server();
    // The curves are built on the first call and kept. Without this check each update would append
    // four more, though only the first four are read.
    if (noises_.empty()) {
        for (const CurveRow& row : kCurves) {
            NoiseParams np;
            np.offset = row.offset;
            np.scale = row.scale;
            // Time advances by 1 per second, so a curve needs 600 seconds to cross one noise cell,
            // and an 8-second cycle moves it by about 1/75 of that.
            np.spread = {TSCALE, TSCALE, TSCALE};
            np.seed = row.seed;
            np.octaves = 1;
            np.persistence = 0;
            np.lacunarity = 2;
            noises_.emplace_back(np, s.seed());
        }
    }
    // Begins at minus the random offset and grows with the wall clock: with an offset of 1000, a
    // minute after load gives -940.
    const double t = static_cast<double>(s.clocks().wall_seconds - start_time_ - time_offset_);
    const double d = noises_[0].get2d(t, 0), k = noises_[1].get2d(t, 0);
    const double sx = noises_[2].get2d(t, 0), sz = noises_[3].get2d(t, 0);
    for (const ObjectRef& p : s.objects().players()) {
        Player* pl = p.player();
        const auto at = p.get_pos();
        // An entry without a player object or a position is skipped, and this has to happen before
        // `at` is dereferenced for the humidity.
        if (!pl || !at) continue;
        const CloudParams c = clouds_for(s.mapgen().get_humidity(at->round()), d, k, sx, sz);
        Value fields = Value::table();
        fields["density"] = c.density;
        fields["thickness"] = c.thickness;
        Value speed = Value::table();
        speed["x"] = c.speed_x;
        speed["z"] = c.speed_z;
        fields["speed"] = std::move(speed);
        // The table carries just these three fields; height and colour are left out, so the
        // player's own values for them stay.
        pl->set_clouds(fields);
    }
}

}  // namespace tessera::weather
