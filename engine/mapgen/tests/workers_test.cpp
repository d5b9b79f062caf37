// Chunks made on worker threads: the same blocks as on the caller's thread, written and
// announced in the caller's order, each request made once, failures retried once, and a
// generator that goes away with work queued.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/mapgen/mapgen.h"
#include "engine/world/world.h"

namespace tessera {
namespace {

struct Gen {
    Registry reg;
    Logger log{LogLevel::Info};
    World world{reg, log};
    MapGenerator gen{world, log};
    std::vector<Pos> announced;

    explicit Gen(int threads) {
        log.set_capture(true);
        reg.set_current_package("test");
        for (const char* n : {"test:stone", "test:water"}) {
            NodeDef d;
            d.name = n;
            reg.register_node(d);
        }
        reg.set_current_package("");
        reg.register_alias("mapgen_stone", "test:stone");
        reg.register_alias("mapgen_water_source", "test:water");
        MapgenParams p;
        p.mg_name = "biomes";
        p.seed = 5;
        p.chunksize = 2;  // 32-cell chunks keep the test quick
        gen.configure(p);
        gen.set_threads(threads);
        gen.add_generated_hook([this](Pos minp, Pos, uint32_t) {
            EXPECT_EQ(gen.last_chunk().minp, minp);
            announced.push_back(minp);
        });
    }
    Pos chunk(int i) const { return gen.chunk_min({i * 32, (i % 3) * 32 - 32, -i * 32}); }
    uint64_t hash(Pos minp) const {
        uint64_t h = 1469598103934665603ull;
        for (int z = 0; z < 32; ++z)
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x) {
                    const MapNode n = world.get_raw(minp + Pos{x, y, z});
                    h = (h ^ n.id ^ (uint64_t{n.param2} << 16)) * 1099511628211ull;
                }
        return h;
    }
};

TEST(ChunkWorkers, SameBlocksAsTheCallersThreadWrittenInTheCallersOrder) {
    Gen alone(0), pooled(4);
    ASSERT_EQ(pooled.gen.threads(), 4);
    std::vector<Pos> chunks;
    for (int i = 0; i < 8; ++i) chunks.push_back(pooled.chunk(i));
    for (const Pos& c : chunks) pooled.gen.request_chunk(c);
    // Finished in the reverse of the requests: the hooks follow the finishing order.
    for (auto it = chunks.rbegin(); it != chunks.rend(); ++it) EXPECT_TRUE(pooled.gen.finish_chunk(*it));
    for (const Pos& c : chunks) alone.gen.generate_chunk(c);
    EXPECT_EQ(pooled.announced, std::vector<Pos>(chunks.rbegin(), chunks.rend()));
    for (const Pos& c : chunks) EXPECT_EQ(pooled.hash(c), alone.hash(c)) << pos_to_string(c);
}

TEST(ChunkWorkers, AChunkRequestedTwiceIsMadeOnce) {
    Gen g(3);
    std::atomic<int> made{0};
    g.gen.set_before_make([&](Pos) { ++made; });
    const Pos c = g.chunk(1);
    g.gen.request_chunk(c);
    g.gen.request_chunk(c);
    EXPECT_TRUE(g.gen.finish_chunk(c));
    EXPECT_EQ(made.load(), 1);
    EXPECT_EQ(g.announced.size(), 1u);
}

TEST(ChunkWorkers, AChunkStillQueuedIsMadeByAFreeWorkerAndByTheCallerWhenNoneIsFree) {
    Gen g(1), alone(0);
    std::mutex m;
    std::vector<std::thread::id> makers;
    bool hold = false, held = false;
    std::condition_variable changed;
    const Pos busy = g.chunk(500), next = g.chunk(501);  // beyond those made before
    g.gen.set_before_make([&](Pos minp) {
        std::unique_lock lock(m);
        makers.push_back(std::this_thread::get_id());
        if (!hold || minp != busy) return;
        held = true;
        changed.notify_all();
        // Kept busy until the caller has its chunk (at most a while, so a fault fails the
        // test instead of hanging it).
        changed.wait_for(lock, std::chrono::seconds(20), [&] { return !hold; });
    });
    const std::thread::id caller = std::this_thread::get_id();
    auto make = [&](Pos c) {
        g.gen.request_chunk(c);
        return g.gen.finish_chunk(c);
    };
    auto last_maker = [&] {
        std::lock_guard lock(m);
        return makers.back();
    };
    // Once a chunk the caller waited for was made by the worker, the worker is waiting for
    // the next request when the caller is given the chunk. Until the worker has started, the
    // caller makes them.
    int i = 0;
    const auto start = std::chrono::steady_clock::now();
    for (;; ++i) {
        ASSERT_TRUE(make(g.chunk(i)));
        if (last_maker() != caller) break;
        ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "the worker never started";
    }
    // Asked for at once, a free worker still makes each one.
    for (int k = 1; k <= 4; ++k) {
        ASSERT_TRUE(make(g.chunk(i + k)));
        EXPECT_NE(last_maker(), caller) << "chunk " << i + k;
    }
    // The worker busy: the caller makes the next itself rather than waiting behind it.
    {
        std::lock_guard lock(m);
        hold = true;
    }
    g.gen.request_chunk(busy);
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return held; }));
    }
    EXPECT_TRUE(make(next));
    EXPECT_EQ(last_maker(), caller);
    {
        std::lock_guard lock(m);
        hold = false;
    }
    changed.notify_all();
    EXPECT_TRUE(g.gen.finish_chunk(busy));
    for (const Pos& c : {busy, next}) {
        alone.gen.generate_chunk(c);
        EXPECT_EQ(g.hash(c), alone.hash(c)) << pos_to_string(c);
    }
}

