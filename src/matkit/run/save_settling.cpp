#include "matkit/run/save_settling.h"

#include <algorithm>

#include "platform/case_folding.h"

namespace matkit {

void SaveSettling::Written(const std::string& path, Clock::time_point at) {
  Clock::time_point& last = LastWrite_[path];
  last = std::max(last, at);
}

std::vector<std::string> SaveSettling::Settled(Clock::time_point now) {
  std::vector<std::pair<Clock::time_point, std::string>> settled;
  for (auto file = LastWrite_.begin(); file != LastWrite_.end();) {
    if (now - file->second < Quiet_) {
      ++file;
      continue;
    }
    settled.emplace_back(file->second, file->first);
    file = LastWrite_.erase(file);
  }
  std::sort(settled.begin(), settled.end());
  std::vector<std::string> paths;
  for (auto& [at, path] : settled) paths.push_back(std::move(path));
  return paths;
}

std::optional<SaveSettling::Clock::duration> SaveSettling::NextIn(Clock::time_point now) const {
  std::optional<Clock::duration> next;
  for (const auto& [path, at] : LastWrite_) {
    const Clock::duration left = std::max(Clock::duration::zero(), at + Quiet_ - now);
    next = next ? std::min(*next, left) : left;
  }
  return next;
}

bool IsEditorsTemporary(const std::string& name) {
  const std::string folded = platform::FoldedCase(name);
  return folded.empty() || folded.front() == '.' || folded.back() == '~' ||
         (folded.front() == '#' && folded.back() == '#') || folded.ends_with(".tmp") ||
         folded.ends_with(".kra") || folded.ends_with(".part") || folded.ends_with(".swp");
}

}  // namespace matkit
