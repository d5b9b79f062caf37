#include "engine/env/env.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <typeinfo>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/setting_table.h"
#include "engine/env/active_area.h"
#include "engine/world/world.h"

namespace tessera {

// The kinds a set of actions takes, resolved from the registry.
struct Env::AbmPlan {
    std::vector<size_t> actions;
    // Per content id, the positions in `actions` of the actions that take it.
    std::vector<std::vector<uint16_t>> by_id;
    // Per content id: some action takes it; one entry more than `by_id`, taken by nothing.
    std::vector<uint8_t> taken;
    uint64_t mask = 0;           // the kinds taken, as MapSection::kind_mask() bits
    std::vector<ContentFilter> neighbors;
    std::vector<ContentId> ids;  // the kinds taken, ascending
};

namespace {

// Passes over many sections fetch them ahead in two stages: a section's first bytes and the
// place of its kind counts FAR_AHEAD sections ahead, the kind counts themselves NEAR_AHEAD
// sections ahead, where the first stage has brought the place they lie at. The area's list
// holds each section's kind bits, so only sections whose bits meet the pass's kinds are
// fetched at all.
constexpr size_t FAR_AHEAD = 16;
constexpr size_t NEAR_AHEAD = 8;

void fetch_section(const ActiveArea::Entry& e, uint64_t mask) {
    if (!e.section || !(e.kinds & mask)) return;
    __builtin_prefetch(e.section);
    __builtin_prefetch(&e.section->kind_counts());
}

// The kind counts of a section whose kind bits meet `mask`.
void fetch_kind_counts(const ActiveArea::Entry& e, uint64_t mask) {
    if (e.section && (e.kinds & mask)) __builtin_prefetch(e.section->kind_counts().data());
}

}  // namespace

struct Env::Delayed {
    uint64_t made_in_step = 0;
    std::function<void()> fn;
    std::shared_ptr<detail::DelayedState> state;
};

Env::Env(World& world, Logger& logger)
    : world_(world),
      logger_(logger),
      own_area_(std::make_unique<ActiveArea>(world.map())),
      area_(own_area_.get()),
      own_rng_(std::make_unique<PcgRandom>(0x5eed)),
      rng_(own_rng_.get()),
      pcg_(own_rng_.get()) {
    own_area_->set_everything(true);
    own_area_->set_clock([this] { return stamp_time(); });
}

Env::~Env() {
    if (area_ != own_area_.get()) area_->set_clock(nullptr);
}

void Env::set_active_area(ActiveArea& area) {
    if (area_ != own_area_.get()) area_->set_clock(nullptr);
    area_ = &area;
    // Sections leaving it are stamped with this world's game time.
    area_->set_clock([this] { return stamp_time(); });
}

// --- time ---------------------------------------------------------------------------------

bool Env::set_time_of_day(double t) {
    if (!(t >= 0 && t <= 1)) return false;
    if (t == 1) t = 0;
    // Time only runs forward: an earlier hour is the next day's.
    if (t < time_of_day_) ++day_count_;
    time_of_day_ = t;
    return true;
}

void Env::set_time_speed(double speed) {
    if (std::isfinite(speed)) time_speed_ = std::max(0.0, speed);
}

void Env::declare_settings(SettingTable& table) {
    table.declare("env", {
        {"time_speed", SettingType::Number, "72", 0, 1e6,
         "game minutes per real minute (0 stops the clock)"},
    });
    set_time_speed(table.get_number("time_speed"));
    table.watch({"time_speed"}, [this, &table] { set_time_speed(table.get_number("time_speed")); });
}

// --- hooks and delayed calls ---------------------------------------------------------------

DelayedCall Env::after(double seconds, std::function<void()> fn) {
    auto d = std::make_unique<Delayed>();
    d->made_in_step = step_count_;
    d->fn = std::move(fn);
    d->state = std::make_shared<detail::DelayedState>();
    DelayedCall handle(d->state);
    const double delay = seconds > 0 ? seconds : 0;  // also turns NaN into 0
    // multimap keeps equal keys in insertion order: ties run in the order they were made.
    delayed_.emplace(delayed_time_ + delay, std::move(d));
    return handle;
}

void Env::run_delayed() {
    std::vector<std::unique_ptr<Delayed>> due;
    for (auto it = delayed_.begin(); it != delayed_.end() && it->first <= delayed_time_;) {
        if (it->second->state->cancelled) {
            it = delayed_.erase(it);
        } else if (it->second->made_in_step >= step_count_) {
            ++it;  // made during this step: waits for the next one
        } else {
            due.push_back(std::move(it->second));
            it = delayed_.erase(it);
        }
    }
    for (auto& d : due) {
        if (d->state->cancelled) continue;  // cancelled by an earlier call of this batch
        d->state->done = true;
        d->fn();
    }
}

// --- the step -----------------------------------------------------------------------------

void Env::step(double dtime) {
    if (!(dtime >= 0)) dtime = 0;
    ++step_count_;
    introduce_lbms();

    const double step_start = clocks_->game_time;
    // What leaves the area or memory during the step was last current when the step began.
    step_start_ = step_start;
    in_step_ = true;
    struct StepEnd {
        bool& flag;
        ~StepEnd() { flag = false; }
    } step_end{in_step_};
    clocks_->game_time += dtime;
    time_of_day_ += dtime * time_speed_ / 86400.0;
    if (time_of_day_ >= 1) {
        const double days = std::floor(time_of_day_);
        day_count_ += static_cast<int64_t>(days);
        time_of_day_ -= days;
    }

    hooks_.run_all(dtime);

    delayed_time_ += dtime;
    run_delayed();

    // Sections that came into play since the last step make up for the time they were away.
    // The active list is taken once per step: sections that go away meanwhile are skipped,
    // those that arrive wait for the next step. Sections in the area are current; their time
    // is written when they leave it, and by each save.
    area_->update();
    ActiveArea::Hold hold(*area_);
    for (Pos p : take_newly_active()) catch_up(p, step_start);
    run_abms(dtime);

    run_lbms();
    run_timers(dtime);
}

// --- active sections ----------------------------------------------------------------------

void Env::set_active_sections(std::vector<Pos> section_positions) {
    area_->set_everything(false);
    area_->set_sections(std::move(section_positions));
}

std::vector<Pos> Env::current_active() const { return area_->loaded_sections(); }

std::vector<Pos> Env::active_sections() const { return current_active(); }

std::vector<Pos> Env::take_newly_active() {
    std::vector<Pos> out = area_->take_entered();
    if (reloaded_.empty()) return out;
    // Put back in place through storage while the area kept its position listed.
    for (Pos p : reloaded_)
        if (area_->find(p)) out.push_back(p);
    reloaded_.clear();
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

void Env::set_object_counter(std::function<int(Pos)> counter) { object_counter_ = std::move(counter); }

int Env::count_objects(Pos section_pos) const {
    return object_counter_ ? object_counter_(section_pos) : 0;
}

void Env::set_random(RandomGenerator& rng) {
    rng_ = &rng;
    // The generator of the server draws inline; any other one through its own next().
    pcg_ = typeid(rng) == typeid(PcgRandom) ? static_cast<PcgRandom*>(&rng) : nullptr;
}

// --- periodic block actions ---------------------------------------------------------------

void Env::register_abm(PeriodicAction action) {
    abms_.push_back(std::move(action));
    abm_rounds_.emplace_back();
}

void Env::run_abms(double dtime) {
    const std::vector<ActiveArea::Entry>& active = area_->entries();
    const uint64_t generation = area_->generation();
    // (place in the area's list, action) for this step, as the place above the action: in
    // sorted order they go section by section in map order, each with its actions in
    // registration order. The section is reached through the list, whose entry turns null
    // if it leaves memory meanwhile.
    std::vector<uint64_t>& visits = abm_visits_;
    visits.clear();
    auto visit = [&](size_t place, size_t action) {
        visits.push_back(static_cast<uint64_t>(place) << 32 | action);
    };
    auto take = [&](AbmRound& r, size_t i, bool all) {
        const size_t size = r.sections.size();
        size_t upto = size;
        if (!all && r.progress < 1) {
            // The sections whose start the share gone has passed (the starts grow).
            const double gone = r.progress * static_cast<double>(r.total);
            upto = r.next;
            while (upto < size && static_cast<double>(r.starts[upto]) < gone) ++upto;
        }
        // A section that held none of the kinds when the round began is visited only if it
        // holds some now (its first bytes tell); sections that left the active area since the
        // round began wait for their return.
        const uint64_t mask = single_plan(i).mask;
        auto wanted = [&](size_t n, const ActiveArea::Entry& e) {
            return e.section && (r.found[n] || (e.kinds & mask));
        };
        if (r.generation == generation) {
            for (; r.next < upto; ++r.next) {
                const uint32_t place = r.places[r.next];
                if (wanted(r.next, active[place])) visit(place, i);
            }
            return;
        }
        for (; r.next < upto; ++r.next)
            if (const ActiveArea::Entry* e = area_->find(r.sections[r.next]))
                if (wanted(r.next, *e)) visit(static_cast<size_t>(e - active.data()), i);
    };
    const size_t count = abms_.size();
    std::vector<size_t>& due = abm_due_;
    due.clear();
    for (size_t i = 0; i < count; ++i) {
        const double interval = abms_[i].interval;
        if (!(interval > 0)) {
            for (size_t k = 0; k < active.size(); ++k)
                if (active[k].section) visit(k, i);
            continue;
        }
        AbmRound& r = abm_rounds_[i];
        r.timer += dtime;
        const bool is_due = r.timer >= interval;
        if (r.next < r.sections.size()) {
            r.progress += dtime / interval;
            take(r, i, is_due);  // a round ends before the next one begins
        }
        if (!is_due) continue;
        // One round per step at most: a step far longer than the interval does not repeat it.
        r.timer = std::fmod(r.timer - interval, interval);
        r.sections.clear();
        r.places.clear();
        r.found.clear();
        r.starts.clear();
        r.total = 0;
        r.next = 0;
        r.generation = generation;
        due.push_back(i);
    }
    if (!due.empty()) {
        // The rounds beginning now weigh the sections in one pass, each section read once.
        std::vector<const AbmPlan*> plans;
        uint64_t due_mask = 0;
        for (size_t i : due) {
            plans.push_back(&single_plan(i));
            due_mask |= plans.back()->mask;
        }
        const size_t n = active.size();
        for (size_t k = 0; k < std::min(FAR_AHEAD, n); ++k) fetch_section(active[k], due_mask);
        for (size_t k = 0; k < std::min(NEAR_AHEAD, n); ++k) fetch_kind_counts(active[k], due_mask);
        for (size_t k = 0; k < n; ++k) {
            if (k + FAR_AHEAD < n) fetch_section(active[k + FAR_AHEAD], due_mask);
            if (k + NEAR_AHEAD < n) fetch_kind_counts(active[k + NEAR_AHEAD], due_mask);
            const ActiveArea::Entry& e = active[k];
            if (!e.section) continue;
            const uint64_t mask = e.kinds;
            for (size_t d = 0; d < due.size(); ++d) {
                const uint64_t cells = (mask & plans[d]->mask) ? wanted_cells(*plans[d], *e.section) : 0;
                AbmRound& r = abm_rounds_[due[d]];
                r.sections.push_back(e.pos);
                r.places.push_back(static_cast<uint32_t>(k));
                r.found.push_back(cells > 0);
                r.starts.push_back(r.total);
                r.total += 1 + cells;
            }
        }
        for (size_t i : due) {
            AbmRound& r = abm_rounds_[i];
            r.progress = dtime / abms_[i].interval;
            take(r, i, false);
        }
    }
    if (visits.empty()) return;

    std::sort(visits.begin(), visits.end());
    visits.erase(std::unique(visits.begin(), visits.end()), visits.end());
    AbmRun which;
    auto place_of = [&](size_t v) { return static_cast<size_t>(visits[v] >> 32); };
    // Most visits end at the section's first bytes (none of the kinds wanted): those of the
    // visits ahead are fetched meanwhile.
    const size_t n = visits.size();
    constexpr uint64_t ANY = ~uint64_t{0};
    for (size_t v = 0; v < std::min(FAR_AHEAD, n); ++v) fetch_section(active[place_of(v)], ANY);
    for (size_t v = 0; v < std::min(NEAR_AHEAD, n); ++v) fetch_kind_counts(active[place_of(v)], ANY);
    for (size_t v = 0; v < n;) {
        const size_t place = place_of(v);
        which.clear();
        for (; v < n && place_of(v) == place; ++v) {
            if (v + FAR_AHEAD < n) fetch_section(active[place_of(v + FAR_AHEAD)], ANY);
            if (v + NEAR_AHEAD < n) fetch_kind_counts(active[place_of(v + NEAR_AHEAD)], ANY);
            const size_t action = static_cast<uint32_t>(visits[v]);
            which.emplace_back(action, abms_[action].chance);
        }
        if (MapSection* s = active[place].section) visit_section(plan_for(which), which, *s);
    }
}

bool Env::run_abm_now(std::string_view label) {
    for (size_t i = 0; i < abms_.size(); ++i)
        if (abms_[i].label == label) {
            const AbmRun which{{i, abms_[i].chance}};
            const AbmPlan plan = make_plan(which);
            area_->update();
            ActiveArea::Hold hold(*area_);
            const std::vector<ActiveArea::Entry>& active = area_->entries();
            for (size_t k = 0; k < active.size(); ++k)
                if (MapSection* s = active[k].section) visit_section(plan, which, *s);
            return true;
        }
    return false;
}

void Env::catch_up(Pos section_pos, double step_start) {
    MapSection* s = world_.map().section(section_pos);
    if (!s) return;
    NodeTimerSchedule& timers = world_.map().timer_schedule();
    // Its timers (frozen while it was away) start at this step's timer pass.
    timers.wake(*s);
    const double stamp = s->timestamp();
    if (stamp < 0 || !(stamp < step_start)) return;
    const double missed = step_start - stamp;

    timers.add_elapsed(*s, missed);

    AbmRun which;
    for (size_t i = 0; i < abms_.size(); ++i) {
        const PeriodicAction& a = abms_[i];
        if (!a.catch_up || !(a.interval > 0)) continue;
        const double intervals = std::floor(missed / a.interval);
        if (intervals < 1) continue;
        const double chance = std::max(1.0, std::floor(a.chance / intervals));
        which.emplace_back(i, static_cast<int>(chance));
    }
    if (!which.empty()) apply_abms(*s, which);
}

void Env::apply_abms(MapSection& section, const AbmRun& which) {
    visit_section(plan_for(which), which, section);
}

Env::AbmPlan Env::make_plan(const AbmRun& which) const {
    const Registry& reg = world_.registry();
    AbmPlan plan;
    plan.neighbors.reserve(which.size());
    for (size_t k = 0; k < which.size(); ++k) {
        const PeriodicAction& a = abms_[which[k].first];
        plan.actions.push_back(which[k].first);
        for (ContentId id : reg.ids_matching(a.nodenames, a.stored_names)) {
            if (id >= plan.by_id.size()) plan.by_id.resize(static_cast<size_t>(id) + 1);
            plan.by_id[id].push_back(static_cast<uint16_t>(k));
        }
        plan.neighbors.emplace_back(reg, a.neighbors);
    }
    finish_plan(plan);
    return plan;
}

void Env::finish_plan(AbmPlan& plan) {
    // One more entry, taken by nothing, for the ids beyond the last one taken.
    plan.taken.assign(plan.by_id.size() + 1, 0);
    for (size_t id = 0; id < plan.by_id.size(); ++id) {
        plan.taken[id] = !plan.by_id[id].empty();
        if (!plan.taken[id]) continue;
        plan.mask |= MapSection::kind_bit(static_cast<ContentId>(id));
        plan.ids.push_back(static_cast<ContentId>(id));
    }
}

// Built from the actions' own plans, so that the registry is searched once per action and
// not again for every set of actions that meets in a section.
Env::AbmPlan Env::joined_plan(const AbmRun& which) {
    AbmPlan plan;
    plan.neighbors.reserve(which.size());
    for (size_t k = 0; k < which.size(); ++k) {
        const AbmPlan& one = single_plan(which[k].first);
        plan.actions.push_back(which[k].first);
        if (!one.ids.empty() && one.ids.back() >= plan.by_id.size())
            plan.by_id.resize(static_cast<size_t>(one.ids.back()) + 1);
        for (ContentId id : one.ids) plan.by_id[id].push_back(static_cast<uint16_t>(k));
        plan.neighbors.push_back(one.neighbors.front());
    }
    finish_plan(plan);
    return plan;
}

const Env::AbmPlan& Env::plan_for(const AbmRun& which) {
    auto same_actions = [&](const AbmPlan& p) {
        if (p.actions.size() != which.size()) return false;
        for (size_t k = 0; k < which.size(); ++k)
            if (p.actions[k] != which[k].first) return false;
        return true;
    };
    // Sets of actions come in few combinations; a registry change makes them all stale.
    const uint64_t revision = world_.registry().revision();
    if (revision != abm_plans_revision_ || abm_plans_.size() >= 64) {
        abm_plans_.clear();
        abm_plans_revision_ = revision;
    }
    for (const auto& p : abm_plans_)
        if (same_actions(*p)) return *p;
    abm_plans_.push_back(std::make_unique<AbmPlan>(joined_plan(which)));
    return *abm_plans_.back();
}

const Env::AbmPlan& Env::single_plan(size_t i) {
    const uint64_t revision = world_.registry().revision();
    if (revision != abm_single_plans_revision_) {
        abm_single_plans_.clear();
        abm_single_plans_revision_ = revision;
    }
    if (abm_single_plans_.size() <= i) abm_single_plans_.resize(abms_.size());
    if (!abm_single_plans_[i])
        abm_single_plans_[i] = std::make_unique<AbmPlan>(make_plan(AbmRun{{i, abms_[i].chance}}));
    return *abm_single_plans_[i];
}

uint64_t Env::wanted_cells(const AbmPlan& plan, const MapSection& section) {
    if (!(section.kind_mask() & plan.mask)) return 0;
    uint64_t cells = 0;
    const size_t id_end = plan.by_id.size();
    for (const MapSection::KindCount& k : section.kind_counts())
        if (k.id < id_end && plan.taken[k.id]) cells += k.count;
    return cells;
}

namespace {

// Which cells of a run of 64 hold a kind wanted: up to four kinds compared with the ids side by
// side, more through the plan's table (whose last entry, taken by no id, stands for every id
// beyond it).
struct CellFilter {
    static constexpr int FEW = 4;
    ContentId kinds[FEW] = {};
    int count = 0;  // FEW + 1: the table
    const uint8_t* taken = nullptr;
    size_t id_end = 0;

    void use_table(const uint8_t* t, size_t end) {
        count = FEW + 1;
        taken = t;
        id_end = end;
    }

    uint64_t bits(const ContentId* ids) const {
        switch (count) {
            case 1: return few<1>(ids);
            case 2: return few<2>(ids);
            case 3: return few<3>(ids);
            case 4: return few<4>(ids);
            default: return table(ids);
        }
    }

    template <int N>
    uint64_t few(const ContentId* ids) const {
        uint64_t out = 0;
#if defined(__SSE2__)
        __m128i want[N];
        for (int k = 0; k < N; ++k) want[k] = _mm_set1_epi16(static_cast<short>(kinds[k]));
        for (int q = 0; q < 64; q += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ids + q));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ids + q + 8));
            __m128i ha = _mm_cmpeq_epi16(a, want[0]), hb = _mm_cmpeq_epi16(b, want[0]);
            for (int k = 1; k < N; ++k) {
                ha = _mm_or_si128(ha, _mm_cmpeq_epi16(a, want[k]));
                hb = _mm_or_si128(hb, _mm_cmpeq_epi16(b, want[k]));
            }
            const auto m = static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(ha, hb)));
            out |= uint64_t{m} << q;
        }
