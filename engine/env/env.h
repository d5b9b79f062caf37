#pragma once
// The step of the world: step hooks, delayed calls, periodic block actions, load-time block
// actions and block timers, with game time, time of day and the clocks a test drives.
//
// Order of one step(dtime):
//   0. game time and time of day advance by dtime;
//   1. step hooks, in registration order, each given dtime;
//   2. delayed calls that are due (earliest due first, ties in the order they were made);
//      a call made during a step runs in a later step;
//   3. sections that became active catch up (timers gain the time they were away; periodic
//      actions with catch_up run once with their chance divided by the missed intervals),
//      then the periodic actions run: when an action's interval comes round it takes the
//      active sections of that moment and visits a share of them at each step until the
//      interval is over (all of them at once when a step is as long as the interval), so
//      every section is visited once per interval and no step takes them all; the share is
//      of the cells of the action's kinds, so that sections crowded with them are spread over
//      the steps too; sections holding none of an action's kinds are passed over;
//   4. load-time actions queued by on_section_loaded, for the sections in the active area (a
//      section loaded outside every area keeps its actions queued until it enters one);
//   5. block timers of the active sections.
// Active sections are current: a section's timestamp is written when it leaves the area (or
// memory from within it) and, for those in it, by each save.
#include <climits>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/core/handler_list.h"
#include "engine/core/pos.h"
#include "engine/core/random.h"

namespace tessera {

class World;
class ContentFilter;
class ActiveArea;
class MapSection;
class Logger;
class SettingTable;
class RandomGenerator;
class PcgRandom;

// The clocks the packages read. They only move when the server (or a test) moves them; step()
// moves game_time, the server's step also the wall clock.
struct Clocks {
    // Whole seconds of the calendar clock: taken at start-up, then moved by the stepped
    // seconds, so that what is timed or seeded by it follows the steps.
    int64_t wall_seconds = 0;
    double wall_fraction = 0;     // stepped seconds not yet a whole one
    double process_seconds = 0;   // processor time used by the server process
    double game_time = 0;         // seconds since the world began
};

// A rule run on cells of given kinds every `interval` seconds with a 1-in-`chance` chance per cell.
struct PeriodicAction {
    std::string label;
    std::vector<std::string> nodenames;  // names and "group:x"
    std::vector<std::string> neighbors;  // when given: one of these among the 26 cells around
    double interval = 10;
    int chance = 50;
    // Make up for intervals missed while the section was not active.
    bool catch_up = true;
    int min_y = INT_MIN;
    int max_y = INT_MAX;
    // Names that are no block kind also match blocks a saved world holds under them (as
    // load-time actions do); the action is handed the stored name.
    bool stored_names = false;
    std::function<void(Pos, const Node&, int active_object_count, int active_object_count_wider)>
        action;
};

// A rule run on cells of given kinds when a section loads: once per section stored before the
// rule existed, or at every load.
struct LoadAction {
    std::string name;
    std::string label;
    std::vector<std::string> nodenames;
    bool run_at_every_load = false;
    // dtime_s: game time since the section was stored (0 when it carried no timestamp).
    std::function<void(Pos, const Node&, double dtime_s)> action;
};

namespace detail {
struct DelayedState {
    bool cancelled = false;
    bool done = false;
};
}  // namespace detail

// Handle of a delayed call; it may outlive the Env.
class DelayedCall {
public:
    DelayedCall() = default;
    void cancel() {
        if (state_) state_->cancelled = true;
    }
    // Neither run nor cancelled yet.
    bool pending() const { return state_ && !state_->cancelled && !state_->done; }

private:
    friend class Env;
    explicit DelayedCall(std::shared_ptr<detail::DelayedState> s) : state_(std::move(s)) {}
    std::shared_ptr<detail::DelayedState> state_;
};

class Env {
public:
    Env(World& world, Logger& logger);
    Env(const Env&) = delete;
    Env& operator=(const Env&) = delete;
    ~Env();

    World& world() { return world_; }

    void step(double dtime);

