// Moments and faults that tests reach through the platform layer. They exist
// in the builds with tests only (CORVANE_TEST_HOOKS): a shipped program has
// neither the hooks nor the code that asks for them. The program never sets
// them; a test sets them in its own process only.
#pragma once

#include <cstdint>

#ifdef CORVANE_TEST_HOOKS

namespace platform::test_hooks {

// Called by TruncateFile just before it cuts the file, with the file open
// and locked: a test acts at the moment between the checks of a target and
// its truncation.
extern void (*BeforeTruncate)();

// When not negative: once a copy inside the system has moved this many
// bytes, the target's file system refuses to take more from a pipe or by
// copy_file_range (EINVAL), as file systems without splice support do.
extern std::int64_t SpliceIntoFileRefusedAfter;

// When set: CreateUnnamedFile answers ErrorNotSupported, as on a file system
// (or a system) without unnamed files.
extern bool UnnamedFilesUnsupported;
// When set: NameFile names an unnamed file through /proc, as where the
// system refuses to name it by its descriptor alone.
extern bool NamingByDescriptorRefused;

// Called by WriteAll, NameFile and RenameFile before they act: a test looks
// at the folder while a file is written, or puts a file where one is about to
// be named.
extern void (*BeforeWrite)();
// When set and true for the open file: ReadSome fails as a disk that cannot
// be read does (EIO).
extern bool (*ReadFails)(std::intptr_t file);
extern void (*BeforeNaming)();
extern void (*BeforeRename)();

// When set: FolderWatch takes every folder for one whose file system tells
// no changes (a network share), and looks at it instead.
extern bool ChangesUntold;

}  // namespace platform::test_hooks

// Calls the hook where one is set; the value of a setting.
#define CORVANE_TEST_HOOK(hook) \
  (platform::test_hooks::hook != nullptr ? platform::test_hooks::hook() : void())
#define CORVANE_TEST_SETTING(setting, shipped) (platform::test_hooks::setting)
#define CORVANE_TEST_CHECK(check, argument) \
  (platform::test_hooks::check != nullptr && platform::test_hooks::check(argument))

#else

#define CORVANE_TEST_HOOK(hook) void()
#define CORVANE_TEST_SETTING(setting, shipped) (shipped)
#define CORVANE_TEST_CHECK(check, argument) false

#endif
