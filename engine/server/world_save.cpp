#include "engine/server/world_save.h"

#include "engine/server/media_ids.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/env/active_area.h"
#include "engine/env/env.h"
#include "engine/objects/object_table.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "engine/world/map.h"
#include "engine/world/section_codec.h"
#include "engine/world/world.h"

namespace tessera {

namespace {
// Sections are handed out in runs of this many to whichever encoding thread is free.
constexpr size_t SECTIONS_PER_RUN = 16;
}  // namespace

// What one save writes, copied on the main thread. The worker starts once `positions` and
// `names` are set and encodes the copies as they are taken: sections[i] is there for it once
// `copied` > i, and `batch` once `sealed`. Besides that it writes only the outcome. The main
// thread fills `sections` and `batch`, and reads them while the job is in flight.
struct WorldSave::Job {
    std::vector<Pos> positions;                         // sorted
    std::vector<std::unique_ptr<MapSection>> sections;  // the copies, in that order
    std::atomic<size_t> copied{0};
    std::shared_ptr<const ContentNames> names;
    SaveBatch batch;  // players and world data; the sections are encoded as they are written
    std::atomic<bool> sealed{false};
    size_t package_data_from = 0;  // batch.data from here on: the packages' changes
    bool ok = false;
    std::string error;

    // Waits until the copies of sections [0, end) are taken.
    void await_copies(size_t end) const {
        for (size_t c = copied.load(std::memory_order_acquire); c < end; c = copied.load(std::memory_order_acquire))
            copied.wait(c, std::memory_order_acquire);
    }
};

namespace {

// Threads kept for the encoding of saves. Threads made afresh for every save start beside the
// one that makes them and may share its processor for the whole save; kept ones wake where
// they last ran.
class HelperPool {
public:
    explicit HelperPool(size_t count) {
        for (size_t k = 0; k < count; ++k) {
            encoders_.push_back(std::make_unique<SectionEncoder>(SectionPacking::Strides));
            threads_.emplace_back([this, k] { serve(k); });
        }
    }
    ~HelperPool() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }
    HelperPool(const HelperPool&) = delete;
    HelperPool& operator=(const HelperPool&) = delete;

    // Runs `task(encoder)` on up to `count` of the threads, each with its own encoder; finish()
    // must follow before `task` goes.
    void start(const std::function<void(SectionEncoder&)>& task, size_t count) {
        {
            std::lock_guard lock(mutex_);
            task_ = &task;
            wanted_ = std::min(count, threads_.size());
            ++round_;
        }
        wake_.notify_all();
    }
    // Waits for the threads that took the task to return from it; those that have not taken
    // it by now do not.
    void finish() {
        std::unique_lock lock(mutex_);
        wanted_ = 0;
        done_.wait(lock, [this] { return running_ == 0; });
        task_ = nullptr;
    }

private:
    void serve(size_t k) {
        uint64_t seen = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || (round_ != seen && wanted_ > 0); });
            if (stop_) return;
            seen = round_;
            --wanted_;
            ++running_;
            const auto* task = task_;
            lock.unlock();
            (*task)(*encoders_[k]);
            lock.lock();
            if (--running_ == 0) done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(SectionEncoder&)>* task_ = nullptr;
    size_t wanted_ = 0, running_ = 0;
    uint64_t round_ = 0;
    bool stop_ = false;
    std::vector<std::unique_ptr<SectionEncoder>> encoders_;
    std::vector<std::thread> threads_;  // last: they start once the rest is ready
};

}  // namespace

// One thread for the encoding and commit of each save, on its own database connection, and
// helpers for the encoding.
class WorldSave::Worker {
public:
    explicit Worker(std::unique_ptr<WorldStorage> storage)
        : storage_(deferring_checkpoints(std::move(storage))), helpers_(helper_count()),
          thread_([this] { run(); }) {}
    ~Worker() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    void start(Job& job) {
        {
            std::lock_guard lock(mutex_);
            job_ = &job;
            done_ = false;
        }
        wake_.notify_all();
    }
    bool done() {
        std::lock_guard lock(mutex_);
        return done_;
    }
    void wait() {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return done_; });
    }

