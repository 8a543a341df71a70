#include "platform/posix/directory_index.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/paths.h"
#include "platform/search.h"
#include "platform/wildcard_match.h"

namespace platform::posix {

namespace {

// Spellings of each name by the name in lower case, each list sorted by bytes.
using NameIndex = std::unordered_map<std::string, std::vector<std::string>>;

// A directory by its identity, so that any spelling of its path finds it.
using DirectoryKey = std::pair<dev_t, ino_t>;

// Lookups of several conversions at once share the indexes.
std::mutex IndexesInUse;

std::map<DirectoryKey, NameIndex>& Indexes() {
  static std::map<DirectoryKey, NameIndex> indexes;
  return indexes;
}

const char* PathOf(const std::string& directory) {
  return directory.empty() ? "." : directory.c_str();
}

// The identity of a directory by the path it was found under, looked at
// once: the program creates, renames and removes no directory.
bool KeyOf(const std::string& directory, DirectoryKey& key) {
  static std::unordered_map<std::string, DirectoryKey> known;
  const auto found = known.find(directory);
  if (found != known.end()) {
    key = found->second;
    return true;
  }
  struct stat status {};
  if (::stat(PathOf(directory), &status) != 0 || !S_ISDIR(status.st_mode)) return false;
  key = {status.st_dev, status.st_ino};
  known.emplace(directory, key);
  return true;
}

void Insert(NameIndex& index, const std::string& name) {
  std::vector<std::string>& spellings = index[FoldedCase(name)];
  const auto place = std::lower_bound(spellings.begin(), spellings.end(), name);
  if (place == spellings.end() || *place != name) spellings.insert(place, name);
}

struct DirectoryCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};

// Null when the directory cannot be read.
const NameIndex* IndexOf(const std::string& directory) {
  DirectoryKey key;
  if (!KeyOf(directory, key)) return nullptr;
  auto& indexes = Indexes();
  const auto known = indexes.find(key);
  if (known != indexes.end()) return &known->second;
  std::unique_ptr<DIR, DirectoryCloser> stream(::opendir(PathOf(directory)));
  if (!stream) return nullptr;
  NameIndex index;
  while (const dirent* entry = ::readdir(stream.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") Insert(index, name);
  }
  return &indexes.emplace(key, std::move(index)).first->second;
}

// The index of the directory that holds `path`, if one has been made.
NameIndex* KnownIndexOf(const std::string& path) {
  auto& indexes = Indexes();
  DirectoryKey key;
  if (indexes.empty() || !KeyOf(DirectoryPart(path), key)) return nullptr;
  const auto known = indexes.find(key);
  return known == indexes.end() ? nullptr : &known->second;
}

}  // namespace

std::vector<std::string> NamesIgnoringCase(const std::string& directory, const std::string& name) {
  const std::lock_guard<std::mutex> hold(IndexesInUse);
  const NameIndex* index = IndexOf(directory);
  if (index == nullptr) return {};
  const auto found = index->find(FoldedCase(name));
  return found == index->end() ? std::vector<std::string>() : found->second;
}

void NoteCreated(const std::string& path) {
  const std::lock_guard<std::mutex> hold(IndexesInUse);
  if (NameIndex* index = KnownIndexOf(path)) Insert(*index, BareName(path));
}

}  // namespace platform::posix
