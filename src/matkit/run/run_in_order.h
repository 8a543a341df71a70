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

struct OneLane {
  int operator()(std::size_t) const { return 0; }
};

// Runs work(i) for every i below `count` on `workers` threads and calls
// report(i, result) on the calling thread for each i begun, in the order of
// i. Once stop() is true no more work starts: the work started is
// reported, and the number reported returned. Where the system starts
// fewer threads (its memory or its limits run out), the work goes on with
// those that started, or on the calling thread.
//
// Tasks next to each other in the list of the same lane(i) (the files of
// one folder) form a stretch, and the workers keep to stretches of their
// own while there are enough: workers writing into one folder at once wait
// on each other in the system more than they work.
template <class Result, class Work, class Report, class Stop = NeverStop, class Lane = OneLane>
std::size_t RunInOrder(std::size_t count, unsigned workers, Work work, Report report,
                       Stop stop = {}, Lane lane = {}) {
  auto inTurn = [&] {
    std::size_t index = 0;
    for (; index < count && !stop(); ++index) {
      Result result = work(index);
      report(index, result);
    }
    return index;
  };
  if (workers <= 1 || count <= 1) return inTurn();
  // A stretch is begun in the order of the list, and a worker keeps to it
  // until it has no task left.
  struct Stretch {
    std::size_t Start;
    std::size_t Next;  // its first task not yet begun
    std::size_t End;
  };
  std::vector<Stretch> stretches;
  for (std::size_t i = 0; i < count; ++i) {
    if (i == 0 || !(lane(i) == lane(i - 1))) stretches.push_back({i, i, i});
    stretches.back().End = i + 1;
  }
  // The results finished and not yet reported, by index: those few, not a
  // slot for each task of the list.
  std::map<std::size_t, Result> results;
  std::mutex guard;
  std::condition_variable finished;
  bool stopped = false;
  std::size_t fresh = 0;  // the first stretch no worker has entered
  std::size_t open = 0;   // the stretches before it have no task left
  // The result the calling thread waits on: only its arrival wakes it (a
  // wake for every result cost the workers more than their work where
  // files are small).
  std::size_t awaited = 0;
  const auto left = [&](std::size_t s) { return stretches[s].Next < stretches[s].End; };
  // The next task of a worker in `stretch` (count where none is left): its
  // own stretch's, else a stretch no worker has entered, else the first
  // with tasks left.
  auto take = [&](std::size_t& stretch) -> std::size_t {
    if (stretch >= stretches.size() || !left(stretch)) {
      if (fresh < stretches.size()) {
        stretch = fresh++;
      } else {
        while (open < stretches.size() && !left(open)) ++open;
        if (open == stretches.size()) return count;
        stretch = open;
      }
    }
    return stretches[stretch].Next++;
  };
  auto worker = [&] {
    std::size_t stretch = stretches.size();
    for (;;) {
      std::size_t index;
      {
        const std::lock_guard<std::mutex> hold(guard);
        if (!stopped && stop()) {
          stopped = true;
          finished.notify_all();
        }
        if (stopped) return;
        index = take(stretch);
        if (index == count) return;
      }
      Result result = work(index);
      bool wanted;
      {
        const std::lock_guard<std::mutex> hold(guard);
        results.emplace(index, std::move(result));
        wanted = index == awaited;
      }
      if (wanted) finished.notify_one();
    }
  };
  std::vector<std::jthread> threads;
  try {
    for (unsigned i = 0; i < workers && i < count; ++i) threads.emplace_back(worker);
  } catch (const std::system_error&) {
    if (threads.empty()) return inTurn();
  }
  std::size_t reported = 0;
  for (std::size_t s = 0; s < stretches.size(); ++s) {
    for (std::size_t index = stretches[s].Start; index < stretches[s].End; ++index) {
      std::unique_lock<std::mutex> hold(guard);
      awaited = index;
      finished.wait(hold, [&] {
        return results.count(index) != 0 || (stopped && index >= stretches[s].Next);
      });
      const auto done = results.find(index);
      if (done == results.end()) break;  // never begun, nor those after it in the stretch
      Result result = std::move(done->second);
      results.erase(done);
      hold.unlock();
      report(index, result);
      ++reported;
    }
  }
  return reported;
}

}  // namespace matkit
