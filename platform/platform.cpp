#include "platform/platform.h"

#ifdef _WIN32
#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <limits>
#include <random>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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

ReplacementFile::~ReplacementFile() { Abandon(); }

#ifdef _WIN32

namespace {

std::wstring ToWide(const std::string& utf8) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  if (size <= 1) {
    return std::wstring();
  }
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide.data(), size);
  wide.pop_back();
  return wide;
}

std::string ToUtf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) {
    return std::string();
  }
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
  utf8.pop_back();  // the terminating zero
  return utf8;
}

}  // namespace

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) {
    return std::vector<std::string>(argv, argv + argc);
  }
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) {
    args.push_back(ToUtf8(wide[i]));
  }
  LocalFree(wide);
  return args;
}

bool ReplacementFile::Fail(int code) {
  if (error.empty()) {
    error = std::system_category().message(code);
  }
  return false;
}

bool ReplacementFile::Create(const std::string& path) {
  Abandon();
  error.clear();
  target = ResolveLinks(path);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = TemporaryName(target, attempt);
    HANDLE file = CreateFileW(ToWide(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      handle = file;
      temporary = name;
      return true;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) {
      return Fail(static_cast<int>(GetLastError()));
    }
  }
  return Fail(ERROR_FILE_EXISTS);
}

FileStamp StampOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  FileStamp stamp;
  if (!GetFileAttributesExW(ToWide(path).c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
    return stamp;
  }
  stamp.known = true;
  stamp.size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  stamp.modified =
      static_cast<std::int64_t>((std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
                                data.ftLastWriteTime.dwLowDateTime);
  return stamp;
}

bool MeasuresEmpty(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  return GetFileAttributesExW(ToWide(path).c_str(), GetFileExInfoStandard, &data) &&
         (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && data.nFileSizeHigh == 0 &&
         data.nFileSizeLow == 0;
}

int ReadAccessError(const std::string& path) {
  const HANDLE file =
      CreateFileW(ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? ENOENT : EACCES;
  }
  CloseHandle(file);
  return 0;
}

int WriteAccessError(const std::string& path) {
  // Opening for writing without truncating is the only way to ask: a
  // read-only attribute and a sharing violation both refuse it.
  const HANDLE file =
      CreateFileW(ToWide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? 0 : EACCES;
  }
  CloseHandle(file);
  return 0;
}

void ReportFileSizeLimit() {}

bool ReplacementFile::CopyPermissionsFrom(const std::string&) { return true; }

bool ReplacementFile::Write(const void* bytes, std::size_t size) {
  if (handle == nullptr || !error.empty()) {
    return error.empty() ? Fail(ERROR_INVALID_HANDLE) : false;
  }
  const char* at = static_cast<const char*>(bytes);
  while (size > 0) {
    const DWORD piece = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(static_cast<HANDLE>(handle), at, piece, &written, nullptr) || written == 0) {
      return Fail(static_cast<int>(GetLastError()));
    }
    at += written;
    size -= written;
  }
  return true;
}

bool ReplacementFile::WriteZeros(std::size_t size) {
  static const char zeros[64 * 1024] = {};
  while (size > 0) {
    const std::size_t piece = size < sizeof zeros ? size : sizeof zeros;
    if (!Write(zeros, piece)) {
      return false;
    }
    size -= piece;
  }
  return true;
}

std::int64_t ReplacementFile::ReadBack(std::int64_t offset, void* bytes, std::size_t size) {
  if (handle == nullptr || !error.empty() || offset < 0) {
    if (error.empty()) {
      Fail(handle == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    }
    return -1;
  }
  // A read at an offset moves a synchronous handle's position: it is put
  // back where the next write goes.
  LARGE_INTEGER position{};
  if (!SetFilePointerEx(static_cast<HANDLE>(handle), LARGE_INTEGER{}, &position, FILE_CURRENT)) {
    Fail(static_cast<int>(GetLastError()));
    return -1;
  }
  std::size_t done = 0;
  while (done < size) {
    const auto at = static_cast<std::uint64_t>(offset) + done;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(static_cast<HANDLE>(handle), static_cast<char*>(bytes) + done, piece, &got,
                  &where)) {
      if (GetLastError() == ERROR_HANDLE_EOF) {
        break;
      }
      Fail(static_cast<int>(GetLastError()));
      return -1;
    }
    if (got == 0) {
      break;
    }
    done += got;
  }
  if (!SetFilePointerEx(static_cast<HANDLE>(handle), position, nullptr, FILE_BEGIN)) {
    Fail(static_cast<int>(GetLastError()));
    return -1;
  }
  return static_cast<std::int64_t>(done);
}

bool ReplacementFile::Finish() {
  if (handle == nullptr) {
    return error.empty() ? Fail(ERROR_INVALID_HANDLE) : false;
  }
  bool ok = error.empty();
  if (ok && !FlushFileBuffers(static_cast<HANDLE>(handle))) {
    ok = Fail(static_cast<int>(GetLastError()));
  }
  if (!CloseHandle(static_cast<HANDLE>(handle)) && ok) {
    ok = Fail(static_cast<int>(GetLastError()));
  }
  handle = nullptr;
  return ok;
}

bool ReplacementFile::Commit(bool overwrite) {
  if (temporary.empty() || handle != nullptr || !error.empty()) {
    return error.empty() ? Fail(ERROR_INVALID_HANDLE) : false;
  }
  // Write-through: the rename is on the disk when the call returns.
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (overwrite ? MOVEFILE_REPLACE_EXISTING : 0);
  if (!MoveFileExW(ToWide(temporary).c_str(), ToWide(target).c_str(), flags)) {
    return Fail(static_cast<int>(GetLastError()));
  }
  temporary.clear();
  return true;
}

void ReplacementFile::Abandon() {
  if (handle != nullptr) {
    CloseHandle(static_cast<HANDLE>(handle));
    handle = nullptr;
  }
  if (!temporary.empty()) {
    DeleteFileW(ToWide(temporary).c_str());
    temporary.clear();
  }
}

Utf8Console::Utf8Console() {
  DWORD mode = 0;
  if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) {
    previousCodePage = GetConsoleOutputCP();
    SetConsoleOutputCP(CP_UTF8);
  }
}

