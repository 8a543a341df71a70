// What matkit says: results on standard output, problems on standard error
// as "matkit: FILE: what is wrong", and, on a terminal, a progress line on
// standard error that the other lines clear before they are written.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace matkit {

class Messages {
 public:
  Messages();
  ~Messages();
  Messages(const Messages&) = delete;
  Messages& operator=(const Messages&) = delete;

  // Lines for people: control characters in them are shown as \xNN.
  void Result(std::string_view line);
  // The program's own help, lines as they stand.
  void Help(std::string_view text);
  // A result for programs to read: UTF-8 as it stands on every system.
  void Utf8Result(std::string_view line);
  // The same without a line end: a part of a result.
  void Utf8Text(std::string_view text);
  void Problem(std::string_view file, std::string_view text);
  void Warning(std::string_view file, std::string_view text);
  // A line of its own on standard error, "matkit: " in front.
  void Note(std::string_view text);
  // The closing line of a run on standard error, as it stands.
  void Summary(std::string_view text);

  // Writes what is still pending; the exit code, 1 in place of 0 when a line
  // could not be written to standard output (a line on standard error says
  // why).
  int Finish(int exitCode);
  // Writes the lines held for standard output now: a long run's (a watch's)
  // reach a pipe as they come.
  void Flush();

  // Shows "done/total files, N files/s" in place, at most a few times a second.
  void ShowProgress(std::size_t done, std::size_t total);
  void EndProgress();

 private:
  void ClearProgress();

  std::string Pending_;  // standard output not written yet
  int OutputError_ = 0;  // why a write to standard output failed, the first time
  bool OutputLineByLine_;
  bool ProgressShown_ = false;
  std::chrono::steady_clock::time_point Started_;
  std::chrono::steady_clock::time_point LastShown_;
};

}  // namespace matkit