#else
        for (int j = 0; j < 64; ++j) {
            bool hit = false;
            for (int k = 0; k < N; ++k) hit |= ids[j] == kinds[k];
            out |= uint64_t{hit} << j;
        }
#endif
        return out;
    }

    uint64_t table(const ContentId* ids) const {
        uint64_t out = 0;
        for (int j = 0; j < 64; ++j) out |= uint64_t{taken[ids[j] < id_end ? ids[j] : id_end]} << j;
        return out;
    }
};

}  // namespace

void Env::visit_section(const AbmPlan& plan, const AbmRun& which, MapSection& section) {
    Map& map = world_.map();
    const Pos spos = section.pos();
    const MapSection* s = &section;
    if (!(s->kind_mask() & plan.mask)) return;
    const auto& by_id = plan.by_id;
    const size_t id_end = by_id.size();
    // The cells of wanted kinds: once all are passed the rest of the section holds none,
    // unless an action has written since. Until one does, the cells are compared with the
    // wanted kinds the section holds, mostly one or two; from then on with every kind wanted.
    int remaining = 0;
    CellFilter filter;
    for (const MapSection::KindCount& k : s->kind_counts()) {
        if (k.id >= id_end || !plan.taken[k.id]) continue;
        remaining += k.count;
        if (filter.count < CellFilter::FEW) filter.kinds[filter.count] = k.id;
        ++filter.count;
    }
    if (remaining == 0) return;
    CellFilter every;
    if (plan.ids.size() <= CellFilter::FEW) {
        for (ContentId id : plan.ids) every.kinds[every.count++] = id;
    } else {
        every.use_table(plan.taken.data(), id_end);
    }
    if (filter.count > CellFilter::FEW) filter = every;
    ++abm_scans_;
    bool acted = false;

    const Pos origin = section_origin(spos);
    // Per action of the visit: its chance drawn without a division, and whether the whole
    // section lies within its heights.
    struct Taker {
        const PeriodicAction* action;
        OneIn chance;
        bool all_heights;
    };
    Taker takers_of[MAX_VISIT_TAKERS];
    std::vector<Taker> more;
    Taker* tk = takers_of;
    if (which.size() > MAX_VISIT_TAKERS) {
        more.resize(which.size());
        tk = more.data();
    }
    for (size_t k = 0; k < which.size(); ++k) {
        const PeriodicAction& a = abms_[which[k].first];
        tk[k] = {&a, OneIn(which[k].second), origin.y >= a.min_y && origin.y + 15 <= a.max_y};
    }

    auto has_neighbor = [&](int i, Pos p, const ContentFilter& f) {
        const Pos l = MapSection::local_pos(i);
        if (l.x > 0 && l.x < 15 && l.y > 0 && l.y < 15 && l.z > 0 && l.z < 15) {
            // All 26 within the section: read in place.
            const ContentId* ids = s->ids();
            for (int dz = -1; dz <= 1; ++dz)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        if (dx == 0 && dy == 0 && dz == 0) continue;
                        if (f.contains(ids[i + dx + dy * 16 + dz * 256])) return true;
                    }
            return false;
        }
        for (int dz = -1; dz <= 1; ++dz)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    if (dx == 0 && dy == 0 && dz == 0) continue;
                    if (f.contains(map.get(p + Pos{dx, dy, dz}).id)) return true;
                }
        return false;
    };

    uint64_t removals = map.removals();
    int objects = -1, objects_wider = -1;
    // Run by run of 64 cells, in cell order; a run is read again after an action, which may
    // have written the cells after the one it was run on.
    for (int run = 0; run < SECTION_VOLUME; run += 64) {
        uint64_t bits = filter.bits(s->ids() + run);
        while (bits) {
            const int j = __builtin_ctzll(bits);
            bits &= bits - 1;
            const int i = run + j;
            const ContentId id = s->ids()[i];
            const std::vector<uint16_t>& takers = by_id[id];
            bool ran = false;
            for (size_t slot = 0; slot < takers.size(); ++slot) {
                // Re-read each time: once an action changed this cell's kind, the cell is done.
                if (s->ids()[i] != id) break;
                const size_t k = takers[slot];
                const Taker& t = tk[k];
                const PeriodicAction& a = *t.action;
                const Pos p = origin + MapSection::local_pos(i);
                if (!t.all_heights && (p.y < a.min_y || p.y > a.max_y)) continue;
                if (!a.action) continue;
                if (!roll(t.chance)) continue;
                if (!a.neighbors.empty() && !has_neighbor(i, p, plan.neighbors[k])) continue;
                if (objects < 0) {
                    objects = count_objects(spos);
                    objects_wider = 0;
                    for (int dz = -1; dz <= 1; ++dz)
                        for (int dy = -1; dy <= 1; ++dy)
                            for (int dx = -1; dx <= 1; ++dx)
                                objects_wider += count_objects(spos + Pos{dx, dy, dz});
                }
                ran = true;
                a.action(p, world_.to_node(s->get(i)), objects, objects_wider);
                // The action may have taken the section out or put another in its place.
                if (map.removals() != removals) {
                    removals = map.removals();
                    s = map.section(spos);
                    if (!s) return;
                }
            }
            if (ran) {
                acted = true;
                filter = every;
                bits = j == 63 ? 0 : filter.bits(s->ids() + run) & (~uint64_t{0} << (j + 1));
            } else if (!acted && --remaining == 0) {
                return;
            }
        }
    }
}

