#pragma once
// The one list type behind every event of the engine: handlers of one signature, run in
// registration order (or newest first, chosen when the list is made).
//
// Changes during a run: a handler added while the list runs (by a handler, or by anything the
// run causes) takes part from the next run on; a handler removed while the list runs is not
// called again, not even later in the same run, and its storage goes when the run ends, so
// the handler that removes itself keeps running on live memory. A Hold stretches "while the
// list runs" over several runs that make up one event.
#include <cstddef>
#include <deque>
#include <functional>
#include <type_traits>
#include <utility>

namespace tessera {

enum class HandlerOrder { Registration, NewestFirst };

template <class Signature>
class HandlerList;

template <class R, class... Args>
class HandlerList<R(Args...)> {
public:
    using Handler = std::function<R(Args...)>;
    // Counts up from 1 per list; 0 is never handed out.
    using Id = int;

    explicit HandlerList(HandlerOrder order = HandlerOrder::Registration) : order_(order) {}
    HandlerList(const HandlerList&) = delete;
    HandlerList& operator=(const HandlerList&) = delete;

    Id add(Handler fn) {
        entries_.push_back(Entry{next_id_, std::move(fn), false});
        if (depth_ == 0) visible_ = entries_.size();
        return next_id_++;
    }

    // Unknown or already removed ids are ignored.
    void remove(Id id) {
        for (Entry& e : entries_)
            if (e.id == id && !e.removed) e.removed = has_removed_ = true;
        sweep();
    }

    // Calls `call(handler)` for each handler; a call answering true (when it answers at all)
    // ends the run. True when one did. The general form the others are made of, and the one
    // for folds (each handler seeing what the previous one made of a value).
    template <class Call>
    bool each(Call&& call) const {
        if (visible_ == 0) return false;  // the common case of a list nobody uses is free
        const Run run(*this);
        const size_t n = visible_;
        for (size_t k = 0; k < n; ++k) {
            const Entry& e = entries_[order_ == HandlerOrder::Registration ? k : n - 1 - k];
            if (e.removed) continue;
            if constexpr (std::is_void_v<decltype(call(e.fn))>) {
                call(e.fn);
            } else if (call(e.fn)) {
                return true;
            }
        }
        return false;
    }

    // Every handler; answers are ignored.
    void run_all(Args... args) const {
        each([&](const Handler& fn) { fn(args...); });
    }

    // Until one answers true; whether one did.
    bool run_until_true(Args... args) const
        requires std::is_same_v<R, bool>
    {
        return each([&](const Handler& fn) { return fn(args...); });
    }

    // Every handler; whether any answered true.
    bool run_any(Args... args) const
        requires std::is_same_v<R, bool>
    {
        bool any = false;
        each([&](const Handler& fn) { any = fn(args...) || any; });
        return any;
    }

    // Until one gives a value (an optional or another type testing as bool); that value,
    // else an empty R.
    R run_first(Args... args) const
        requires(!std::is_void_v<R> && !std::is_same_v<R, bool>)
    {
        R result{};
        each([&](const Handler& fn) {
            result = fn(args...);
            return static_cast<bool>(result);
        });
        return result;
    }

    // While a Hold lives, handlers added to the list wait, as during a run.
    class [[nodiscard]] Hold {
    public:
        explicit Hold(const HandlerList& list) : list_(list) { ++list_.depth_; }
        ~Hold() { list_.leave(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        const HandlerList& list_;
    };
    Hold hold() const { return Hold(*this); }

private:
    struct Entry {
        Id id;
        Handler fn;
        bool removed;
    };
    using Run = Hold;

    void leave() const {
        if (--depth_ > 0) return;
        visible_ = entries_.size();
        sweep();
    }
    void sweep() const {
        if (depth_ > 0 || !has_removed_) return;
        std::erase_if(entries_, [](const Entry& e) { return e.removed; });
        visible_ = entries_.size();
        has_removed_ = false;
    }

    HandlerOrder order_;
    // Runs are const (they change no handler), the bookkeeping of runs in progress is not.
    mutable std::deque<Entry> entries_;  // a deque: adding never moves a running handler
    mutable size_t visible_ = 0;         // the handlers a run sees: those present before it
    mutable int depth_ = 0;              // runs and holds in progress
    mutable bool has_removed_ = false;   // entries wait to be erased
    Id next_id_ = 1;
};

// Lets a list be declared from the handler type its owner already names.
template <class R, class... Args>
class HandlerList<std::function<R(Args...)>> : public HandlerList<R(Args...)> {
public:
    using HandlerList<R(Args...)>::HandlerList;
};

}  // namespace tessera
