// The Windows side of platform.h: wide-character calls and handles.

#include "platform/platform.h"

#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "platform/platform_internal.h"

namespace ruraza {

namespace {

// Converts in two calls: the first measures, the second fills. The length of -1 makes both count
// the terminating zero, so "ab" measures 3 and the last unit is popped. A size of 0 (failure) and
// of 1 (only the terminator) both give an empty string.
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

// The reverse of ToWide, measured and trimmed the same way. The last two arguments must be null
// for CP_UTF8, or the call fails.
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

// The console `stream` writes to, or null when it writes elsewhere (a file,
// a pipe, the NUL device) or nowhere (a program without a console).
HANDLE ConsoleOf(std::FILE* stream) {
  const int descriptor = _fileno(stream);
  if (descriptor < 0) {
    return nullptr;  // _get_osfhandle would call the invalid-parameter handler
  }
  // GetConsoleMode succeeds only on a console handle, which tells a console from the NUL device,
  // although both are character devices.
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}

}  // namespace

// The arguments are taken from the wide command line, because argv is in the ANSI code page and
// loses characters outside it. argv serves only when the split fails.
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
  // The pointer array and its strings are one block, so a single LocalFree releases them all,
  // after the copies are made.
  LocalFree(wide);
  return args;
}

std::string platform_internal::SystemMessage(int code) {
  return std::system_category().message(code);
}