// --- load-time block actions --------------------------------------------------------------

void Env::register_lbm(LoadAction action) { lbms_.push_back(std::move(action)); }

void Env::introduce_lbms() const {
    for (const LoadAction& l : lbms_)
        if (!l.run_at_every_load && !lbm_introduced_.count(l.name))
            lbm_introduced_[l.name] = clocks_->game_time;
}

void Env::on_section_loaded(Pos section_pos, double stored_timestamp) {
    introduce_lbms();
    pending_loads_.push_back({section_pos, stored_timestamp});
    // A section put back in place catches up at the next step even if its position stayed
    // in the active list.
    reloaded_.push_back(section_pos);
}

std::string Env::lbm_record() const {
    introduce_lbms();
    std::string out;
    for (const auto& [name, t] : lbm_introduced_) {
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, t);
        out.append(buf, r.ptr);
        out += ' ';
        out += name;
        out += '\n';
    }
    return out;
}

void Env::load_lbm_record(std::string_view text) {
    while (!text.empty()) {
        const size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        const size_t sp = line.find(' ');
        double t = 0;
        bool good = sp != std::string_view::npos && sp + 1 < line.size();
        if (good) {
            auto r = std::from_chars(line.data(), line.data() + sp, t);
            good = r.ec == std::errc() && r.ptr == line.data() + sp && std::isfinite(t);
        }
        if (!good) {
            logger_.warning("Skipped a bad line of the load-time action record: \"" +
                            std::string(line) + "\"");
            continue;
        }
        lbm_introduced_[std::string(line.substr(sp + 1))] = t;
    }
}