    // --- time -------------------------------------------------------------------------------
    Clocks& clocks() { return *clocks_; }
    const Clocks& clocks() const { return *clocks_; }
    // Reads and moves the given clocks from now on (the server's or a test's).
    void attach_clocks(Clocks& clocks) { clocks_ = &clocks; }
    double game_time() const { return clocks_->game_time; }
    // 0..1 (0 midnight, 0.5 noon).
    double time_of_day() const { return time_of_day_; }
    // false for a value outside 0..1. Moving to an earlier time of day starts the next day.
    bool set_time_of_day(double t);
    int64_t get_day_count() const { return day_count_; }
    void set_day_count(int64_t days) { day_count_ = days; }
    // Game minutes per real minute: a day lasts 1440 / time_speed real minutes.
    double time_speed() const { return time_speed_; }
    void set_time_speed(double speed);
    // Declares "time_speed" (default 72) and follows its changes.
    void declare_settings(SettingTable& table);

    // --- step hooks and delayed calls -------------------------------------------------------
    void add_step_hook(std::function<void(double dtime)> fn) { hooks_.add(std::move(fn)); }
    // Runs fn once `seconds` of game time have passed (0: the next step).
    DelayedCall after(double seconds, std::function<void()> fn);
    // Delayed calls waiting to run (a click whose effect comes later has queued one).
    size_t delayed_calls() const { return delayed_.size(); }

    // --- periodic block actions -------------------------------------------------------------
    void register_abm(PeriodicAction action);
    const std::deque<PeriodicAction>& abms() const { return abms_; }
    // Runs the action with this label over the active sections now, with its own chance.
    // false when no action has that label.
    bool run_abm_now(std::string_view label);
    // Sections whose cells periodic actions have read so far; the others visited were passed
    // over for holding none of the kinds wanted.
    uint64_t abm_sections_scanned() const { return abm_scans_; }
    // The area whose loaded sections periodic actions, load-time actions and timers see (the
    // server's, made from the players); it must outlive the Env. Until one is given, every
    // loaded section is active.
    void set_active_area(ActiveArea& area);
    ActiveArea& active_area() { return *area_; }
    // A fixed list of active sections in place of the area's own rule (tests).
    void set_active_sections(std::vector<Pos> section_positions);
    std::vector<Pos> active_sections() const;
    // How many scripted objects are in play in a section; the server provides it (0 until
    // then).
    void set_object_counter(std::function<int(Pos section_pos)> counter);
    // The generator of the chance draws (a fixed-seed one of its own until set); it must
    // outlive the Env.
    void set_random(RandomGenerator& rng);

    // --- load-time block actions ------------------------------------------------------------
    void register_lbm(LoadAction action);
    const std::deque<LoadAction>& lbms() const { return lbms_; }
    // Queues the load-time actions for a section that storage has just put in the map.
    void on_section_loaded(Pos section_pos, double stored_timestamp);
    // Which once-per-section actions exist since when: lines "<game time> <name>". An action
    // missing from the record counts as introduced at the game time when it is first needed
    // (a step, a section load or this call), so the server loads the stored record and the
    // game time before either.
    std::string lbm_record() const;
    // Takes a stored record (bad lines are skipped); entries of actions not registered now are
    // kept, so a package that comes back later does not run its action again.
    void load_lbm_record(std::string_view text);

private:
    struct Delayed;
    struct PendingLoad {
        Pos section_pos;
        double stored_timestamp;
    };

    // An action's way through the active sections: the sections as they were when its
    // interval came round, a share of them visited at each step until the next interval, so
    // that no single step takes them all.
    // The share is measured by the work the sections hold for the action (their cells of its
    // kinds when the round began, and one for the visit itself), so that sections crowded with
    // its kinds side by side are spread over the steps rather than met in one. A section that
    // held none of its kinds when the round began is visited only when its kind bits (kept in
    // the area's list) show some by its turn, so that a round reads nothing of those.
    struct AbmRound {
        double timer = 0;
        std::vector<Pos> sections;
        // Their places in the area's list, good while its generation stays `generation`.
        std::vector<uint32_t> places;
        std::vector<uint8_t> found;  // held some of the kinds when the round began
        uint64_t generation = 0;
        // Per section, the work of the sections before it: a section is taken once the share
        // of the interval gone passes its start.
        std::vector<uint64_t> starts;
        uint64_t total = 0;     // the work of the whole round
        size_t next = 0;        // sections before it are done
        double progress = 0;    // share of the interval gone since the round began
    };
    struct AbmPlan;

