// Finds entries of one IFF file by identifier, each as a lookup from the
// start of the file would find it (its first entry of that identifier in
// walk order), with one walk for all of them: the walk goes on only as far
// as the entry asked for, so it meets exactly the errors such a lookup
// would meet, and no further.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "corvane/layers.h"
#include "iffreader/iffreader.h"

namespace corvane {

class EntryFinder {
 public:
  // `wanted`: the identifiers that will be asked for; `followed`: the one whose
  // next entry in the walk will be asked for.
  EntryFinder(const std::string& fileName, std::vector<ChunkId> wanted, ChunkId followed);
  ~EntryFinder();
  EntryFinder(const EntryFinder&) = delete;
  EntryFinder& operator=(const EntryFinder&) = delete;

  // The first entry of that identifier; false when the walk ends first.
  bool Find(const ChunkId& id, ChunkInfo& info);
  // The entry after the first entry of the followed identifier.
  bool FindFollowing(ChunkInfo& info);

 private:
  struct Wanted {
    ChunkId ID;
    std::optional<ChunkInfo> First;
  };
  bool Step();

  std::int32_t Handle_;
  std::vector<Wanted> Wanted_;
  ChunkId Followed_;
  bool FollowedSeen_ = false;
  bool AwaitingFollowing_ = false;  // the entry just walked was the first followed one
  std::optional<ChunkInfo> Following_;
  bool Ended_ = false;
};

}  // namespace corvane
