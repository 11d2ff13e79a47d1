/*
 * Gets UTF-8 arguments, tests a path's type, and holds a console code page for an object's
 * lifetime. The path test is common to both systems. The rest has a Windows half, which converts
 * and restores, and another that copies `argv` and leaves the console alone.
 */
#include "tool/platform.h"

#ifdef _WIN32
#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>
#endif

#include <exception>
#include <filesystem>
#include <system_error>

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

#ifdef _WIN32

namespace {

std::string ToUtf8(const wchar_t* text) {
  // Length -1 makes the count include the terminating zero: "A" gives 2, an empty string 1, a
  // failure 0.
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
  // The array and its strings are one block, freed once all are copied.
  LocalFree(wide);
  return args;
}

Utf8Console::Utf8Console() {
  DWORD mode = 0;
  // Fails when output is a file or a pipe, so `previousCodePage` stays 0 and the destructor
  // changes nothing.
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

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

Utf8Console::Utf8Console() = default;
Utf8Console::~Utf8Console() = default;

#endif

}  // namespace ruraza
