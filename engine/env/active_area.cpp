/*
 * Keeps a sorted list of the loaded sections in the area and brings it up to date from recorded
 * changes. Player moves adjust a count per position, and the map's callbacks report sections that
 * arrive or leave; both mostly just collect work, which update() later merges into the list. A new
 * range or way of being set asks for a full rebuild instead. Apart from the list, a numbered
 * record of positions that left lets several readers catch up independently, each from its own
 * serial.
 */
#include "engine/env/active_area.h"

#include <algorithm>

namespace tessera {

namespace {

bool entry_before(const ActiveArea::Entry& e, Pos p) { return e.pos < p; }

void sort_unique(std::vector<Pos>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

}  // namespace

// The area stays registered with the map until its destructor runs, so the map must outlive it.
ActiveArea::ActiveArea(Map& map) : map_(map) { map_.add_watcher(*this); }

ActiveArea::~ActiveArea() { map_.remove_watcher(*this); }

void ActiveArea::set_everything(bool on) {
    if (everything_ == on) return;
    everything_ = on;
    whole_ = true;
    changed();
    set_anew();
}

void ActiveArea::set_sections(std::optional<std::vector<Pos>> section_positions) {
    // contains() searches this list by halves and rebuild() merges it, so both need it sorted. An
    // empty list is still a fixed area, one with nothing in it; only an absent list hands over to
    // the players.
    if (section_positions) sort_unique(*section_positions);
    fixed_ = std::move(section_positions);
    whole_ = true;
    changed();
    set_anew();
}

// Moves the serial past each one handed out so far. With left_first_ at 10 and three positions
// listed, readers hold at most 13 and the record restarts at 14, so even a reader that was up to
// date is sent to look at everything.
void ActiveArea::set_anew() {
    // What was listed before no longer matters to anyone: readers look at everything.
    left_first_ += left_.size() + 1;
    left_.clear();
    anew_serial_ = left_first_;
}

void ActiveArea::note_left(Pos p) {
    // A reader that has not looked for a long while looks at everything instead.
    constexpr size_t KEPT = size_t{1} << 16;
    if (left_.size() >= KEPT) {
        // Dropping half at once makes the shifting of the rest rare. left_first_ grows by the same
        // amount, so the remaining positions keep their serials.
        const size_t drop = left_.size() / 2;
        left_.erase(left_.begin(), left_.begin() + static_cast<std::ptrdiff_t>(drop));
        left_first_ += drop;
    }
    left_.push_back(p);
}

ActiveArea::LeftSince ActiveArea::left_since(uint64_t serial) const {
    LeftSince out;
    if (serial < anew_serial_ || serial < left_first_ || serial > left_serial()) {
        out.everything = true;
        return out;
    }
    // With left_first_ at 10 and five positions listed, serial 12 skips two and yields the last
    // three. The pointers hold only until left_ changes again.
    out.begin = left_.data() + (serial - left_first_);
    out.end = left_.data() + left_.size();
    return out;
}

bool ActiveArea::contains(Pos sp) const {
    if (everything_) return true;
    if (fixed_) return std::binary_search(fixed_->begin(), fixed_->end(), sp);
    return coverage_.count(sp) > 0;
}

std::vector<Pos> ActiveArea::loaded_sections() const {
    std::vector<Pos> out;
    if (everything_) {
        out = map_.section_positions();
        return out;
    }
    if (fixed_) {
        // Read from the map, so that a list set a moment ago answers before any update.
        for (Pos p : *fixed_)
            if (map_.has_section(p)) out.push_back(p);
        return out;
    }
    out.reserve(entries_.size());
    for (const Entry& e : entries_)
        if (e.section) out.push_back(e.pos);
    return out;
}

const ActiveArea::Entry* ActiveArea::find(Pos sp) const {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), sp, entry_before);
    if (it == entries_.end() || it->pos != sp || !it->section) return nullptr;
    return &*it;
}

// Unlike find(), this also returns an entry whose section has left memory.
ActiveArea::Entry* ActiveArea::find_entry(Pos sp) {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), sp, entry_before);
    return it != entries_.end() && it->pos == sp ? &*it : nullptr;
}

std::vector<Pos> ActiveArea::take_entered() {
    std::vector<Pos> out;
    out.swap(entered_);
    sort_unique(out);
    return out;
}

void ActiveArea::set_range(int range) {
    if (range == range_) return;
    // The old counts were made with the old cube size, so they are thrown away and counted again
    // from the players rather than subtracted.
    coverage_.clear();
    range_ = range;
    for (const auto& [id, p] : players_) cover(p.section, +1);
    whole_ = true;
    changed();
    set_anew();
}

// Visits the whole cube around the centre, 125 positions for a range of 2. Since overlapping
// players are counted, only the first to reach a position and the last to leave it are recorded.
void ActiveArea::cover(Pos centre, int delta) {
    for (int z = -range_; z <= range_; ++z)
        for (int y = -range_; y <= range_; ++y)
            for (int x = -range_; x <= range_; ++x) {
                const Pos sp = centre + Pos{x, y, z};
                if (delta > 0) {
                    if (++coverage_[sp] == 1) came_.push_back(sp);
                    continue;
                }
                auto it = coverage_.find(sp);
                if (it != coverage_.end() && --it->second == 0) {
                    coverage_.erase(it);
                    went_.push_back(sp);
                    // While everything or a fixed list decides the area, a player moving away
                    // takes no position out of it.
                    if (!everything_ && !fixed_) note_left(sp);
                }
            }
}

