/*
 * Gives a test a directory of its own, made under a base directory on construction and removed
 * with its content on destruction. The other methods take names relative to it.
 */
#include "support/temp_dir.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testing_support {

TempDir::TempDir(const std::filesystem::path& base) {
  std::string pattern = (base / "corvane-test-XXXXXX").string();
  // mkdtemp replaces the X letters in place, so the pattern holds the real path afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  Path_ = pattern;
}

TempDir::~TempDir() {
  // Collects errors so that the destructor does not throw.
  std::error_code ignored;
  // Tests take permissions away; give them back so everything can go.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Path_, ignored)) {
    // Done before the iterator steps into the directory, which it could not list otherwise.
    if (entry.is_directory(ignored)) ::chmod(entry.path().c_str(), 0700);
  }
  ::chmod(Path_.c_str(), 0700);
  std::filesystem::remove_all(Path_, ignored);
}

void TempDir::Write(const std::string& name, const matgen::Bytes& content) const {
  matgen::WriteFile(*this / name, content);
}

matgen::Bytes TempDir::Read(const std::string& name) const {
  std::ifstream in(*this / name, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + name);
  return matgen::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempDir::Exists(const std::string& name) const {
  std::error_code ignored;
  // Does not follow links, so a dangling symbolic link counts as existing.
  return std::filesystem::exists(std::filesystem::symlink_status(Path_ / name, ignored));
}

void TempDir::MakeDirectory(const std::string& name) const {
  std::filesystem::create_directories(Path_ / name);
}

}  // namespace testing_support
