// What every system shares; platform_posix.cpp and platform_windows.cpp hold
// the rest, one of them built (platform/CMakeLists.txt).

#include "platform/platform.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>

#include "platform/platform_internal.h"

namespace ruraza {

bool IsFifoOrSocket(const char* path) {
  std::error_code error;
  std::filesystem::file_status status;
  try {
    status = std::filesystem::status(std::filesystem::u8path(path), error);
  } catch (const std::exception&) {
    return false;  // not UTF-8 where it must be converted: it will not open either
  }
  return !error && (status.type() == std::filesystem::file_type::fifo ||
                    status.type() == std::filesystem::file_type::socket);
}

bool Differ(const FileStamp& before, const FileStamp& after) {
  return before.known && after.known &&
         (before.size != after.size || before.modified != after.modified);
}

bool Changed(const FileIdentity& before, const FileIdentity& after) {
  return before.known && (!after.known || before.device != after.device ||
                          before.file != after.file || Differ(before.stamp, after.stamp));
}

namespace {

std::filesystem::path Path(const std::string& utf8) { return std::filesystem::u8path(utf8); }

// The temporary files' names: ".rz", the process id, ".", a number, ".tmp";
// short, so that any target name that fits its folder works, and hidden
// where a leading dot hides.
constexpr char TEMPORARY_PREFIX[] = ".rz";
constexpr char TEMPORARY_SUFFIX[] = ".tmp";

// A name for a temporary file beside `target` that no other run picks (the
// process id sets it apart) and no other of this run: the number counts.
std::string TemporaryName(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path resolved = Path(target);
  const std::string name = TEMPORARY_PREFIX + std::to_string(platform_internal::ProcessId()) + "." +
                           std::to_string(counter.fetch_add(1)) + TEMPORARY_SUFFIX;
  return (resolved.parent_path() / Path(name)).u8string();
}

// The process id in a temporary file's name, or 0 when the name is not of
// that form (all digits where the id and the number go).
std::uint64_t TemporaryOwner(const std::string& name) {
  const std::size_t prefix = sizeof TEMPORARY_PREFIX - 1;
  const std::size_t suffix = sizeof TEMPORARY_SUFFIX - 1;
  if (name.size() < prefix + 3 + suffix || name.compare(0, prefix, TEMPORARY_PREFIX) != 0 ||
      name.compare(name.size() - suffix, suffix, TEMPORARY_SUFFIX) != 0) {
    return 0;
  }
  const std::string middle = name.substr(prefix, name.size() - prefix - suffix);
  const std::size_t dot = middle.find('.');
  if (dot == 0 || dot == std::string::npos || dot + 1 == middle.size() || dot > 19) {
    return 0;
  }
  std::uint64_t id = 0;
  for (std::size_t i = 0; i < middle.size(); ++i) {
    const char c = middle[i];
    if (i == dot) {
      continue;
    }
    if (c < '0' || c > '9') {
      return 0;
    }
    if (i < dot) {
      id = id * 10 + static_cast<std::uint64_t>(c - '0');
    }
  }
  return id;
}

}  // namespace

std::string ResolveLinks(const std::string& path) {
  std::filesystem::path current;
  try {
    current = Path(path);
  } catch (const std::exception&) {
    return path;  // not UTF-8: nothing can be resolved
  }
  // At most 40 links, as the system follows.
  for (int hop = 0; hop < 40; ++hop) {
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(current, error))) {
      break;
    }
    const std::filesystem::path next = std::filesystem::read_symlink(current, error);
    if (error) {
      break;
    }
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  return current.u8string();
}

void RemoveStaleTemporaries(const std::string& target) {
  std::filesystem::path folder;
  try {
    folder = Path(ResolveLinks(target)).parent_path();
  } catch (const std::exception&) {
    return;
  }
  if (folder.empty()) {
    folder = ".";
  }
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  const std::uint64_t self = platform_internal::ProcessId();
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    const std::uint64_t owner = TemporaryOwner(entries->path().filename().u8string());
    std::error_code ignored;
    if (owner != 0 && owner != self && entries->is_regular_file(ignored) &&
        !entries->is_symlink(ignored) && !platform_internal::ProcessRuns(owner)) {
      std::filesystem::remove(entries->path(), ignored);
    }
  }
}

int platform_internal::CreateTemporary(const std::string& target, int exists,
                                       const std::function<int(const std::string& name)>& create) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int code = create(TemporaryName(target));
    if (code != exists) {
      return code;
    }
  }
  return exists;
}

ReplacementFile::~ReplacementFile() { Abandon(); }

bool ReplacementFile::Fail(int code) {
  if (error.empty()) {
    error = platform_internal::SystemMessage(code);
  }
  return false;
}

}  // namespace ruraza