private:
    static std::unique_ptr<WorldStorage> deferring_checkpoints(std::unique_ptr<WorldStorage> storage) {
        storage->defer_checkpoints();
        return storage;
    }

    // How many threads encode a save besides the worker: with it half the processors at most
    // and never more than seven in all. A save is a burst of some 15 ms every few seconds, so
    // it may briefly share processors with the step thread and the chunk workers; with five in
    // all a save of 1,500 sections took 3-5 ms longer. A save too small to share out uses fewer
    // or none.
    static size_t helper_count() {
        const size_t cores = std::max(1u, std::thread::hardware_concurrency());
        return std::min(size_t{6}, cores / 2 > 0 ? cores / 2 - 1 : 0);
    }
    static size_t helpers_for(size_t sections) { return sections / (4 * SECTIONS_PER_RUN); }

    // Encoding is most of a save. The worker writes the sections in order inside the
    // transaction while helpers encode the runs from the first on; whenever the run it is to
    // write next is not ready, the worker encodes one itself: that run when nobody has taken
    // it, else the last run nobody has taken, which is written last. So every thread encodes
    // while there is encoding left and the worker writes whatever is ready; the stored bytes
    // and their order are what one thread would give. A run is encoded once the main thread
    // has copied its sections, and the records are written once it has taken them all.
    bool encode_and_commit(Job& job, WorldStorage& storage, std::string* error) {
        const size_t n = job.positions.size();
        const size_t runs = (n + SECTIONS_PER_RUN - 1) / SECTIONS_PER_RUN;
        struct alignas(64) Run {  // a cache line of its own: runs are filled side by side
            std::string bytes;         // its sections' stored bytes, back to back
            std::vector<size_t> ends;  // where each ends
        };
        std::vector<Run> encoded(runs);
        // Under `mutex`: runs front..back-1 are not taken yet; which runs are encoded.
        std::mutex mutex;
        std::condition_variable finished;
        size_t front = 0, back = runs;
        std::vector<char> ready(runs, 0);
        auto take_front = [&]() -> std::optional<size_t> {
            std::lock_guard lock(mutex);
            if (front >= back) return std::nullopt;
            return front++;
        };
        auto encode_run = [&](SectionEncoder& encoder, size_t r) {
            Run& run = encoded[r];
            const size_t end = std::min(n, (r + 1) * SECTIONS_PER_RUN);
            job.await_copies(end);
            run.ends.reserve(SECTIONS_PER_RUN);
            for (size_t i = r * SECTIONS_PER_RUN; i < end; ++i) {
                run.bytes.append(encoder.encode(*job.sections[i], *job.names));
                run.ends.push_back(run.bytes.size());
            }
            {
                std::lock_guard lock(mutex);
                ready[r] = 1;
            }
            finished.notify_all();
        };
        const std::function<void(SectionEncoder&)> help = [&](SectionEncoder& encoder) {
            while (const std::optional<size_t> r = take_front()) encode_run(encoder, *r);
        };
        helpers_.start(help, helpers_for(n));

        SectionEncoder& own = own_encoder_;
        auto copied_up_to = [&](size_t r) {
            return std::min(n, (r + 1) * SECTIONS_PER_RUN) <= job.copied.load(std::memory_order_acquire);
        };
        // The run to write next, encoded by whoever gets to it first.
        auto await_run = [&](size_t r) {
            for (;;) {
                size_t mine;
                {
                    std::unique_lock lock(mutex);
                    if (ready[r]) return;
                    if (front <= r && r < back) {
                        mine = front++;  // nobody has it: the first not taken, up to it
                    } else if (front < back && copied_up_to(back - 1)) {
                        mine = --back;  // a helper has it: meanwhile, one from the end
                    } else if (front < back && copied_up_to(front)) {
                        mine = front++;  // the end is not copied yet: the first not taken
                    } else {
                        finished.wait(lock, [&] { return ready[r] != 0; });
                        return;
                    }
                }
                encode_run(own, mine);
            }
        };
        auto blob_of = [&](size_t i) -> std::string_view {
            const size_t r = i / SECTIONS_PER_RUN, j = i % SECTIONS_PER_RUN;
            if (j == 0) await_run(r);
            const Run& run = encoded[r];
            const size_t begin = j == 0 ? 0 : run.ends[j - 1];
            return std::string_view(run.bytes).substr(begin, run.ends[j] - begin);
        };
        auto sealed = [&job] {
            while (!job.sealed.load(std::memory_order_acquire)) job.sealed.wait(false, std::memory_order_acquire);
        };
        const bool ok = storage.commit(job.batch, job.positions, blob_of, error, sealed);
        {
            std::lock_guard lock(mutex);
            back = front;  // after a failure, nobody starts another run
        }
        helpers_.finish();
        return ok;
    }

    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || (job_ && !done_); });
            if (stop_ && !(job_ && !done_)) return;
            Job& job = *job_;
            lock.unlock();
            job.ok = encode_and_commit(job, *storage_, &job.error);
            lock.lock();
            done_ = true;
            job_ = nullptr;
            wake_.notify_all();
            // The log is copied into the database once the save is done, not inside it.
            if (storage_->checkpoint_due()) {
                lock.unlock();
                storage_->checkpoint();
                lock.lock();
            }
        }
    }

    std::unique_ptr<WorldStorage> storage_;
    HelperPool helpers_;
    SectionEncoder own_encoder_{SectionPacking::Strides};
    std::mutex mutex_;
    std::condition_variable wake_;
    Job* job_ = nullptr;
    bool done_ = true;
    bool stop_ = false;
    std::thread thread_;  // last: it starts once the rest is ready
};

