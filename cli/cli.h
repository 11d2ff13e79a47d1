// cli/: the front door that ruraza-inspect and ruraza-put share: their
// command line read by a table of options into an options value (flags,
// options with a value, the arguments), --help and --version, usage errors
// and their exit status, a file that cannot be used, and standard output
// checked once the run has written it (cli/standard_output.h). What the
// options mean, and each program's own checks, stay with the program. It
// must not depend on anything but the standard library, text/ (the words)
// and platform/ (the arguments as UTF-8); never on d88/, extract/, digest/
// nor a program's folder (tool/, inspect/, put/, web/).
//
// The command line: an argument that starts with '-' and is not "-" alone
// is an option, up to "--", after which every argument is one; an option
// with a value takes the next argument whatever it is. An option not in
// the table is a usage error; --help and --version (every program's) end
// the reading where they stand, so an error before them is reported and one
// after them is not.

#ifndef RURAZA_CLI_CLI_H_
#define RURAZA_CLI_CLI_H_

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "text/language.h"

namespace cli {

// The exit status every program gives for a usage error, a file that cannot
// be used and standard output that cannot be written. 0 and 1 are each
// program's own (inspect/inspector.h, put/putter.h).
inline constexpr int EXIT_TROUBLE = 2;

// An option of a program's table: its name as typed ("--json", "-o"), and
// whether it takes the next argument as its value.
struct Option {
  const char* name;
  bool takesValue;
};

// What a program tells the front door about itself.
struct Program {
  const char* name;     // "ruraza-inspect"
  const char* help;     // the help text, as marked for the catalog (N_)
  const char* version;  // "1.0.0"
  std::vector<Option> options;
};

struct Parsed;

// The options given and the other arguments, in order.
class Options {
 public:
  // Whether the option `name` was given (a flag, or an option with any
  // value, "" included).
  bool Has(const std::string& name) const;
  // The value of the option `name` as last given; "" when it was not.
  const std::string& Value(const std::string& name) const;
  // The arguments that are no option (the files).
  const std::vector<std::string>& Arguments() const { return arguments; }

 private:
  friend Parsed Parse(const std::vector<std::string>& args, const Program& program,
                      const text::Language& language);
  std::map<std::string, std::string> given;
  std::vector<std::string> arguments;
};

// What the command line asks for.
struct Parsed {
  enum class Asked { RUN, HELP, VERSION, USAGE_ERROR };
  Asked asked = Asked::RUN;
  Options options;
  std::string problem;  // for USAGE_ERROR, in the language asked for
};

// Reads `args` (without the program's name) by `program`'s table; the
// problems in `language`.
Parsed Parse(const std::vector<std::string>& args, const Program& program,
             const text::Language& language);

// The usage problem when `options` names no file or more than one, or "".
std::string OneFileProblem(const Options& options, const text::Language& language);

// The system's reason (an errno value) why the standard output failed, when
// known; 0 or none when errno as the failed flush left it is the reason.
using OutputError = std::function<int()>;

// Writes the usage problem and where to read more to `err`; returns
// EXIT_TROUBLE.
int UsageError(const Program& program, const std::string& problem, const text::Language& language,
               std::ostream& err);

// Answers --help or --version on `out` (a usage error on `err`) as
// `parsed` asks, then finishes as Finish does.
int Answer(const Parsed& parsed, const Program& program, const text::Language& language,
           const OutputError& outputError, std::ostream& out, std::ostream& err);

// "PROGRAM: PATH: REASON" on `err`, the path's control characters escaped;
// returns EXIT_TROUBLE.
int FileTrouble(const Program& program, const std::string& path, const std::string& reason,
                std::ostream& err);

// Flushes `out` and returns `status` when all of it was written; otherwise
// says why on `err` ("PROGRAM: standard output: REASON") and returns
// EXIT_TROUBLE.
int Finish(int status, const Program& program, const text::Language& language,
           const OutputError& outputError, std::ostream& out, std::ostream& err);

// The program's arguments as UTF-8, without the program's name.
std::vector<std::string> Arguments(int argc, char** argv);

}  // namespace cli

#endif  // RURAZA_CLI_CLI_H_