// Starts the sequence Create, Write, Finish, Commit. Abandon comes first so that a reused object
// leaves neither an open handle nor an earlier temporary behind.
bool ReplacementFile::Create(const std::string& path) {
  Abandon();
  error.clear();
  target = ResolveLinks(path);
  const int code = platform_internal::CreateTemporary(
      target, ERROR_FILE_EXISTS, [this](const std::string& name) {
        // CREATE_NEW fails with ERROR_FILE_EXISTS on a taken name, the code handed to
        // CreateTemporary above. Read access is for ReadBack, and a share mode of 0 keeps others
        // from opening the file until the handle closes.
        const HANDLE file = CreateFileW(ToWide(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
          return static_cast<int>(GetLastError());
        }
        // Set only once the file exists, so Abandon never deletes a file that this object did not
        // create.
        handle = file;
        temporary = name;
        return 0;
      });
  return code == 0 || Fail(code);
}

// A path that can't be queried, a directory and a device all give a stamp whose `known` is left
// unset.
FileStamp StampOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  FileStamp stamp;
  if (!GetFileAttributesExW(ToWide(path).c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
    return stamp;
  }
  stamp.known = true;
  // The high half is widened before the shift, which would otherwise overflow 32 bits: high 1 and
  // low 5 give 4294967301.
  stamp.size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  stamp.modified =
      static_cast<std::int64_t>((std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
                                data.ftLastWriteTime.dwLowDateTime);
  return stamp;
}

FileIdentity IdentityOf(const std::string& path) {
  FileIdentity identity;
  identity.stamp = StampOf(path);
  if (!identity.stamp.known) {
    return identity;
  }
  identity.known = true;
  // The volume and the file index where the file opens to be looked at;
  // else the stamp alone tells.
  const HANDLE file = CreateFileW(ToWide(path).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Asking only for attributes and sharing everything lets this open succeed while others read or
  // write the file. When it fails, `known` stays true and only the stamp is filled in.
  if (file != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileInformationByHandle(file, &information)) {
      identity.device = information.dwVolumeSerialNumber;
      identity.file = (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
    }
    CloseHandle(file);
  }
  return identity;
}

// Judges by the read-only attribute alone; access lists are not consulted. A missing path gives
// false.
bool NobodyMayWrite(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(ToWide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0 &&
         (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

bool MeasuresEmpty(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  return GetFileAttributesExW(ToWide(path).c_str(), GetFileExInfoStandard, &data) &&
         (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && data.nFileSizeHigh == 0 &&
         data.nFileSizeLow == 0;
}

std::vector<std::uint8_t> FirstBytesAtOnce(const std::string& path, std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  const HANDLE file =
      CreateFileW(ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return {};
  }
  std::size_t done = 0;
  // Only a file on a disk: a device's read (a console's) may wait.
  while (GetFileType(file) == FILE_TYPE_DISK && done < count) {
    // The cap of 1 GiB keeps the piece within a DWORD when std::size_t is 64 bits wide.
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
    DWORD got = 0;
    // A failed read and the end of the file both end the loop, and the bytes read before it are
    // kept.
    if (!ReadFile(file, bytes.data() + done, piece, &got, nullptr) || got == 0) {
      break;
    }
    done += got;
  }
  CloseHandle(file);
  // The buffer was made for `count` bytes; trimming it makes the size tell how many really came.
  bytes.resize(done);
  return bytes;
}

int ReadAccessError(const std::string& path) {
  const HANDLE file =
      CreateFileW(ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // Only a missing file or directory is ENOENT; every other refusal, a sharing violation
    // included, becomes EACCES.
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
    // Unlike in ReadAccessError, a missing file is no error here: nothing exists that refuses the
    // write.
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? 0 : EACCES;
  }
  CloseHandle(file);
  return 0;
}

void ReportFileSizeLimit() {}

void RemoveTemporariesOnSignal() {}

void ReportBrokenPipe() {}

std::uint64_t platform_internal::ProcessId() { return GetCurrentProcessId(); }

bool platform_internal::ProcessRuns(std::uint64_t id) {
  // Process ids are DWORDs, and the cast below would wrap a larger number onto another process:
  // 4294967300 would become 4.
  if (id > MAXDWORD) {
    return false;
  }
  const HANDLE process =
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
  if (process == nullptr) {
    // No such process; any other failure (access denied) means it runs.
    return GetLastError() != ERROR_INVALID_PARAMETER;
  }
  DWORD code = 0;
  // A process that has ended can still be opened while someone holds a handle to it, so the exit
  // code is needed too. When the query fails, the process counts as running.
  const bool running = !GetExitCodeProcess(process, &code) || code == STILL_ACTIVE;
  CloseHandle(process);
  return running;
}

// Nothing is copied: the file keeps the access rights it got from the null security attributes in
// Create.
bool ReplacementFile::CopyPermissionsFrom(const std::string&) { return true; }

bool ReplacementFile::CopyOwnerFrom(const std::string&) { return true; }

// Refuses once an error is recorded, and keeps that first error instead of replacing it. A size of
// 0 succeeds without a system call.
bool ReplacementFile::Write(const void* bytes, std::size_t size) {
  if (handle == nullptr || !error.empty()) {
    return error.empty() ? Fail(ERROR_INVALID_HANDLE) : false;
  }
  const char* at = static_cast<const char*>(bytes);
  while (size > 0) {
    // WriteFile takes a DWORD count, so 2.5 GiB go out as 1, 1 and 0.5 GiB. The loop advances by
    // what was written, which may be less than the piece.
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
    // 150000 zeros go out as 65536, 65536 and 18928 bytes.
    const std::size_t piece = size < sizeof zeros ? size : sizeof zeros;
    if (!Write(zeros, piece)) {
      return false;
    }
    size -= piece;
  }
  return true;
}

// Returns the number of bytes read, fewer than `size` when the file ends first, or -1 on failure.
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
  // Moving by zero from the current position changes nothing and only reports where the handle
  // stands.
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
      // With an OVERLAPPED offset, a read starting at the end of the file fails with this code
      // instead of returning zero bytes; both mean the end.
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
  // Needed after a short read too: without it the next Write would land just behind the bytes read
  // here.
  if (!SetFilePointerEx(static_cast<HANDLE>(handle), position, nullptr, FILE_BEGIN)) {
    Fail(static_cast<int>(GetLastError()));
    return -1;
  }
  return static_cast<std::int64_t>(done);
}

// Closes the handle even when an earlier error makes the result false.
bool ReplacementFile::Finish() {
  if (handle == nullptr) {
    return error.empty() ? Fail(ERROR_INVALID_HANDLE) : false;
  }
  bool ok = error.empty();
  // The data is flushed before Commit renames, so the target's name does not come to stand for
  // contents not yet on the disk.
  if (ok && !FlushFileBuffers(static_cast<HANDLE>(handle))) {
    ok = Fail(static_cast<int>(GetLastError()));
  }
  // The close comes before the test of `ok`, so it happens in any case, while a failure of its own
  // is reported only if nothing failed earlier.
  if (!CloseHandle(static_cast<HANDLE>(handle)) && ok) {
    ok = Fail(static_cast<int>(GetLastError()));
  }
  handle = nullptr;
  return ok;
}

// Needs a temporary that Finish has closed without error: the handle shares nothing, so the rename
// would be refused while it is open.
bool ReplacementFile::Commit(bool overwrite) {
  if (temporary.empty() || handle != nullptr || !error.empty()) {
    return error.empty() ? Fail(ERROR_INVALID_HANDLE) : false;
  }
  // Write-through: the rename is on the disk when the call returns.
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (overwrite ? MOVEFILE_REPLACE_EXISTING : 0);
  // Without `overwrite` an existing target makes this fail. The temporary's name is then kept, so
  // Abandon can still delete the file.
  if (!MoveFileExW(ToWide(temporary).c_str(), ToWide(target).c_str(), flags)) {
    return Fail(static_cast<int>(GetLastError()));
  }
  // The file now bears the target's name, so Abandon has nothing left to delete.
  temporary.clear();
  return true;
}

// Closes before deleting, since the unshared handle would block the deletion. Both fields are
// reset, so calling it again does nothing.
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

bool IsTerminal(std::FILE* stream) { return ConsoleOf(stream) != nullptr; }

bool WriteToConsole(std::FILE* stream, const std::wstring& text) {
  const HANDLE console = ConsoleOf(stream);
  if (console == nullptr || text.size() > MAXDWORD) {
    return false;
  }
  // Text still buffered in the stream must come out first, because WriteConsoleW bypasses that
  // buffer.
  std::fflush(stream);
  DWORD written = 0;
  return WriteConsoleW(console, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size();
}

// The code page belongs to the console and outlives the program, so the old one is kept for the
// destructor. With output redirected, nothing is changed.
Utf8Console::Utf8Console() {
  DWORD mode = 0;
  if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) {
    previousCodePage = GetConsoleOutputCP();
    SetConsoleOutputCP(CP_UTF8);
  }
}

Utf8Console::~Utf8Console() {
  // Zero means that the constructor changed nothing.
  if (previousCodePage != 0) {
    SetConsoleOutputCP(previousCodePage);
  }
}

}  // namespace ruraza
