// A fresh directory for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <string>

#include "matgen/mat_builder.h"

namespace testing_support {

class TempDir {
 public:
  // Below the system's folder for temporary files, or below Base.
  explicit TempDir(const std::filesystem::path& base = std::filesystem::temp_directory_path());
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return Path_; }
  std::string operator/(const std::string& name) const { return (Path_ / name).string(); }

  void Write(const std::string& name, const matgen::Bytes& content) const;
  matgen::Bytes Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
  void MakeDirectory(const std::string& name) const;

 private:
  std::filesystem::path Path_;
};

}  // namespace testing_support
