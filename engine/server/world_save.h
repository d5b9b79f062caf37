#pragma once
// Saving the world without stalling the step. The main thread asks objects for their saved
// states and copies what changed (sections, whose cells the copies share until written, the
// id-to-name table, player records, world data);
// a thread of its own encodes the copy, from the first sections copied on, and commits it in
// one transaction on a second database connection. Until that commit ends, a section or world-data value it holds is read from the
// copy, never from the older row. One save is in flight at a time, so saves land in the order
// they were taken.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/pos.h"
#include "engine/storage/world_storage.h"

namespace tessera {

class Server;
class MapSection;

// Engine values kept in the world database beside the packages' data (ENGINE_DATA_PACKAGE).
inline constexpr const char* KEY_GAME_TIME = "game_time";
inline constexpr const char* KEY_TIME_OF_DAY = "time_of_day";
inline constexpr const char* KEY_DAY_COUNT = "day_count";

// A section whose only change is its objects' saved states is written by periodic saves at
// most this often (game seconds).
inline constexpr double STATES_ONLY_INTERVAL = 60;

class WorldSave {
public:
    explicit WorldSave(Server& server);
    ~WorldSave();  // waits for a save in flight
    WorldSave(const WorldSave&) = delete;
    WorldSave& operator=(const WorldSave&) = delete;

    // The open world: `reader` serves reads on the main thread, `writer` (a connection of its
    // own to the same database) the commits.
    void attach(WorldStorage& reader, std::unique_ptr<WorldStorage> writer);
    bool attached() const { return reader_ != nullptr; }

    // A periodic save: starts one in the background, or does nothing while one is in flight
    // (the next interval takes what changed meanwhile). Sections whose only change is their
    // objects' saved states are left while they were written less than a minute ago.
    void save_in_background();
    // Waits for a save in flight, then writes everything changed and waits for that too:
    // `save`, the exit save. false with `error` when either failed.
    bool save_now(std::string* error = nullptr);
    // Waits for a save in flight (a section leaving memory must not be read back older);
    // false with `error` when it failed, its sections then dirty again.
    bool wait(std::string* error = nullptr);
    // Takes the outcome of a save that finished, without waiting (once a step).
    void poll();
    bool in_flight() const { return job_ != nullptr; }

    // The copy a save in flight holds of a section, null when it holds none.
    const MapSection* in_flight_section(Pos section_pos) const;

    // World data of the packages: a change is kept here until a save has written it.
    std::optional<std::string> get_data(const std::string& package, const std::string& key);
    void set_data(const std::string& package, const std::string& key, std::optional<std::string> value);

private:
    struct Job;
    class Worker;
    // The main thread's part of a save: objects' saved states, then the copy, which the
    // worker starts to encode and write while it is taken.
    void start_save(bool states_too);
    // Applies the outcome of the finished job; false (logged) when its commit failed.
    bool finish(std::string* error);
    // The engine's own world data, written with every save.
    void put_engine_data(SaveBatch& batch);

    Server& server_;
    WorldStorage* reader_ = nullptr;
    std::unique_ptr<Worker> worker_;
    std::unique_ptr<Job> job_;  // in flight
    std::vector<SaveBatch::DataChange> pending_data_;
    std::shared_ptr<const std::vector<std::string>> names_;
    uint64_t names_revision_ = 0;
    double states_written_at_ = -STATES_ONLY_INTERVAL;
};

}  // namespace tessera
