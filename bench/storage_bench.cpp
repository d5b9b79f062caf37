// Saving and loading 10,000 changed map sections through WorldStorage against bare SQLite doing
// the same in one transaction with prepared statements, same schema and pragmas. The program
// prints the ratio of each pair at the end; the goal is WorldStorage within 1.5x of bare.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/storage/world_storage.h"

namespace {

using namespace tessera;
namespace fs = std::filesystem;

// Four benchmarks run over one shared, fixed set of generated sections, so both storage layers
// write and read identical bytes. Each makes its own temporary directory, opens a store there and
// saves everything once untimed before its loop starts. RatioReporter collects the times while the
// benchmarks run, and main then looks them up by benchmark name to print the ratios. Names,
// registration options and lookup keys therefore have to change together.
constexpr int SECTION_COUNT = 10000;

struct Section {
    Pos pos;
    std::string blob;
};

// 2-4 KiB each: runs of repeated bytes between noise, roughly what compressed sections look like.
const std::vector<Section>& sections() {
    // Built on the first call, which each benchmark makes before its timed loop, and kept until
    // the program ends, so references and blob pointers into it stay valid.
    static const std::vector<Section> all = [] {
        std::vector<Section> out;
        out.reserve(SECTION_COUNT);
        uint32_t x = 12345;
        auto next = [&x] {
            x = x * 1664525u + 1013904223u;
            // The low bits of a power-of-two congruential generator repeat with short periods, so
            // the lowest eight are dropped before callers take remainders.
            return x >> 8;
        };
        for (int i = 0; i < SECTION_COUNT; ++i) {
            // Counts through a 25 x 20 x 20 box, which gives 10,000 distinct positions: i = 537
            // becomes (0, -9, -9) and the last, i = 9999, becomes (12, 9, 9). Another
            // SECTION_COUNT changes only how far z runs.
            Pos pos{i % 25 - 12, (i / 25) % 20 - 10, i / 500 - 10};
            std::string blob(2048 + next() % 2049, '\0');
            for (size_t j = 0; j < blob.size();) {
                char c = static_cast<char>(next());
                // About one draw in four starts a run of 1 to 32 equal bytes; otherwise a single
                // byte is written. The inner loop cuts a run that would pass the end of the blob.
                size_t run = next() % 4 == 0 ? 1 + next() % 32 : 1;
                for (; run > 0 && j < blob.size(); --run) blob[j++] = c;
            }
            out.push_back({pos, std::move(blob)});
        }
        return out;
    }();
    return all;
}

class BenchDir {
  public:
    // The process id keeps simultaneous runs apart, and clearing the path first removes what an
    // earlier process with the same id may have left. Declare a BenchDir before the store inside
    // it, so that the store closes before the directory is deleted.
    explicit BenchDir(const char* name)
        : path_(fs::temp_directory_path() /
                ("tessera_bench_" + std::string(name) + "_" + std::to_string(::getpid()))) {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~BenchDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

SaveBatch make_batch() {
    SaveBatch batch;
    for (const Section& s : sections()) batch.put_section(s.pos, s.blob);
    return batch;
}

// --- bare SQLite ----------------------------------------------------------------------------

class BareDb {
  public:
    explicit BareDb(const fs::path& file) {
        if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) fail("open");
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=NORMAL");
        exec("CREATE TABLE IF NOT EXISTS sections (pos INTEGER PRIMARY KEY, data BLOB NOT NULL)");
        // Preparing resolves table and column names, so the table has to exist by now.
        prepare(&insert_, "INSERT OR REPLACE INTO sections (pos, data) VALUES (?1, ?2)");
        prepare(&select_, "SELECT data FROM sections WHERE pos = ?1");
    }
    ~BareDb() {
        // Statements go before the connection, because sqlite3_close refuses to close one that
        // still has unfinalized statements.
        sqlite3_finalize(insert_);
        sqlite3_finalize(select_);
        sqlite3_close(db_);
    }

    void save_all() {
        // One transaction spans all the inserts; without it each would commit on its own and the
        // time would mostly measure commits.
        exec("BEGIN IMMEDIATE");
        for (const Section& s : sections()) {
            sqlite3_bind_int64(insert_, 1, *pack_section_pos(s.pos));
            // SQLITE_STATIC makes SQLite use the bytes in place without copying, which holds
            // because sections() outlives the statement.
            sqlite3_bind_blob64(insert_, 2, s.blob.data(), s.blob.size(), SQLITE_STATIC);
            if (sqlite3_step(insert_) != SQLITE_DONE) fail("insert");
            // A stepped statement accepts new bindings only after a reset.
            sqlite3_reset(insert_);
        }
        exec("COMMIT");
    }

    // Hands each blob out as a string of its own, as a caller of a loader receives it.
    size_t load_all() {
        size_t bytes = 0;
        for (const Section& s : sections()) {
            sqlite3_bind_int64(select_, 1, *pack_section_pos(s.pos));
            if (sqlite3_step(select_) != SQLITE_ROW) fail("select");
            const void* p = sqlite3_column_blob(select_, 0);
            // The column pointer is valid only until the statement is reset or stepped again, so
            // the bytes are copied out first.
            std::string blob(static_cast<const char*>(p),
                             static_cast<size_t>(sqlite3_column_bytes(select_, 0)));
            benchmark::DoNotOptimize(blob.data());
            bytes += blob.size();
            sqlite3_reset(select_);
        }
        return bytes;
    }

  private:
    [[noreturn]] void fail(const char* what) {
        std::fprintf(stderr, "bare sqlite %s: %s\n", what, sqlite3_errmsg(db_));
        std::exit(1);
    }
    void exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(sql);
    }
    void prepare(sqlite3_stmt** stmt, const char* sql) {
        if (sqlite3_prepare_v2(db_, sql, -1, stmt, nullptr) != SQLITE_OK) fail(sql);
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
};

// Returns null after marking the benchmark as failed; callers must then return without entering
// the timed loop.
std::unique_ptr<WorldStorage> open_world(const fs::path& dir, benchmark::State& state) {
    std::string error;
    auto world = WorldStorage::open(dir, true, &error);
    if (!world) state.SkipWithError(error.c_str());
    return world;
}

void set_counters(benchmark::State& state) {
    size_t bytes = 0;
    for (const Section& s : sections()) bytes += s.blob.size();
    state.SetItemsProcessed(state.iterations() * SECTION_COUNT);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

// Each save replaces the rows the untimed first save wrote, as a running world does.
void BM_Save_WorldStorage(benchmark::State& state) {
    BenchDir dir("save_world");
    auto world = open_world(dir.path(), state);
    if (!world) return;
    // Built once outside the loop, so the time covers commit and not the filling of the batch.
    const SaveBatch batch = make_batch();
    world->commit(batch);
    for (auto _ : state) {
        std::string error;
        if (!world->commit(batch, &error)) {
            state.SkipWithError(error.c_str());
            // SkipWithError does not leave the loop by itself.
            break;
        }
    }
    set_counters(state);
}

void BM_Save_BareSqlite(benchmark::State& state) {
    BenchDir dir("save_bare");
    BareDb db(dir.path() / "map.sqlite");
    db.save_all();
    for (auto _ : state) db.save_all();
    set_counters(state);
}

void BM_Load_WorldStorage(benchmark::State& state) {
    BenchDir dir("load_world");
    auto world = open_world(dir.path(), state);
    if (!world || !world->commit(make_batch())) return;
    for (auto _ : state) {
        size_t bytes = 0;
        for (const Section& s : sections()) {
            // Dereferenced directly, relying on the commit above having stored every position
            // asked for here.
            auto blob = world->load_section(s.pos);
            benchmark::DoNotOptimize(blob->data());
            bytes += blob->size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    set_counters(state);
}

void BM_Load_BareSqlite(benchmark::State& state) {
    BenchDir dir("load_bare");
    BareDb db(dir.path() / "map.sqlite");
    db.save_all();
    for (auto _ : state) benchmark::DoNotOptimize(db.load_all());
    set_counters(state);
}

// UseRealTime counts time spent waiting on the disk, and also appends "/real_time" to the name,
// which main's lookups include. Options that add another suffix, such as a fixed iteration count,
// would make the ratio silently disappear.
BENCHMARK(BM_Save_WorldStorage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Save_BareSqlite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Load_WorldStorage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Load_BareSqlite)->Unit(benchmark::kMillisecond)->UseRealTime();

// Prints as usual and keeps each benchmark's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions the median, which comes after the single runs, is the one kept.
        for (const Run& run : runs) {
            // A failed run leaves no entry, so main prints no ratio for its pair.
            if (run.error_occurred) continue;
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                times[run.run_name.str()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* what : {"Save", "Load"}) {
        auto ours = reporter.times.find(std::string("BM_") + what + "_WorldStorage/real_time");
        auto bare = reporter.times.find(std::string("BM_") + what + "_BareSqlite/real_time");
        // A benchmark filtered out on the command line is missing from the map, and a zero time
        // would divide by zero; either way the pair is skipped.
        if (ours == reporter.times.end() || bare == reporter.times.end() || bare->second <= 0)
            continue;
        double ratio = ours->second / bare->second;
        // The goal is tested on the unrounded ratio: 30 ms against 24 ms prints 1.25x, while 1.504
        // prints as 1.50x and is still marked. Missing the goal does not change the exit code.
        std::printf("%s of %d sections: WorldStorage / bare SQLite = %.2fx (goal <= 1.5x)%s\n",
                    what, SECTION_COUNT, ratio, ratio <= 1.5 ? "" : "  ABOVE GOAL");
    }
    benchmark::Shutdown();
    return 0;
}
