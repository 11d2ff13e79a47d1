// The POSIX systems' side of platform.h (the Emscripten build's too): file
// descriptors and errno.

#include "platform/platform.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>

#include "platform/platform_internal.h"

namespace ruraza {

std::string platform_internal::SystemMessage(int code) { return std::strerror(code); }

std::uint64_t platform_internal::ProcessId() { return static_cast<std::uint64_t>(getpid()); }

bool platform_internal::ProcessRuns(std::uint64_t id) {
  if (id > static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max())) {
    return false;  // no process has such an id
  }
  return kill(static_cast<pid_t>(id), 0) == 0 || errno != ESRCH;
}

namespace {

// The temporary files of this process not yet committed, for the signal
// handler: a fixed table it can read without allocating or locking. A slot
// is free (0), being filled or emptied (1), or holds a path (2); the handler
// removes the paths of slots that hold one. A path too long for a slot, or
// one more than the slots, is not listed (the file is then left to a later
// run's RemoveStaleTemporaries).
constexpr std::size_t SLOT_COUNT = 16;
constexpr std::size_t SLOT_BYTES = 4096;
char slotPaths[SLOT_COUNT][SLOT_BYTES];
std::atomic<int> slotStates[SLOT_COUNT];
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots");

void List(const std::string& path) {
  if (path.size() >= SLOT_BYTES) {
    return;
  }
  for (std::size_t slot = 0; slot < SLOT_COUNT; ++slot) {
    int free = 0;
    if (slotStates[slot].compare_exchange_strong(free, 1)) {
      std::memcpy(slotPaths[slot], path.c_str(), path.size() + 1);
      slotStates[slot].store(2);
      return;
    }
  }
}

void Unlist(const std::string& path) {
  for (std::size_t slot = 0; slot < SLOT_COUNT; ++slot) {
    int holds = 2;
    if (std::strcmp(slotPaths[slot], path.c_str()) == 0 &&
        slotStates[slot].compare_exchange_strong(holds, 1)) {
      slotPaths[slot][0] = '\0';
      slotStates[slot].store(0);
      return;
    }
  }
}

// Async-signal-safe: unlink, signal and raise only.
extern "C" void RemoveTemporariesAndEnd(int number) {
  const int saved = errno;
  for (std::size_t slot = 0; slot < SLOT_COUNT; ++slot) {
    if (slotStates[slot].load() == 2) {
      unlink(slotPaths[slot]);
    }
  }
  errno = saved;
  // The signal is blocked while its handler runs: it ends the process, as
  // if never caught, once the handler returns.
  signal(number, SIG_DFL);
  raise(number);
}

// The signals that would end the process, for this handler: blocked while
// a temporary file is created and listed, so that none is left unlisted.
sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
    sigaddset(&set, number);
  }
  return set;
}

}  // namespace

void RemoveTemporariesOnSignal() {
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action {};
    if (sigaction(number, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) {
      continue;  // ignored (nohup, a background job): it stays so
    }
    action = {};
    action.sa_handler = RemoveTemporariesAndEnd;
    sigfillset(&action.sa_mask);
    sigaction(number, &action, nullptr);
  }
}

void ReportBrokenPipe() { signal(SIGPIPE, SIG_IGN); }

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

bool ReplacementFile::Create(const std::string& path) {
  Abandon();
  error.clear();
  target = ResolveLinks(path);
  const sigset_t ending = EndingSignals();
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &ending, &previous);
  const int code =
      platform_internal::CreateTemporary(target, EEXIST, [this](const std::string& name) {
        const int file = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file < 0) {
          return errno;
        }
        descriptor = file;
        temporary = name;
        List(name);
        return 0;
      });
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return code == 0 || Fail(code);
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

FileIdentity IdentityOf(const std::string& path) {
  struct stat status {};
  FileIdentity identity;
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return identity;
  }
  identity.known = true;
  identity.device = static_cast<std::uint64_t>(status.st_dev);
  identity.file = static_cast<std::uint64_t>(status.st_ino);
  identity.stamp.known = true;
  identity.stamp.size = static_cast<std::uint64_t>(status.st_size);
  identity.stamp.modified = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 +
                            static_cast<std::int64_t>(status.st_mtim.tv_nsec);
  return identity;
}

bool NobodyMayWrite(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool MeasuresEmpty(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 &&
         ((S_ISREG(status.st_mode) && status.st_size == 0) || S_ISCHR(status.st_mode));
}

std::vector<std::uint8_t> FirstBytesAtOnce(const std::string& path, std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (file < 0) {
    return {};
  }
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = read(file, bytes.data() + done, count - done);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      break;  // the end, a read that would wait (EAGAIN), or a failure
    }
    done += static_cast<std::size_t>(got);
  }
  close(file);
  bytes.resize(done);
  return bytes;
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

bool ReplacementFile::CopyOwnerFrom(const std::string& path) {
  struct stat status {};
  if (descriptor < 0) {
    return error.empty() ? Fail(EBADF) : false;
  }
  if (stat(path.c_str(), &status) != 0) {
    return Fail(errno);
  }
  // Only a privileged process may give a file away, and another only to a
  // group it is in: where the system refuses, the file stays this
  // process's.
  if (fchown(descriptor, status.st_uid, status.st_gid) != 0 &&
      fchown(descriptor, static_cast<uid_t>(-1), status.st_gid) != 0 && errno != EPERM) {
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
  // Unlisted only now: a signal in between removes a name that is gone
  // (or, after the link, the second name of the committed file).
  Unlist(temporary);
  temporary.clear();
  // The rename itself reaches the disk with the folder. A file system that
  // cannot flush a folder says EINVAL; its rename is as durable as it gets.
  std::string folder = std::filesystem::u8path(target).parent_path().u8string();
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
    Unlist(temporary);
    temporary.clear();
  }
}

bool IsTerminal(std::FILE* stream) {
  const int descriptor = fileno(stream);
  return descriptor >= 0 && isatty(descriptor) == 1;
}

bool WriteToConsole(std::FILE* /*stream*/, const std::wstring& /*text*/) { return false; }

Utf8Console::Utf8Console() = default;
Utf8Console::~Utf8Console() = default;

}  // namespace ruraza