    void run_delayed();
    void run_abms(double dtime);
    // (action index, chance to use this time), in registration order
    using AbmRun = std::vector<std::pair<size_t, int>>;
    void catch_up(Pos section_pos, double step_start);
    void apply_abms(MapSection& section, const AbmRun& which);
    AbmPlan make_plan(const AbmRun& which) const;
    AbmPlan joined_plan(const AbmRun& which);
    static void finish_plan(AbmPlan& plan);
    // The plan for the actions of `which`, kept until the registry changes.
    const AbmPlan& plan_for(const AbmRun& which);
    // The plan of action i alone at its own chance, kept until the registry changes.
    const AbmPlan& single_plan(size_t i);
    // The cells of the plan's kinds in a section.
    static uint64_t wanted_cells(const AbmPlan& plan, const MapSection& section);
    void visit_section(const AbmPlan& plan, const AbmRun& which, MapSection& section);
    void run_lbms();
    void run_timers(double dtime);
    void introduce_lbms() const;
    std::vector<Pos> current_active() const;
    // Of this step's active sections, those new to play or put back in place since the last
    // step, sorted.
    std::vector<Pos> take_newly_active();
    int count_objects(Pos section_pos) const;
    // A 1-in-n chance, drawn as the generator's next(1, n) == 1 draws it; the server's own
    // generator inline.
    bool roll(const OneIn& c) {
        if (c.n == 1) return true;
        return pcg_ ? pcg_->one_in(c) : rng_->next(1, static_cast<int>(c.n)) == 1;
    }
    static constexpr size_t MAX_VISIT_TAKERS = 8;

    // The time sections leaving the area are stamped with: the step's start while it runs.
    double stamp_time() const { return in_step_ ? step_start_ : clocks_->game_time; }

    World& world_;
    Logger& logger_;
    Clocks own_clocks_;
    Clocks* clocks_ = &own_clocks_;
    double time_of_day_ = 0;
    int64_t day_count_ = 0;
    double time_speed_ = 72;

    uint64_t step_count_ = 0;
    bool in_step_ = false;
    double step_start_ = 0;
    HandlerList<void(double)> hooks_;
    double delayed_time_ = 0;
    std::multimap<double, std::unique_ptr<Delayed>> delayed_;

    // Deques keep an action in place while a running one registers more.
    std::deque<PeriodicAction> abms_;
    std::vector<AbmRound> abm_rounds_;
    std::vector<std::unique_ptr<AbmPlan>> abm_plans_;
    uint64_t abm_plans_revision_ = 0;
    std::vector<std::unique_ptr<AbmPlan>> abm_single_plans_;
    uint64_t abm_single_plans_revision_ = 0;
    uint64_t abm_scans_ = 0;
    std::vector<uint64_t> abm_visits_;  // kept for its memory between steps
    std::vector<size_t> abm_due_;
    std::unique_ptr<ActiveArea> own_area_;
    ActiveArea* area_ = nullptr;
    // Sections put back in place through storage since the last step.
    std::vector<Pos> reloaded_;
    std::function<int(Pos)> object_counter_;
    std::unique_ptr<PcgRandom> own_rng_;
    RandomGenerator* rng_ = nullptr;
    PcgRandom* pcg_ = nullptr;  // rng_ when it is the plain generator

    std::deque<LoadAction> lbms_;
    mutable std::map<std::string, double> lbm_introduced_;
    std::vector<PendingLoad> pending_loads_;
    // What each load-time action matches, kept while the registry stays as it was.
    std::vector<ContentFilter> lbm_filters_;
    uint64_t lbm_filters_revision_ = 0;
    size_t lbm_filters_ids_ = 0;
    uint64_t lbm_filters_generation_ = 0;  // grows each time the filters are made anew
    // Per content id: taken by one of the actions of lbm_union_run_ (filters of that generation).
    std::vector<uint8_t> lbm_union_;
    std::vector<size_t> lbm_union_run_;
    uint64_t lbm_union_generation_ = 0;
};

}  // namespace tessera
