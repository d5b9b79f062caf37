#pragma once
// The `weather` package: every player's clouds follow four slow noise curves over the wall
// clock, shared by all, with density and thickness scaled by the humidity where the player
// stands. Nothing but the clouds' parameters changes.
#include <cstdint>
#include <vector>

#include "engine/core/noise.h"
#include "engine/host/package.h"

namespace tessera::weather {

struct CloudParams {
    double density = 0;
    double thickness = 0;
    double speed_x = 0, speed_z = 0;
};

// The clouds at humidity h (nominally 0..100) for the curves' values: density d and
// thickness k (0..1), speeds sx and sz (-1..1).
CloudParams clouds_for(double h, double d, double k, double sx, double sz);

class Weather : public Package {
public:
    static constexpr double TSCALE = 600;  // seconds: the spread of every curve
    static constexpr double CYCLE = 8;     // seconds between updates
    static constexpr int MAX_TIME_OFFSET = 300000;

    explicit Weather(Game& game);
    ~Weather() override;
    void load() override;

    // Sets the clouds of every connected player from the curves at this moment.
    void update();
    bool active() const { return active_; }

private:
    void cycle();

    bool active_ = false;
    int64_t start_time_ = 0;
    int time_offset_ = 0;
    // density, thickness, speed x, speed z; made at the first update.
    std::vector<Noise> noises_;
};

}  // namespace tessera::weather
