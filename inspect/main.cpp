// ruraza-inspect: shows what a D88 disk file holds and what each of ruraza's
// output files would carry. See inspect/inspector.h.

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

#include "inspect/inspector.h"
#include "platform/platform.h"

namespace {

// Standard output through a buffer of its own that remembers why its first
// write failed: the reason is said at the end, whatever ran in between.
class StandardOutput : public std::streambuf {
 public:
  StandardOutput() {
    std::setvbuf(stdout, nullptr, _IONBF, 0);  // this buffer is the only one
    setp(buffer, buffer + sizeof buffer);
  }
  StandardOutput(const StandardOutput&) = delete;
  StandardOutput& operator=(const StandardOutput&) = delete;
  ~StandardOutput() override { Drain(); }

  int Error() const { return error; }

 protected:
  int_type overflow(int_type c) override {
    if (!Drain()) {
      return traits_type::eof();
    }
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return Drain() ? 0 : -1; }

 private:
  // Writes what the buffer holds; false once a write has failed.
  bool Drain() {
    const auto size = static_cast<std::size_t>(pptr() - pbase());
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

  char buffer[64 * 1024];
  int error = 0;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args = ruraza::Utf8Arguments(argc, argv);
  if (!args.empty()) {
    args.erase(args.begin());  // the program's name
  }
  const ruraza::Utf8Console console;  // names, paths and words are UTF-8
  static StandardOutput output;
  std::ostream out(&output);
  inspect::RunHooks hooks;
  hooks.outputError = [] { return output.Error(); };
  return inspect::RunInspector(args, text::Language::FromEnvironment(), out, std::cerr, hooks);
}