Utf8Console::~Utf8Console() {
  if (previousCodePage != 0) {
    SetConsoleOutputCP(previousCodePage);
  }
}

#else

bool ReplacementFile::Fail(int code) {
  if (error.empty()) {
    error = std::strerror(code);
  }
  return false;
}

bool ReplacementFile::Create(const std::string& path) {
  Abandon();
  error.clear();
  target = ResolveLinks(path);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = TemporaryName(target, attempt);
    const int file = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file >= 0) {
      descriptor = file;
      temporary = name;
      return true;
    }
    if (errno != EEXIST) {
      return Fail(errno);
    }
  }
  return Fail(EEXIST);
}

FileStamp StampOf(const std::string& path) {
  struct stat status {};
  FileStamp stamp;
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return stamp;
  }
  stamp.known = true;
  stamp.size = static_cast<std::uint64_t>(status.st_size);
  stamp.modified = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 +
                   static_cast<std::int64_t>(status.st_mtim.tv_nsec);
  return stamp;
}

bool MeasuresEmpty(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 &&
         ((S_ISREG(status.st_mode) && status.st_size == 0) || S_ISCHR(status.st_mode));
}

int ReadAccessError(const std::string& path) {
  const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (file < 0) {
    return errno;
  }
  close(file);
  return 0;
}

int WriteAccessError(const std::string& path) {
  return access(path.c_str(), W_OK) == 0 || errno == ENOENT ? 0 : errno;
}

void ReportFileSizeLimit() { signal(SIGXFSZ, SIG_IGN); }

bool ReplacementFile::CopyPermissionsFrom(const std::string& path) {
  struct stat status {};
  if (descriptor < 0) {
    return error.empty() ? Fail(EBADF) : false;
  }
  if (stat(path.c_str(), &status) != 0) {
    return Fail(errno);
  }
  if (fchmod(descriptor, status.st_mode & 07777) != 0) {
    return Fail(errno);
  }
  return true;
}