void Env::run_lbms() {
    if (pending_loads_.empty()) return;
    std::vector<PendingLoad> loads;
    loads.swap(pending_loads_);
    const Registry& reg = world_.registry();
    Map& map = world_.map();
    const size_t lbm_count = lbms_.size();
    // Blocks of names no longer registered are what conversions are for. The filters stand
    // until a registration, an alias or a stored name read anew could change what they match.
    if (lbm_filters_.size() != lbm_count || lbm_filters_revision_ != reg.revision() ||
        lbm_filters_ids_ != reg.id_count()) {
        lbm_filters_.clear();
        lbm_filters_.reserve(lbm_count);
        for (size_t k = 0; k < lbm_count; ++k)
            lbm_filters_.emplace_back(reg, lbms_[k].nodenames, true);
        lbm_filters_revision_ = reg.revision();
        lbm_filters_ids_ = reg.id_count();
        ++lbm_filters_generation_;
    }
    const std::vector<ContentFilter>& filters = lbm_filters_;

    for (const PendingLoad& load : loads) {
        if (!map.has_section(load.section_pos)) continue;
        // Loaded outside every area: its actions wait until it enters one.
        if (!area_->contains(load.section_pos)) {
            pending_loads_.push_back(load);
            continue;
        }
        // Sections with no timestamp are of unknown age and count as stored before every action.
        // A section stamped at the very time an action was introduced was stored by the run
        // before it (the last save stamps the time the world is reopened at), so it runs too;
        // a section the action has run on is stored after a step has moved the time on.
        std::vector<size_t> run;
        for (size_t k = 0; k < lbm_count; ++k) {
            const LoadAction& l = lbms_[k];
            if (!l.action || filters[k].empty()) continue;
            if (l.run_at_every_load) {
                run.push_back(k);
                continue;
            }
            auto it = lbm_introduced_.find(l.name);
            if (it != lbm_introduced_.end() && load.stored_timestamp <= it->second) run.push_back(k);
        }
        if (run.empty()) continue;
        const double dtime_s =
            load.stored_timestamp >= 0 ? std::max(0.0, clocks_->game_time - load.stored_timestamp) : 0;
        const Pos origin = section_origin(load.section_pos);
        // The kinds any of these actions take (kept while the same actions run, load after load).
        if (run != lbm_union_run_ || lbm_union_generation_ != lbm_filters_generation_) {
            lbm_union_run_ = run;
            lbm_union_generation_ = lbm_filters_generation_;
            lbm_union_.clear();
            for (size_t k : run) {
                const ContentFilter& f = filters[k];
                if (lbm_union_.size() < f.id_end()) lbm_union_.resize(f.id_end());
                for (size_t id = 0; id < f.id_end(); ++id)
                    if (f.contains(static_cast<ContentId>(id))) lbm_union_[id] = 1;
            }
        }
        const uint8_t* taken = lbm_union_.data();
        const size_t id_end = lbm_union_.size();
        const MapSection* s = map.section(load.section_pos);
        // A section holding none of the kinds taken is not read at all.
        bool holds = false;
        for (const MapSection::KindCount& kc : s->kind_counts())
            holds = holds || (kc.id < id_end && taken[kc.id]);
        if (!holds) continue;
        uint64_t removals = map.removals();
        for (int i = 0; i < SECTION_VOLUME; ++i) {
            const ContentId first = s->ids()[i];
            if (first >= id_end || !taken[first]) {
                // Runs of one kind (air, stone) are the rule: the rest of a run of a kind no
                // action takes is passed four cells at a time.
                static_assert(sizeof(ContentId) == 2);
                const uint64_t four = uint64_t{first} * 0x0001000100010001ull;
                int j = i + 1;
                for (uint64_t word; j + 4 <= SECTION_VOLUME; j += 4) {
                    std::memcpy(&word, s->ids() + j, sizeof word);
                    if (word != four) break;
                }
                i = j - 1;
                continue;
            }
            for (size_t k : run) {
                // An action may have taken the section out or put another in its place.
                if (map.removals() != removals) {
                    removals = map.removals();
                    s = map.section(load.section_pos);
                    if (!s) break;
                }
                // Re-read for each action: an earlier one may have changed the cell.
                const MapNode n = s->get(i);
                if (!filters[k].contains(n.id)) continue;
                lbms_[k].action(origin + MapSection::local_pos(i), world_.to_node(n), dtime_s);
            }
            if (s && map.removals() != removals) {
                removals = map.removals();
                s = map.section(load.section_pos);
            }
            if (!s) break;
        }
    }
}