bool ActiveArea::see_player(uint32_t id, Pos c) {
    auto [it, joined] = players_.try_emplace(id, PlayerSection{c, pass_});
    // Marked before the early return, or end_pass() would drop a player who stood still.
    it->second.seen_in_pass = pass_;
    if (!joined && it->second.section == c) return false;
    // The new cube first: the positions both cubes hold never leave.
    cover(c, +1);
    if (!joined) cover(it->second.section, -1);
    it->second.section = c;
    changed();
    return true;
}

void ActiveArea::end_pass() {
    const size_t before = players_.size();
    std::erase_if(players_, [&](const auto& e) {
        if (e.second.seen_in_pass == pass_) return false;
        cover(e.second.section, -1);
        return true;
    });
    if (players_.size() != before) changed();
}

void ActiveArea::section_arrived(MapSection& s) {
    if (!contains(s.pos())) return;
    arrived_[s.pos()] = &s;
    changed();
}

void ActiveArea::section_leaving(MapSection& s) {
    auto a = arrived_.find(s.pos());
    // The pointer is compared too, so that a different section recorded at the same position
    // stays.
    if (a != arrived_.end() && a->second == &s) arrived_.erase(a);
    Entry* e = find_entry(s.pos());
    if (!e || e->section != &s) return;
    // Current until now: it leaves memory from within the area.
    stamp(s);
    e->section = nullptr;
    e->kinds = 0;
    ++holes_;
    changed();
}

void ActiveArea::section_kinds_changed(MapSection& s) {
    Entry* e = find_entry(s.pos());
    if (e && e->section == &s) e->kinds = s.kind_mask();
}

void ActiveArea::update() {
    // Pending changes stay collected and are taken up by the first update() after the last Hold
    // ends.
    if (holds_ > 0) return;
    if (whole_) {
        rebuild();
        return;
    }
    if (came_.empty() && went_.empty() && arrived_.empty() && holes_ == 0) return;
    sort_unique(went_);
    std::vector<Pos> drops;
    for (Pos p : went_)
        if (!contains(p)) drops.push_back(p);
    std::vector<Entry> adds;
    for (Pos p : came_) {
        // find() gives null for a hole, so a position whose section was replaced gets through.
        if (!contains(p) || find(p)) continue;
        if (MapSection* s = map_.section(p)) adds.push_back({p, s, s->kind_mask()});
    }
    for (const auto& [p, s] : arrived_)
        if (contains(p)) adds.push_back({p, s, s->kind_mask()});
    std::sort(adds.begin(), adds.end(), [](const Entry& a, const Entry& b) { return a.pos < b.pos; });
    adds.erase(std::unique(adds.begin(), adds.end(),
                           [](const Entry& a, const Entry& b) { return a.pos == b.pos; }),
               adds.end());
    apply(drops, std::move(adds));
}

void ActiveArea::rebuild() {
    std::vector<Pos> want;
    if (everything_) want = map_.section_positions();
    else if (fixed_) want = *fixed_;
    else {
        want.reserve(coverage_.size());
        for (const auto& [sp, players] : coverage_) want.push_back(sp);
        std::sort(want.begin(), want.end());
    }
    std::vector<Entry> fresh;
    fresh.reserve(want.size());
    for (Pos p : want)
        if (MapSection* s = map_.section(p)) fresh.push_back({p, s, s->kind_mask()});
    // Those that leave the list are stamped, those new to it noted.
    auto f = fresh.begin();
    for (const Entry& e : entries_) {
        while (f != fresh.end() && f->pos < e.pos) entered_.push_back((f++)->pos);
        // A different section at the same position does not count as kept and is reported as
        // entered.
        const bool kept = f != fresh.end() && f->pos == e.pos && f->section == e.section;
        if (f != fresh.end() && f->pos == e.pos) {
            if (!kept) entered_.push_back(f->pos);
            ++f;
        }
        // contains() already answers for the new area here, while entries_ still holds the old
        // list.
        if (!kept && e.section && !contains(e.pos)) leave(*e.section);
    }
    for (; f != fresh.end(); ++f) entered_.push_back(f->pos);
    entries_ = std::move(fresh);
    ++generation_;
    holes_ = 0;
    whole_ = false;
    came_.clear();
    went_.clear();
    arrived_.clear();
}

// Walks three sorted sequences side by side, so the result is sorted without another sort.
void ActiveArea::apply(const std::vector<Pos>& drops, std::vector<Entry> adds) {
    std::vector<Entry> out;
    out.reserve(entries_.size() + adds.size());
    auto d = drops.begin();
    auto a = adds.begin();
    for (const Entry& e : entries_) {
        while (a != adds.end() && a->pos < e.pos) {
            entered_.push_back(a->pos);
            out.push_back(*a++);
        }
        while (d != drops.end() && *d < e.pos) ++d;
        const bool dropped = d != drops.end() && *d == e.pos;
        if (a != adds.end() && a->pos == e.pos) {
            // A section put in place of one that left memory.
            entered_.push_back(a->pos);
            out.push_back(*a++);
            continue;
        }
        // A hole was stamped when its section left memory, so it is dropped without calling
        // leave().
        if (!e.section) continue;
        if (dropped) {
            leave(*e.section);  // leaves the area: current until now
            continue;
        }
        out.push_back(e);
    }
    for (; a != adds.end(); ++a) {
        entered_.push_back(a->pos);
        out.push_back(*a);
    }
    entries_ = std::move(out);
    ++generation_;
    holes_ = 0;
    came_.clear();
    went_.clear();
    arrived_.clear();
}

}  // namespace tessera
