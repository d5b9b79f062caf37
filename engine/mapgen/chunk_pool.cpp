/*
 * Makes chunks on worker threads: request files a job under its position, work picks it from the
 * queue and makes the chunk without holding the lock, and take hands over the outcome and forgets
 * the job. The queue, the jobs, the idle count and the stop flag are shared under mutex_, and a
 * queued job has its position in both queue_ and jobs_, so the two change together.
 */
#include "engine/mapgen/chunk_pool.h"

#include <algorithm>
#include <exception>

#include "engine/mapgen/generator.h"
#include "engine/world/voxel_buffer.h"

namespace tessera::mapgen_detail {

ChunkOutcome attempt_chunk(const ChunkRecipe& recipe, Pos minp, VoxelBuffer& scratch) {
    ChunkOutcome o;
    try {
        o.chunk = make_chunk(recipe, minp, scratch);
    } catch (const std::exception& e) {
        o.error = e.what();
    } catch (...) {
        // Nothing may escape: an exception leaving a worker's thread function would end the
        // program.
        o.error = "unknown failure";
    }
    return o;
}

ChunkPool::ChunkPool(World& world, int threads) {
    workers_.reserve(static_cast<size_t>(threads));
    // The workers keep a reference to the world, which must outlive the pool.
    for (int i = 0; i < threads; ++i) workers_.emplace_back([this, &world] { work(world); });
}

ChunkPool::~ChunkPool() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
}

void ChunkPool::request(std::shared_ptr<const ChunkRecipe> recipe, Pos minp) {
    {
        std::lock_guard lock(mutex_);
        // For a position already known nothing changes, and the job keeps its first recipe.
        if (!jobs_.try_emplace(minp, Job{std::move(recipe), State::Queued, {}}).second) return;
        queue_.push_back(minp);
    }
    wake_.notify_one();
}

bool ChunkPool::has(Pos minp) const {
    std::lock_guard lock(mutex_);
    return jobs_.count(minp) > 0;
}

ChunkOutcome ChunkPool::take(Pos minp, VoxelBuffer& scratch) {
    std::unique_lock lock(mutex_);
    auto it = jobs_.find(minp);
    if (it == jobs_.end()) return {std::nullopt, "not requested"};
    if (it->second.state == State::Queued) {
        std::erase(queue_, minp);
        if (idle_ == 0) {
            // Every worker is busy: made here rather than waited for.
            std::shared_ptr<const ChunkRecipe> recipe = std::move(it->second.recipe);
            jobs_.erase(it);
            lock.unlock();
            return attempt_chunk(*recipe, minp, scratch);
        }
        // A free worker takes it next: the caller waits as long, and keeps its own time.
        queue_.push_front(minp);
        wake_.notify_all();
    }
    // The job must stay in jobs_ during the wait, as at throws when it is gone.
    ready_.wait(lock, [&] { return jobs_.at(minp).state == State::Done; });
    // Looked up again, since insertions during the wait may have invalidated the iterator.
    it = jobs_.find(minp);
    ChunkOutcome o = std::move(it->second.outcome);
    jobs_.erase(it);
    return o;
}

void ChunkPool::drop(Pos minp) {
    std::lock_guard lock(mutex_);
    auto it = jobs_.find(minp);
    if (it == jobs_.end()) return;
    if (it->second.state == State::Queued) std::erase(queue_, minp);
    // A running job finds itself gone when it ends.
    jobs_.erase(it);
}

void ChunkPool::drop_all() {
    std::lock_guard lock(mutex_);
    queue_.clear();
    jobs_.clear();
}

void ChunkPool::work(World& world) {
    VoxelBuffer scratch(world);
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        --idle_;
        if (stop_) return;
        const Pos minp = queue_.front();
        queue_.pop_front();
        Job& job = jobs_.at(minp);
        job.state = State::Running;
        // A share of its own keeps the recipe alive if the job is dropped while the lock is
        // released.
        std::shared_ptr<const ChunkRecipe> recipe = job.recipe;
        lock.unlock();
        ChunkOutcome o = attempt_chunk(*recipe, minp, scratch);
        recipe.reset();
        lock.lock();
        auto it = jobs_.find(minp);
        if (it == jobs_.end() || it->second.state != State::Running) continue;  // dropped
        it->second.outcome = std::move(o);
        it->second.state = State::Done;
        it->second.recipe.reset();
        // Wakes all takers, as each may be waiting for a different chunk.
        ready_.notify_all();
    }
}

}  // namespace tessera::mapgen_detail
