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
