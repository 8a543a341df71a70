// Independent tasks on many workers: each runs once, and the results come
// back in the order of the list whatever finishes first.
#include "matkit/run/run_in_order.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace matkit {
namespace {

TEST(RunInOrder, ResultsComeInTheOrderOfTheListForAnyNumberOfWorkers) {
  constexpr std::size_t count = 500;
  for (const unsigned workers : {1u, 2u, 7u, 64u, 600u}) {
    std::vector<std::atomic<int>> runs(count);
    std::vector<std::size_t> reported;
    RunInOrder<std::size_t>(
        count, workers,
        [&](std::size_t i) {
          ++runs[i];
          // Early tasks finish last, so the order is the runner's doing.
          if (i % 50 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
          return i * 3;
        },
        [&](std::size_t i, std::size_t result) {
          EXPECT_EQ(result, i * 3);
          reported.push_back(i);
        });
    ASSERT_EQ(reported.size(), count) << workers << " workers";
    for (std::size_t i = 0; i < count; ++i) {
      EXPECT_EQ(reported[i], i) << workers << " workers";
      EXPECT_EQ(runs[i].load(), 1) << "task " << i << ", " << workers << " workers";
    }
  }
}

// Of tasks in lanes (the folders files are written into), a second worker
// begins the next lane rather than share the first one's: the tasks of the
// first lane here wait for the first of the second lane to begin, which two
// workers that took the next tasks of the list would never do.
TEST(RunInOrder, WorkersKeepToLanesOfTheirOwn) {
  std::atomic<bool> secondBegun{false};
  std::atomic<bool> waitedInVain{false};
  std::vector<std::size_t> reported;
  RunInOrder<int>(
      6, 2,
      [&](std::size_t i) {
        if (i == 3) secondBegun = true;
        if (i < 3) {
          const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
          while (!secondBegun && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
          if (!secondBegun) waitedInVain = true;
        }
        return 0;
      },
      [&](std::size_t i, int) { reported.push_back(i); }, NeverStop{},
      [](std::size_t i) { return i / 3; });
  EXPECT_FALSE(waitedInVain);
  EXPECT_EQ(reported, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
}

// A stop in the middle: of lanes of any lengths, every task begun is
// reported once, in the order of the list, and none that was not.
TEST(RunInOrder, AfterAStopEachTaskBegunIsReportedInOrder) {
  const std::vector<std::size_t> lanes = {0, 0, 0, 1, 2, 2, 3, 3, 3, 3, 4, 5, 5, 5, 5, 5, 5, 6};
  for (const unsigned workers : {2u, 3u, 8u}) {
    for (std::size_t stopAfter = 0; stopAfter < lanes.size(); ++stopAfter) {
      SCOPED_TRACE(std::to_string(workers) + " workers, a stop after " + std::to_string(stopAfter));
      std::vector<std::atomic<bool>> begun(lanes.size());
      std::atomic<std::size_t> started{0};
      std::vector<std::size_t> reported;
      const std::size_t count = RunInOrder<std::size_t>(
          lanes.size(), workers,
          [&](std::size_t i) {
            begun[i] = true;
            ++started;
            if (i % 4 == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
            return i;
          },
          [&](std::size_t i, std::size_t result) {
            EXPECT_EQ(result, i);
            reported.push_back(i);
          },
          [&] { return started >= stopAfter; }, [&](std::size_t i) { return lanes[i]; });
      EXPECT_EQ(count, reported.size());
      std::vector<std::size_t> wanted;
      for (std::size_t i = 0; i < lanes.size(); ++i) {
        if (begun[i]) wanted.push_back(i);
      }
      EXPECT_EQ(reported, wanted);
    }
  }
}

TEST(RunInOrder, AnEmptyListReportsNothing) {
  bool called = false;
  RunInOrder<int>(
      0, 8,
      [&](std::size_t) {
        called = true;
        return 0;
      },
      [&](std::size_t, int) { called = true; });
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace matkit
