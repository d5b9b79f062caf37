// The dispatch rules every event list of the engine shares.
#include "engine/core/handler_list.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tessera {
namespace {

// The handlers append their own letters to one string passed by reference, so its final text is
// the call order: "abc" in registration order, "cba" with the newest first.
TEST(HandlerList, RunsInRegistrationOrderOrNewestFirst) {
    for (HandlerOrder order : {HandlerOrder::Registration, HandlerOrder::NewestFirst}) {
        HandlerList<void(std::string&)> list(order);
        list.add([](std::string& s) { s += "a"; });
        list.add([](std::string& s) { s += "b"; });
        list.add([](std::string& s) { s += "c"; });
        std::string seen;
        list.run_all(seen);
        EXPECT_EQ(seen, order == HandlerOrder::Registration ? "abc" : "cba");
    }
}

// Handlers count their calls through the int reference, which tells the two ways of combining
// answers apart. For {false, true, false}, run_until_true stops after 2 calls while run_any makes
// all 3, and both return true. An empty list gives false from both without a call.
TEST(HandlerList, UntilTrueStopsAndAnyRunsAll) {
    struct Case {
        std::vector<bool> answers;
        bool until_result;
        int until_calls;
        bool any_result;
    };
    for (const Case& c : {Case{{}, false, 0, false}, Case{{false, false}, false, 2, false},
                          Case{{false, true, false}, true, 2, true},
                          Case{{true, true}, true, 1, true}}) {
        HandlerList<bool(int&)> list;
        for (bool answer : c.answers)
            list.add([answer](int& calls) {
                ++calls;
                return answer;
            });
        int calls = 0;
        EXPECT_EQ(list.run_until_true(calls), c.until_result);
        EXPECT_EQ(calls, c.until_calls);
        // Both runs count into the same variable, so without this reset the second count would
        // include the first.
        calls = 0;
        EXPECT_EQ(list.run_any(calls), c.any_result);
        EXPECT_EQ(calls, static_cast<int>(c.answers.size()));
    }
}

TEST(HandlerList, FirstResultWins) {
    HandlerList<std::optional<int>(std::vector<int>&)> list;
    std::vector<int> asked;
    // With no handlers there is nobody to answer, so the result is an empty optional and nothing
    // is recorded.
    EXPECT_EQ(list.run_first(asked), std::nullopt);
    auto answer = [&list](int id, std::optional<int> value) {
        list.add([id, value](std::vector<int>& asked) {
            asked.push_back(id);
            return value;
        });
    };
    answer(1, std::nullopt);
    answer(2, 0);  // a value, though it tests false as a number
    answer(3, 7);
    EXPECT_EQ(list.run_first(asked), 0);
    // Handler 1 declined with an empty optional and handler 2 answered, so handler 3 is never
    // asked and its id is missing.
    EXPECT_EQ(asked, (std::vector<int>{1, 2}));
}

TEST(HandlerList, EachFoldsAndMayStop) {
    HandlerList<int(int)> list(HandlerOrder::NewestFirst);
    list.add([](int v) { return v + 100; });  // never reached: the one after it stops
    list.add([](int v) { return -v; });
    list.add([](int v) { return v * 2; });
    int value = 3;
    // The visitor decides how a handler is called and ends the walk by returning true, which each
    // then returns as well. Newest first, 3 is doubled to 6 and negated to -6, where the walk
    // stops; had it gone on, the value would be 94.
    EXPECT_TRUE(list.each([&](const auto& fn) {
        value = fn(value);
        return value < 0;
    }));
    EXPECT_EQ(value, -6);
}

TEST(HandlerList, AddedDuringARunRunFromTheNext) {
    for (HandlerOrder order : {HandlerOrder::Registration, HandlerOrder::NewestFirst}) {
        HandlerList<void()> list(order);
        int late = 0, runs = 0, nested_seen = 0;
        list.add([&] {
            // Adding happens on the first call alone; without this guard the second run would
            // register another 40 handlers.
            if (runs++ > 0) return;
            for (int i = 0; i < 40; ++i)  // enough to grow the storage under the running one
                list.add([&] { ++late; });
            // A run nested in this one does not see them either.
            list.each([&](const auto&) { ++nested_seen; });
        });
        list.run_all();
        EXPECT_EQ(late, 0);
        // The nested visitor counts handlers without calling them, so it does not recurse. It sees
        // one, the handler now running, although 40 more are already registered.
        EXPECT_EQ(nested_seen, 1);
        list.run_all();
        EXPECT_EQ(late, 40);
    }
}

TEST(HandlerList, RemovedDuringARunAreNotCalledAgain) {
    HandlerList<void(std::vector<int>&)> list;
    HandlerList<void(std::vector<int>&)>::Id second = 0, self = 0;
    // The id in second is captured by reference because it is assigned below, after this handler
    // has been added.
    list.add([&](std::vector<int>& seen) {
        seen.push_back(1);
        list.remove(second);
    });
    second = list.add([](std::vector<int>& seen) { seen.push_back(2); });
    // Removes itself, then still uses what it captured: its storage lives until the run ends.
    std::string tag = "four";
    // self must be captured by reference, since its id exists only once add has returned. tag is
    // captured by copy, so it lives inside the very handler that is being removed.
    self = list.add([&list, &self, tag](std::vector<int>& seen) {
        list.remove(self);
        seen.push_back(static_cast<int>(tag.size()));
    });
    list.add([](std::vector<int>& seen) { seen.push_back(5); });
    std::vector<int> seen;
    list.run_all(seen);
    list.run_all(seen);
    // In the first run, handler 1 removes the second before its turn, and the third pushes 4, the
    // length of "four". Both are gone by the second run, which leaves 1 and 5. Handler 1 then
    // removes second again, to no effect.
    EXPECT_EQ(seen, (std::vector<int>{1, 4, 5, 1, 5}));

    list.remove(12345);  // unknown ids change nothing
    list.remove(second);
    seen.clear();
    list.run_all(seen);
    EXPECT_EQ(seen, (std::vector<int>{1, 5}));
}

TEST(HandlerList, AHoldMakesSeveralRunsOneDispatch) {
    HandlerList<void()> list;
    int late = 0;
    list.add([&] { list.add([&] { ++late; }); });
    {
        // The hold lasts until the end of this block, and the additions stay pending for as long
        // as it lives.
        auto hold = list.hold();
        list.run_all();  // adds one
        list.run_all();  // adds another; the first one added still waits
        EXPECT_EQ(late, 0);
    }
    list.run_all();
    // Both handlers added under the hold have now run. The last run also added a third, which
    // waits for the next run and so is not counted.
    EXPECT_EQ(late, 2);
}

TEST(HandlerList, AThrowingHandlerLeavesTheListUsable) {
    HandlerList<void()> list;
    int calls = 0;
    // The addition comes before the throw, so the exception leaves the run while a new handler is
    // still pending.
    const auto thrower = list.add([&] {
        list.add([&] { ++calls; });
        throw std::runtime_error("stop");
    });
    EXPECT_THROW(list.run_all(), std::runtime_error);
    // If the thrower stayed, the next run would throw again.
    list.remove(thrower);
    list.run_all();  // the interrupted run still ended: the one it added takes part now
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace tessera