// --- block timers -------------------------------------------------------------------------

void Env::run_timers(double dtime) {
    NodeTimerSchedule& schedule = world_.map().timer_schedule();
    // The schedule holds the timers of the sections in play: those that left stop with their
    // elapsed time kept, those that came (or got timers) while frozen start now, before the
    // clock moves, so that they gain this step too.
    auto in_play = [&](const MapSection& s) {
        const ActiveArea::Entry* e = area_->find(s.pos());
        return e && e->section == &s;
    };
    schedule.freeze_unless(in_play);
    for (MapSection* s : schedule.take_waiting())
        if (in_play(*s)) schedule.start(*s);
    schedule.advance(dtime);
    // Every due timer is taken out before any fires: timers started by a callback wait for the
    // next step. They fire in map order (section, then cell), as callbacks that draw random
    // numbers or touch each other's cells expect.
    std::vector<DueTimer> fired = schedule.take_due();
    std::sort(fired.begin(), fired.end(), [](const DueTimer& a, const DueTimer& b) {
        const Pos sa = section_of(a.pos), sb = section_of(b.pos);
        if (sa != sb) return sa < sb;
        return MapSection::index_of(a.pos) < MapSection::index_of(b.pos);
    });
    for (const DueTimer& f : fired) {
        const NodeDef& def = world_.def_at(f.pos);
        if (!def.on_timer) continue;
        if (def.on_timer(f.pos, f.elapsed)) world_.get_node_timer(f.pos).start(f.timeout);
    }
}

}  // namespace tessera
