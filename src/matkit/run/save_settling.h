// When an editor has finished saving a file: once no write to it has been
// told for a moment (editors write a file in several steps, some through a
// temporary renamed into place). And which names are editors' temporaries
// and backups, never a save.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace matkit {

class SaveSettling {
 public:
  using Clock = std::chrono::steady_clock;

  explicit SaveSettling(Clock::duration quiet) : Quiet_(quiet) {}

  void Written(const std::string& path, Clock::time_point at);
  // The files whose last write lies `quiet` or more before `now`, in the
  // order of their last writes; they wait no longer.
  std::vector<std::string> Settled(Clock::time_point now);
  // How long from `now` until the next one settles; none while none waits.
  std::optional<Clock::duration> NextIn(Clock::time_point now) const;

 private:
  Clock::duration Quiet_;
  std::map<std::string, Clock::time_point> LastWrite_;
};

// Whether the file's bare name is an editor's temporary or backup: hidden
// (".#wall.png", GIO's ".goutputstream-*", vim's ".wall.png.swp"), "*~",
// "*.tmp", "#wall.png#", Krita's "*.png-autosave.kra" and the like.
bool IsEditorsTemporary(const std::string& name);

}  // namespace matkit
