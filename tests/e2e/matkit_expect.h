// What matkit writes, as the tests expect it on the system under test, and
// the fresh folder each test runs it in.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/program_runner.h"
#include "support/temp_dir.h"

namespace testing_support {

inline std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + (Target().Windows ? "\r\n" : "\n");
  return text;
}

// The path as the program under test writes it.
inline std::string Native(std::string path) {
  if (Target().Windows) std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

inline std::string Converted(const std::string& source, const std::string& target) {
  return Native(source) + " -> " + Native(target);
}

inline std::string Problem(const std::string& file, const std::string& text) {
  return "matkit: " + Native(file) + ": " + text;
}

inline std::string TextOf(const matgen::Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// The files of a folder, as names.
inline std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    names.push_back(std::filesystem::relative(entry.path(), folder).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The matkit commands of the README's first block of commands after
// `heading`, word for word, "matkit" left out.
inline std::vector<std::vector<std::string>> ReadmeBlock(const std::string& heading) {
  std::ifstream file(CORVANE_README);
  std::stringstream text;
  text << file.rdbuf();
  const std::string readme = text.str();
  const std::size_t section = readme.find(heading);
  const std::size_t start = readme.find("```sh\n", section);
  const std::size_t end = readme.find("```", start + 6);
  std::vector<std::vector<std::string>> commands;
  std::istringstream lines(readme.substr(start + 6, end - start - 6));
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("matkit ")) continue;
    std::istringstream words(line.substr(0, line.find(" #")));
    std::vector<std::string> command;
    for (std::string word; words >> word;) command.push_back(word);
    commands.push_back(std::vector<std::string>(command.begin() + 1, command.end()));
  }
  return commands;
}

// Every file below `folder` of the test's folder, by its name there, with
// its bytes.
inline std::map<std::string, matgen::Bytes> FilesWithBytes(const TempDir& dir,
                                                           const std::string& folder) {
  std::map<std::string, matgen::Bytes> files;
  for (const std::string& name : FilesIn(dir / folder)) {
    if (!std::filesystem::is_directory(dir.Path() / folder / name)) {
      files[name] = dir.Read(folder + "/" + name);
    }
  }
  return files;
}

// A test with a folder of its own, and sample MAT files written into it.
class MatkitFolder : public ::testing::Test {
 protected:
  matgen::MatImage Write(const std::string& name, std::uint32_t width, std::uint32_t height,
                         std::uint32_t colours, const std::string& paletteName = "") {
    const matgen::MatImage image = matgen::SampleImage(width, height, colours, paletteName);
    Dir.Write(name, matgen::MakeMat(image));
    return image;
  }

  TempDir Dir;
};

}  // namespace testing_support