WorldSave::WorldSave(Server& server) : server_(server) {}

WorldSave::~WorldSave() { wait(); }

void WorldSave::attach(WorldStorage& reader, std::unique_ptr<WorldStorage> writer) {
    wait();
    worker_ = std::make_unique<Worker>(std::move(writer));
    reader_ = &reader;
}

void WorldSave::put_engine_data(SaveBatch& batch) {
    const std::string eng(ENGINE_DATA_PACKAGE);
    batch.set_data(eng, std::string(LOAD_ACTIONS_KEY), server_.env().lbm_record());
    batch.set_data(eng, KEY_GAME_TIME, std::to_string(server_.clocks().game_time));
    batch.set_data(eng, KEY_TIME_OF_DAY, std::to_string(server_.env().time_of_day()));
    batch.set_data(eng, KEY_DAY_COUNT, std::to_string(server_.env().get_day_count()));
    save_media_ids(batch, server_.sounds(), server_.particles());
}

void WorldSave::start_save(bool states_too) {
    const double now = server_.clocks().game_time;
    // Saved states are written by every save that writes their section, and by the periodic
    // save for the others only once a minute: until then nobody needs to be asked for them.
    const bool states_due =
        states_too || now - states_written_at_ >= STATES_ONLY_INTERVAL || now < states_written_at_;
    server_.objects().store_all(states_due);
    auto job = std::make_unique<Job>();
    Map& map = server_.world().map();
    const ActiveArea& area = server_.env().active_area();
    job->positions = map.dirty_sections();
    if (states_due) {
        const std::vector<Pos> stale = map.states_stale_sections();
        if (!stale.empty()) {
            job->positions.insert(job->positions.end(), stale.begin(), stale.end());
            std::sort(job->positions.begin(), job->positions.end());
        }
        states_written_at_ = now;
    }
    const Registry& registry = server_.registry();
    if (!names_ || names_revision_ != registry.revision() || names_->size() != registry.id_count()) {
        names_ = std::make_shared<const ContentNames>(content_names(registry));
        names_revision_ = registry.revision();
    }
    job->names = names_;
    const size_t n = job->positions.size();
    job->sections.resize(n);
    // The worker encodes each run of copies while the main thread takes the next.
    job_ = std::move(job);
    Job& taking = *job_;
    worker_->start(taking);
    for (size_t i = 0; i < n; ++i) {
        const Pos sp = taking.positions[i];
        MapSection* s = map.section(sp);
        s->prune_empty_meta();
        // Sections in play are current; one out of play keeps the time it left, so that it
        // makes up for its whole absence when it comes back.
        if (area.contains(sp) || s->timestamp() == TIMESTAMP_UNDEFINED) s->set_timestamp(now);
        // The cells are shared until the section is written again.
        taking.sections[i] = s->copy();
        // A write from here on makes it dirty again, for the next save.
        s->set_dirty(false);
        taking.copied.store(i + 1, std::memory_order_release);
        if ((i + 1) % SECTIONS_PER_RUN == 0 || i + 1 == n) taking.copied.notify_all();
    }
    // The records go into the same transaction, after the sections.
    server_.players().save_records(taking.batch);
    put_engine_data(taking.batch);
    taking.package_data_from = taking.batch.data.size();
    for (auto& d : pending_data_) taking.batch.data.push_back(std::move(d));
    pending_data_.clear();
    taking.sealed.store(true, std::memory_order_release);
    taking.sealed.notify_all();
}

