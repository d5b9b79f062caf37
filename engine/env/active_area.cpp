#include "engine/env/active_area.h"

#include <algorithm>

#include "engine/world/map.h"

namespace tessera {

void ActiveArea::set_everything(bool on) {
    if (everything_ == on) return;
    everything_ = on;
    changed();
}

void ActiveArea::set_sections(std::optional<std::vector<Pos>> section_positions) {
    if (section_positions) {
        std::sort(section_positions->begin(), section_positions->end());
        section_positions->erase(std::unique(section_positions->begin(), section_positions->end()),
                                 section_positions->end());
    }
    fixed_ = std::move(section_positions);
    changed();
}

bool ActiveArea::contains(Pos sp) const {
    if (everything_) return true;
    if (fixed_) return std::binary_search(fixed_->begin(), fixed_->end(), sp);
    return coverage_.count(sp) > 0;
}

std::vector<Pos> ActiveArea::loaded_sections() const {
    if (everything_) {
        std::vector<Pos> all = map_.section_positions();
        std::sort(all.begin(), all.end());
        return all;
    }
    const std::vector<Pos>& from = fixed_ ? *fixed_ : loaded_;
    std::vector<Pos> out;
    out.reserve(from.size());
    // A section may have been taken out since the list was made.
    for (Pos p : from)
        if (map_.has_section(p)) out.push_back(p);
    return out;
}

void ActiveArea::set_range(int range) {
    if (range == range_) return;
    coverage_.clear();
    range_ = range;
    for (const auto& [id, p] : players_) cover(p.section, +1);
    changed();
}

void ActiveArea::cover(Pos centre, int delta) {
    for (int z = -range_; z <= range_; ++z)
        for (int y = -range_; y <= range_; ++y)
            for (int x = -range_; x <= range_; ++x) {
                const Pos sp = centre + Pos{x, y, z};
                if (delta > 0) {
                    ++coverage_[sp];
                    continue;
                }
                auto it = coverage_.find(sp);
                if (it != coverage_.end() && --it->second == 0) coverage_.erase(it);
            }
}

bool ActiveArea::see_player(uint32_t id, Pos c) {
    auto [it, joined] = players_.try_emplace(id, PlayerSection{c, pass_});
    it->second.seen_in_pass = pass_;
    if (!joined && it->second.section == c) return false;
    if (!joined) cover(it->second.section, -1);
    cover(c, +1);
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

bool ActiveArea::within_range_of_a_player(Pos lo, Pos hi) const {
    for (const auto& [id, p] : players_) {
        const Pos c = p.section;
        const int dx = std::max({lo.x - c.x, c.x - hi.x, 0});
        const int dy = std::max({lo.y - c.y, c.y - hi.y, 0});
        const int dz = std::max({lo.z - c.z, c.z - hi.z, 0});
        if (std::max({dx, dy, dz}) <= range_) return true;
    }
    return false;
}

void ActiveArea::note_arrived(int64_t count, Pos lo, Pos hi) {
    if (count == 0) return;
    sections_accounted_ += count;
    if (within_range_of_a_player(lo, hi)) changed();
}

void ActiveArea::update() {
    if (everything_ || fixed_) return;
    // Any other difference is a section made or taken elsewhere.
    const int64_t sections = static_cast<int64_t>(map_.section_count());
    if (sections != sections_accounted_) changed();
    if (!stale_) return;
    stale_ = false;
    sections_accounted_ = sections;
    loaded_.clear();
    loaded_.reserve(coverage_.size());
    for (const auto& [sp, players] : coverage_)
        if (map_.has_section(sp)) loaded_.push_back(sp);
    std::sort(loaded_.begin(), loaded_.end());
}

}  // namespace tessera
