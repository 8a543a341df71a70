#include "corvane/entry_finder.h"

namespace corvane {

EntryFinder::EntryFinder(const std::string& fileName, std::vector<ChunkId> wanted, ChunkId followed)
    : Handle_(IffOpen(fileName)), Followed_(followed) {
  IffRewind(Handle_);
  for (const ChunkId& id : wanted) Wanted_.push_back({id, std::nullopt});
}

EntryFinder::~EntryFinder() { IffClose(Handle_); }

// One step of the walk: remembers the first entry of each wanted
// identifier and the entry after the first followed one. Other entries
// change nothing: the walk goes past them in one call (a long file holds
// millions), to the next entry of an identifier still looked for.
bool EntryFinder::Step() {
  if (Ended_) return false;
  ChunkInfo info;
  std::vector<ChunkId> sought;
  if (!AwaitingFollowing_) {
    for (const Wanted& wanted : Wanted_) {
      if (!wanted.First) sought.push_back(wanted.ID);
    }
    if (!FollowedSeen_) sought.push_back(Followed_);
  }
  if (AwaitingFollowing_ ? !IffNextChunk(Handle_, info) : !IffNextChunkOf(Handle_, info, sought)) {
    Ended_ = true;
    return false;
  }
  // Most entries of a long file are none of these: each is compared, and
  // nothing is written.
  if (AwaitingFollowing_) {
    Following_ = info;
    AwaitingFollowing_ = false;
  } else if (!FollowedSeen_ && SameId(info.ID, Followed_)) {
    FollowedSeen_ = AwaitingFollowing_ = true;
  }
  for (Wanted& wanted : Wanted_) {
    if (!SameId(wanted.ID, info.ID)) continue;
    if (!wanted.First) wanted.First = info;
    break;  // the identifiers wanted differ
  }
  return true;
}

bool EntryFinder::Find(const ChunkId& id, ChunkInfo& info) {
  for (Wanted& wanted : Wanted_) {
    if (!SameId(wanted.ID, id)) continue;
    while (!wanted.First && Step()) {
    }
    if (!wanted.First) return false;
    info = *wanted.First;
    return true;
  }
  return false;
}

bool EntryFinder::FindFollowing(ChunkInfo& info) {
  ChunkInfo followed;
  if (!Find(Followed_, followed)) return false;
  while (!Following_ && Step()) {
  }
  if (!Following_) return false;
  info = *Following_;
  return true;
}

}  // namespace corvane
