#pragma once
// Worker threads that make chunks (inside the map generator, not for packages). Each worker has
// its own work area; a job reads only its recipe, which no one changes while it is shared.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/core/pos.h"
#include "engine/mapgen/registries.h"

namespace tessera {

class World;

namespace mapgen_detail {

struct ChunkRecipe;

// One attempt at a chunk: the chunk, or what went wrong.
struct ChunkOutcome {
    std::optional<GeneratedChunk> chunk;
    std::string error;
};

// Makes one chunk, turning an exception into an outcome that names it.
ChunkOutcome attempt_chunk(const ChunkRecipe& recipe, Pos minp, VoxelBuffer& scratch);

class ChunkPool {
public:
    ChunkPool(World& world, int threads);
    // Queued chunks are dropped; those being made are waited for.
    ~ChunkPool();
    ChunkPool(const ChunkPool&) = delete;
    ChunkPool& operator=(const ChunkPool&) = delete;

    // Queues the chunk unless it is queued, being made or made already.
    void request(std::shared_ptr<const ChunkRecipe> recipe, Pos minp);
    bool has(Pos minp) const;
    // The outcome of a requested chunk. One still queued goes to the front of the queue for a
    // free worker, or, with every worker busy, is made on the calling thread with `scratch`.
    ChunkOutcome take(Pos minp, VoxelBuffer& scratch);
    // Forgets the chunk (a worker making it finishes into nothing).
    void drop(Pos minp);
    // Forgets every chunk (their recipe is out of date).
    void drop_all();
    int threads() const { return static_cast<int>(workers_.size()); }

private:
    enum class State { Queued, Running, Done };
    struct Job {
        std::shared_ptr<const ChunkRecipe> recipe;
        State state = State::Queued;
        ChunkOutcome outcome;
    };
    void work(World& world);

    mutable std::mutex mutex_;
    std::condition_variable wake_;   // workers: a job was queued, or stop
    std::condition_variable ready_;  // takers: a job is done
    std::deque<Pos> queue_;
    std::unordered_map<Pos, Job, PosHash> jobs_;
    bool stop_ = false;
    int idle_ = 0;  // workers waiting for a job
    std::vector<std::thread> workers_;
};

}  // namespace mapgen_detail
}  // namespace tessera