TEST(ChunkWorkers, AFailedChunkIsTriedOnceMoreThenLeftUngenerated) {
    struct Case {
        int threads;
        int failures;  // attempts that throw before one succeeds
        bool written;
    };
    for (const Case& k : {Case{0, 1, true}, Case{3, 1, true}, Case{0, 2, false}, Case{3, 5, false}}) {
        SCOPED_TRACE(::testing::Message() << k.threads << " threads, " << k.failures << " failures");
        Gen g(k.threads);
        std::atomic<int> attempts{0};
        g.gen.set_before_make([&](Pos) {
            if (attempts++ < k.failures) throw std::runtime_error("out of cheese");
        });
        const Pos c = g.chunk(2);
        g.gen.request_chunk(c);
        EXPECT_EQ(g.gen.finish_chunk(c), k.written);
        EXPECT_EQ(attempts.load(), k.written ? k.failures + 1 : 2);
        const std::string where = "generating the chunk at " + pos_to_string(c);
        EXPECT_TRUE(g.log.has_captured(LogLevel::Warning, where + " failed (out of cheese); trying once more"));
        EXPECT_EQ(g.log.has_captured(LogLevel::Error,
                                     where + " failed again (out of cheese); the chunk is left ungenerated"),
                  !k.written);
        // Never half-written: the chunk is whole or absent.
        EXPECT_EQ(g.world.map().has_section(section_of(c)), k.written);
        EXPECT_EQ(g.world.map().has_section(section_of(c + Pos{31, 31, 31})), k.written);
        EXPECT_EQ(g.announced.size(), k.written ? 1u : 0u);
        if (!k.written) {
            // Left be: a later request makes no new attempt.
            g.gen.request_chunk(c);
            EXPECT_FALSE(g.gen.finish_chunk(c));
            EXPECT_EQ(attempts.load(), 2);
        }
    }
}

TEST(ChunkWorkers, GoingAwayWithWorkQueuedDropsItCleanly) {
    std::atomic<int> made{0};
    {
        Gen g(2);
        g.gen.set_before_make([&](Pos) { ++made; });
        for (int i = 0; i < 40; ++i) g.gen.request_chunk(g.chunk(i));
        g.gen.set_threads(2);  // unchanged: the work stays
        EXPECT_TRUE(g.gen.finish_chunk(g.chunk(39)));
    }
    EXPECT_LE(made.load(), 40);
    // Fewer threads: the old workers' queue is dropped, and chunks are still made on demand.
    Gen g(4);
    for (int i = 0; i < 10; ++i) g.gen.request_chunk(g.chunk(i));
    g.gen.set_threads(1);
    EXPECT_TRUE(g.gen.finish_chunk(g.chunk(3)));
    EXPECT_EQ(g.announced, std::vector<Pos>{g.chunk(3)});
}

TEST(ChunkWorkers, NewSettingsDropTheWorkUnderWayAndTheChunksGivenUp) {
    Gen g(3), fresh(0);
    MapgenParams p = g.gen.params();
    p.seed = 9;
    fresh.gen.configure(p);
    const Pos given_up = g.chunk(4), asked = g.chunk(5);
    g.gen.set_before_make([&](Pos minp) {
        if (minp == given_up) throw std::runtime_error("no");
    });
    EXPECT_FALSE(g.gen.finish_chunk(given_up));
    g.gen.set_before_make(nullptr);
    g.gen.request_chunk(asked);  // made for seed 5, perhaps already
    g.gen.configure(p);
    EXPECT_TRUE(g.gen.finish_chunk(asked));
    EXPECT_TRUE(g.gen.finish_chunk(given_up));
    for (const Pos& c : {asked, given_up}) {
        fresh.gen.generate_chunk(c);
        EXPECT_EQ(g.hash(c), fresh.hash(c)) << pos_to_string(c);
    }
}

}  // namespace
}  // namespace tessera