bool ReplacementFile::Write(const void* bytes, std::size_t size) {
  if (descriptor < 0 || !error.empty()) {
    return error.empty() ? Fail(EBADF) : false;
  }
  const char* at = static_cast<const char*>(bytes);
#ifdef __linux__
  // Where the bytes go, to start writing them out (below).
  const off_t start = lseek(descriptor, 0, SEEK_CUR);
  const std::size_t whole = size;
#endif
  while (size > 0) {
    const ssize_t written = write(descriptor, at, size);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return Fail(errno);
    }
    if (written == 0) {
      return Fail(EIO);
    }
    at += written;
    size -= static_cast<std::size_t>(written);
  }
#ifdef __linux__
  // The disk starts writing them now, while the caller works on, so that
  // Finish's fsync has little left to wait for. Only a hint: fsync reports
  // any failure.
  if (start >= 0) {
    (void)sync_file_range(descriptor, start, static_cast<off_t>(whole), SYNC_FILE_RANGE_WRITE);
  }
#endif
  return true;
}

bool ReplacementFile::WriteZeros(std::size_t size) {
  if (descriptor < 0 || !error.empty()) {
    return error.empty() ? Fail(EBADF) : false;
  }
  const off_t at = lseek(descriptor, 0, SEEK_CUR);
  if (at < 0 || size > static_cast<std::size_t>(std::numeric_limits<off_t>::max() - at)) {
    return Fail(at < 0 ? errno : EFBIG);
  }
  if (lseek(descriptor, static_cast<off_t>(size), SEEK_CUR) < 0) {
    return Fail(errno);
  }
  return true;
}

std::int64_t ReplacementFile::ReadBack(std::int64_t offset, void* bytes, std::size_t size) {
  if (descriptor < 0 || !error.empty() || offset < 0) {
    if (error.empty()) {
      Fail(descriptor < 0 ? EBADF : EINVAL);
    }
    return -1;
  }
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = pread(descriptor, static_cast<char*>(bytes) + done, size - done,
                              static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      Fail(errno);
      return -1;
    }
    if (got == 0) {
      break;
    }
    done += static_cast<std::size_t>(got);
  }
  return static_cast<std::int64_t>(done);
}

bool ReplacementFile::Finish() {
  if (descriptor < 0) {
    return error.empty() ? Fail(EBADF) : false;
  }
  bool ok = error.empty();
  // A hole at the end exists only once the file's length reaches past it.
  if (ok) {
    const off_t end = lseek(descriptor, 0, SEEK_CUR);
    if (end < 0 || ftruncate(descriptor, end) != 0) {
      ok = Fail(errno);
    }
  }
  if (ok && fsync(descriptor) != 0) {
    ok = Fail(errno);
  }
  if (close(descriptor) != 0 && ok) {
    ok = Fail(errno);
  }
  descriptor = -1;
  return ok;
}

bool ReplacementFile::Commit(bool overwrite) {
  if (temporary.empty() || descriptor >= 0 || !error.empty()) {
    return error.empty() ? Fail(EBADF) : false;
  }
  if (overwrite) {
    if (rename(temporary.c_str(), target.c_str()) != 0) {
      return Fail(errno);
    }
  } else {
    // A hard link fails with EEXIST when the target exists, atomically;
    // file systems without hard links fall back to a check and a rename.
    if (link(temporary.c_str(), target.c_str()) == 0) {
      unlink(temporary.c_str());
    } else if (errno == EEXIST) {
      return Fail(EEXIST);
    } else {
      struct stat status {};
      if (lstat(target.c_str(), &status) == 0) {
        return Fail(EEXIST);
      }
      if (rename(temporary.c_str(), target.c_str()) != 0) {
        return Fail(errno);
      }
    }
  }
  temporary.clear();
  // The rename itself reaches the disk with the folder. A file system that
  // cannot flush a folder says EINVAL; its rename is as durable as it gets.
  std::string folder = Path(target).parent_path().u8string();
  if (folder.empty()) {
    folder = ".";
  }
  const int directory = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) {
    return Fail(errno);
  }
  const bool flushed = fsync(directory) == 0 || errno == EINVAL;
  const int flushError = errno;
  close(directory);
  return flushed ? true : Fail(flushError);
}

void ReplacementFile::Abandon() {
  if (descriptor >= 0) {
    close(descriptor);
    descriptor = -1;
  }
  if (!temporary.empty()) {
    unlink(temporary.c_str());
    temporary.clear();
  }
}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

Utf8Console::Utf8Console() = default;
Utf8Console::~Utf8Console() = default;

#endif

}  // namespace ruraza
