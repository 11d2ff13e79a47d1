/*
 * Collects output in one buffer that overflow, sync and the destructor empty through Drain, which
 * keeps the first error and writes nothing after it.
 */
#include "cli/standard_output.h"

#include <cerrno>
#include <cstdio>

namespace cli {

StandardOutput::StandardOutput() {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  setp(buffer, buffer + sizeof buffer);
}

StandardOutput::~StandardOutput() { Drain(); }

StandardOutput::int_type StandardOutput::overflow(int_type c) {
  if (!Drain()) {
    return traits_type::eof();
  }
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int StandardOutput::sync() { return Drain() ? 0 : -1; }

bool StandardOutput::Drain() {
  const auto size = static_cast<std::size_t>(pptr() - pbase());
  // Reset even when the write fails: the bytes stay in place for fwrite, but a failed block is not
  // tried again.
  setp(buffer, buffer + sizeof buffer);
  if (error != 0) {
    return false;
  }
  errno = 0;
  if (size > 0 && std::fwrite(buffer, 1, size, stdout) != size) {
    error = errno != 0 ? errno : EIO;
    return false;
  }
  return true;
}

}  // namespace cli
