// platform/: what differs between the systems the programs run on, behind
// this one interface (platform.cpp holds what every system shares;
// platform_posix.cpp and platform_windows.cpp one system each). It promises
// the same behaviour everywhere from the callers' side. It knows no disk
// and no words: it must not depend on d88/, extract/, text/, digest/ nor
// any program's folder; only on the standard library and the system.
//
// Where Windows and POSIX systems differ for the programs: how they get their
// command line, how a console shows their UTF-8 text, and how a file is
// replaced durably. Each difference is hidden here, once.

#ifndef RURAZA_PLATFORM_PLATFORM_H_
#define RURAZA_PLATFORM_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace ruraza {

// The program's arguments, the program name first, as UTF-8. On Windows
// they are taken from the wide command line (main's own `argv` is in the
// system's code page, which cannot hold every name); elsewhere they are
// `argv` as it is.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// True when `path` (UTF-8) names a FIFO or a socket (after following
// symbolic links): opening a FIFO waits for a writer, and neither can be read
// by offset, so the programs refuse them before opening. False for anything
// else, including a path that does not exist.
bool IsFifoOrSocket(const char* path);

// What a regular file looked like at one moment, to tell whether it changed
// later: its size and modification time. Not known for anything but a
// regular file (a device, a FIFO, a folder) or a path that cannot be looked
// at; unknown stamps never differ.
struct FileStamp {
  bool known = false;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // in the system's own units, finer than a second where it has them
};

// The stamp of the file `path` (UTF-8) names, links followed.
FileStamp StampOf(const std::string& path);

// True when both stamps are known and differ.
bool Differ(const FileStamp& before, const FileStamp& after);

// What identifies a regular file and its contents at one moment, to tell
// whether it was written, replaced or moved since: the file itself (device
// and inode on POSIX systems; on Windows the volume and the file index, or
// nothing beyond the stamp where the system does not give them) and its
// stamp.
struct FileIdentity {
  bool known = false;
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  FileStamp stamp;
};

// The identity of the file `path` (UTF-8) names, links followed; not known
// for anything but a regular file, or a path that cannot be looked at.
FileIdentity IdentityOf(const std::string& path);

// True when `before` is known and `after` is not (the file is gone or is no
// regular file now) or differs from it in any part.
bool Changed(const FileIdentity& before, const FileIdentity& after);

// True when `path` (UTF-8, links followed) is a regular file whose
// permission bits let nobody write it (on Windows: its read-only attribute).
bool NobodyMayWrite(const std::string& path);

// True when the file `path` (UTF-8) names measures 0 bytes though reading
// it might give more, or wait: an empty regular file (a /proc file such as
// /proc/kmsg among them) or a character device (/dev/urandom). False for
// anything else, a path that cannot be looked at included.
bool MeasuresEmpty(const std::string& path);

// Up to `count` bytes from the start of the file `path` (UTF-8) names, as
// far as reading gives them at once: fewer at its end, where a read would
// wait (a terminal that no one writes to) and at a failure; none when it
// does not open. For a file that MeasuresEmpty, whose reading may never end
// or may wait: /dev/zero gives `count` zeros, /dev/null none. On Windows a
// device gives none (a console's read waits).
std::vector<std::uint8_t> FirstBytesAtOnce(const std::string& path, std::size_t count);

// 0 when `path` (UTF-8) opens for reading, else the system's reason as an
// errno value. Opens without waiting (a serial line, a FIFO) and reads
// nothing.
int ReadAccessError(const std::string& path);

// 0 when this process may write the existing file `path` (UTF-8, links
// followed) in place, else the system's reason as an errno value (EACCES for
// a read-only file; on Windows also for a file another process holds open
// without sharing). Nothing is written or truncated.
int WriteAccessError(const std::string& path);

// A write past the process's file-size limit (RLIMIT_FSIZE) then fails with
// EFBIG instead of killing the process (SIGXFSZ ignored), so that the
// failure can be reported. Nothing to do on Windows.
void ReportFileSizeLimit();

// From then on SIGINT, SIGTERM and SIGHUP (those not ignored already) first
// remove the temporary files of this process's ReplacementFiles that are not
// committed, and then end the process as the signal does. Nothing to do on
// Windows.
void RemoveTemporariesOnSignal();

// A write to a closed pipe then fails with EPIPE instead of killing the
// process (SIGPIPE ignored), so that the failure can be reported. Nothing to
// do on Windows.
void ReportBrokenPipe();

