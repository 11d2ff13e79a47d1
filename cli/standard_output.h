// Standard output through a buffer of its own that remembers why its first
// write failed, so that a program can say the reason at the end whatever
// ran in between (cli::Finish, with Error as its cli::OutputError).

#ifndef RURAZA_CLI_STANDARD_OUTPUT_H_
#define RURAZA_CLI_STANDARD_OUTPUT_H_

#include <streambuf>

namespace cli {

class StandardOutput : public std::streambuf {
 public:
  // Takes the C library's buffer of stdout away: this one is the only one.
  StandardOutput();
  StandardOutput(const StandardOutput&) = delete;
  StandardOutput& operator=(const StandardOutput&) = delete;
  ~StandardOutput() override;

  // The errno value of the first failed write; 0 while none has failed.
  int Error() const { return error; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  // Writes what the buffer holds; false once a write has failed.
  bool Drain();

  char buffer[64 * 1024];
  int error = 0;
};

}  // namespace cli

#endif  // RURAZA_CLI_STANDARD_OUTPUT_H_