bool WorldSave::finish(std::string* error) {
    std::unique_ptr<Job> job = std::move(job_);
    // The copies go: the sections they shared cells with have them to themselves again.
    job->sections.clear();
    if (job->ok) return true;
    server_.log().error("saving the world failed: " + job->error);
    if (error) *error = job->error;
    // Everything it held goes to the next save; a section changed since is dirty already.
    Map& map = server_.world().map();
    for (const Pos& sp : job->positions)
        if (MapSection* s = map.section(sp)) s->set_dirty();
    for (const auto& [name, record] : job->batch.players) server_.players().mark_unsaved(name);
    auto& data = job->batch.data;
    pending_data_.insert(pending_data_.begin(), std::make_move_iterator(data.begin() + job->package_data_from),
                         std::make_move_iterator(data.end()));
    return false;
}

void WorldSave::poll() {
    if (job_ && worker_->done()) finish(nullptr);
}

bool WorldSave::wait(std::string* error) {
    if (!job_) return true;
    worker_->wait();
    return finish(error);
}

void WorldSave::save_in_background() {
    if (!attached()) return;
    poll();
    if (in_flight()) return;
    start_save(false);
}

bool WorldSave::save_now(std::string* error) {
    if (!attached()) return true;  // an in-memory world has nothing to write
    // An earlier save's failure is logged; what it held is in this one.
    wait();
    start_save(true);
    return wait(error);
}

const MapSection* WorldSave::in_flight_section(Pos section_pos) const {
    if (!job_) return nullptr;
    const auto& v = job_->positions;
    auto it = std::lower_bound(v.begin(), v.end(), section_pos);
    return it != v.end() && *it == section_pos ? job_->sections[it - v.begin()].get() : nullptr;
}

std::optional<std::string> WorldSave::get_data(const std::string& package, const std::string& key) {
    auto newest = [&](const std::vector<SaveBatch::DataChange>& changes, size_t from)
        -> const SaveBatch::DataChange* {
        for (size_t i = changes.size(); i-- > from;)
            if (changes[i].package == package && changes[i].key == key) return &changes[i];
        return nullptr;
    };
    if (auto* d = newest(pending_data_, 0)) return d->value;
    if (job_)
        if (auto* d = newest(job_->batch.data, 0)) return d->value;
    if (!reader_) return std::nullopt;
    return reader_->get_data(package, key);
}

void WorldSave::set_data(const std::string& package, const std::string& key, std::optional<std::string> value) {
    pending_data_.push_back({package, key, std::move(value)});
}

}  // namespace tessera