// Removes from the folder a ReplacementFile for `target` works in (see
// Create) the temporary files that processes which no longer run left
// there (killed before they could). Files of other names, and those of
// processes that run, are left alone.
void RemoveStaleTemporaries(const std::string& target);

// The file a path finally names: `path` itself, or, when it is a symbolic
// link, the path its chain of links ends in (which need not exist yet).
// Paths are UTF-8.
std::string ResolveLinks(const std::string& path);

// The new contents of a user's file, built beside it and put in its place
// only once complete: a temporary file is created in the target's folder
// (the folder of the file a symbolic link names), written, flushed to the
// disk and closed with every result checked, and then renamed over the
// target, after which the folder is flushed. Until Commit succeeds the
// target is untouched; a ReplacementFile destroyed or abandoned before then
// removes its temporary file. Every failure leaves the system's reason in
// Error(). Paths are UTF-8.
class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Creates the temporary file for `target` (resolved with ResolveLinks), as
  // a new file is created (0666 less the umask on POSIX systems), under a
  // short name that carries the process id (".rzPID.N.tmp"), so that any
  // target name that fits its folder works. False when it cannot.
  bool Create(const std::string& target);
  // Gives the temporary file the permission bits of the file at `path` (a
  // replaced file keeps its own). POSIX systems only; elsewhere true.
  bool CopyPermissionsFrom(const std::string& path);
  // Gives the temporary file the owner and group of the file at `path`, as
  // far as the system lets this process give them (a privileged process
  // both, another the group when it is one of its own; else the file stays
  // this process's, which is no failure). Call it before
  // CopyPermissionsFrom: a change of owner clears set-id bits. POSIX systems
  // only; elsewhere true.
  bool CopyOwnerFrom(const std::string& path);
  // Appends `size` bytes; false at the first failure (then and after).
  bool Write(const void* bytes, std::size_t size);
  // Appends `size` zero bytes, as a hole on POSIX systems (a sparse file
  // stays sparse where it was); false at the first failure.
  bool WriteZeros(std::size_t size);
  // Reads up to `size` bytes at `offset` of what is written so far into
  // `bytes`, so that a piece can be checked as soon as it is written: the
  // count read, fewer where what is written ends (a hole at the end is part
  // of the file only once Finish is done), -1 on a failure (the reason in
  // Error()). Where the next write goes does not change.
  std::int64_t ReadBack(std::int64_t offset, void* bytes, std::size_t size);
  // Flushes the written bytes to the disk and closes the temporary file;
  // false when either fails.
  bool Finish();
  // Renames the finished temporary file over the target and flushes the
  // folder. With `overwrite` false it fails (EEXIST) when the target exists,
  // without replacing it. False when the rename or the flush fails; after a
  // failed flush the target already holds the new contents.
  bool Commit(bool overwrite = true);
  // Removes the temporary file (if one is left); nothing else changes.
  void Abandon();

  // The temporary file while it exists (to read it back before Commit).
  const std::string& TemporaryPath() const { return temporary; }
  // The resolved target.
  const std::string& TargetPath() const { return target; }
  // The system's reason for the first failure; empty when none.
  const std::string& Error() const { return error; }

 private:
  bool Fail(int code);

  std::string target;
  std::string temporary;
  std::string error;
#ifdef _WIN32
  void* handle = nullptr;  // HANDLE
#else
  int descriptor = -1;
#endif
};

// True when `stream` writes to a terminal; on Windows, to a console (a
// file, a pipe or the NUL device is none).
bool IsTerminal(std::FILE* stream);

// Writes `text` to the Windows console `stream` writes to through the
// console's wide-character interface, which shows it whatever the console's
// code page; what `stream` holds is flushed first. True when the console
// took all of it; false, with nothing written, when `stream` is no console,
// and always on other systems.
bool WriteToConsole(std::FILE* stream, const std::wstring& text);

// While one lives, a Windows console that standard output writes to shows
// UTF-8 text as such (its code page is set back afterwards); elsewhere, and
// when output goes to a file or a pipe, it does nothing.
class Utf8Console {
 public:
  Utf8Console();
  ~Utf8Console();
  Utf8Console(const Utf8Console&) = delete;
  Utf8Console& operator=(const Utf8Console&) = delete;

 private:
#ifdef _WIN32
  unsigned int previousCodePage = 0;  // 0: nothing to set back
#endif
};

}  // namespace ruraza

#endif  // RURAZA_PLATFORM_PLATFORM_H_
