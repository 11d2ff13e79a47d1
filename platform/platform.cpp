// What every system shares; platform_posix.cpp and platform_windows.cpp hold
// the rest, one of them built (platform/CMakeLists.txt).

#include "platform/platform.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <random>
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

namespace {

std::filesystem::path Path(const std::string& utf8) { return std::filesystem::u8path(utf8); }

// A name for a temporary file beside `target` that no other run picks:
// ".NAME.XXXXXXXX.tmp", hidden where a leading dot hides.
std::string TemporaryName(const std::string& target, int attempt) {
  static std::atomic<unsigned> counter{0};
  static const unsigned seed = [] {
    std::random_device device;
    return device() ^
           static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
  }();
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "%08x",
                seed + 0x9E3779B9u * (counter.fetch_add(1) + static_cast<unsigned>(attempt)));
  const std::filesystem::path resolved = Path(target);
  return (resolved.parent_path() /
          Path("." + resolved.filename().u8string() + "." + suffix + ".tmp"))
      .u8string();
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

int platform_internal::CreateTemporary(const std::string& target, int exists,
                                       const std::function<int(const std::string& name)>& create) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int code = create(TemporaryName(target, attempt));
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
