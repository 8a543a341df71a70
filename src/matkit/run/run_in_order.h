// Independent tasks on several workers, their results handed on in the
// order of the list, whatever finishes first.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace matkit {

struct NeverStop {
  bool operator()() const { return false; }
};

// Runs work(i) for every i below `count` on `workers` threads and calls
// report(i, result) on the calling thread for i = 0, 1, 2, ... in turn.
// Once stop() is true no more work starts: the work started is reported,
// and the number reported returned. Where the system starts fewer threads
// (its memory or its limits run out), the work goes on with those that
// started, or on the calling thread.
template <class Result, class Work, class Report, class Stop = NeverStop>
std::size_t RunInOrder(std::size_t count, unsigned workers, Work work, Report report,
                       Stop stop = {}) {
  auto inTurn = [&] {
    std::size_t index = 0;
    for (; index < count && !stop(); ++index) {
      Result result = work(index);
      report(index, result);
    }
    return index;
  };
  if (workers <= 1) return inTurn();
  // The results finished and not yet reported, by index: those few, not a
  // slot for each task of the list.
  std::map<std::size_t, Result> results;
  std::mutex guard;
  std::condition_variable finished;
  std::size_t next = 0;
  std::size_t end = count;  // lowered to `next` once a stop is asked
  auto worker = [&] {
    for (;;) {
      std::size_t index;
      {
        const std::lock_guard<std::mutex> hold(guard);
        if (next < end && stop()) {
          end = next;
          finished.notify_all();
        }
        if (next >= end) return;
        index = next++;
      }
      Result result = work(index);
      const std::lock_guard<std::mutex> hold(guard);
      results.emplace(index, std::move(result));
      finished.notify_all();
    }
  };
  std::vector<std::jthread> threads;
  try {
    for (unsigned i = 0; i < workers && i < count; ++i) threads.emplace_back(worker);
  } catch (const std::system_error&) {
    if (threads.empty()) return inTurn();
  }
  std::size_t index = 0;
  for (; index < count; ++index) {
    std::unique_lock<std::mutex> hold(guard);
    finished.wait(hold, [&] { return results.count(index) != 0 || index >= end; });
    const auto done = results.find(index);
    if (done == results.end()) break;  // never started
    Result result = std::move(done->second);
    results.erase(done);
    hold.unlock();
    report(index, result);
  }
  return index;
}

}  // namespace matkit
