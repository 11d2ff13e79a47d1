/*
 * Reads a command line by a program's option table into a Parsed value, and turns the ways a run
 * can end into text and an exit status. Parse stops at the first usage error or request for help
 * or version, and Answer then prints the reply. Text written to standard output counts as
 * delivered only once Finish has flushed it, so a status of 0 or 1 has to pass through Finish
 * last.
 */
#include "cli/cli.h"

#include <cerrno>
#include <cstring>

#include "platform/platform.h"
#include "text/shift_jis.h"

namespace cli {

bool Options::Has(const std::string& name) const { return given.count(name) > 0; }

const std::string& Options::Value(const std::string& name) const {
  // Static because the function returns a reference, which must outlive the call when the option
  // was not given.
  static const std::string none;
  const auto found = given.find(name);
  return found == given.end() ? none : found->second;
}

Parsed Parse(const std::vector<std::string>& args, const Program& program,
             const text::Language& language) {
  Parsed parsed;
  bool optionsEnd = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // "-" alone and the empty string are shorter than 2, so they count as arguments, before "--"
    // or after it.
    if (optionsEnd || arg.size() < 2 || arg[0] != '-') {
      parsed.options.arguments.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnd = true;
      continue;
    }
    if (arg == "--help" || arg == "--version") {
      parsed.asked = arg == "--help" ? Parsed::Asked::HELP : Parsed::Asked::VERSION;
      return parsed;
    }
    const Option* option = nullptr;
    for (const Option& known : program.options) {
      if (arg == known.name) {
        option = &known;
      }
    }
    if (option == nullptr) {
      parsed.asked = Parsed::Asked::USAGE_ERROR;
      // The argument is escaped because it can hold anything; the one in the message below equals
      // a name of the table.
      parsed.problem = language.Format("unknown option '%1$s'", {text::EscapeControls(arg)});
      return parsed;
    }
    if (!option->takesValue) {
      // Indexing alone creates the entry, with an empty value, which is what Has looks for.
      parsed.options.given[arg];
      continue;
    }
    if (i + 1 == args.size()) {
      parsed.asked = Parsed::Asked::USAGE_ERROR;
      parsed.problem = language.Format("option '%1$s' needs an argument", {arg});
      return parsed;
    }
    // The increment consumes the value, so it is never read as an option: "-o --help" gives -o the
    // value "--help". A repeated option keeps its last value.
    parsed.options.given[arg] = args[++i];
  }
  return parsed;
}

std::string OneFileProblem(const Options& options, const text::Language& language) {
  const std::size_t files = options.Arguments().size();
  if (files == 1) {
    return "";
  }
  return files == 0 ? language.Format("no disk file given")
                    : language.Format("give one disk file only");
}

int UsageError(const Program& program, const std::string& problem, const text::Language& language,
               std::ostream& err) {
  err << program.name << ": " << problem << '\n'
      << language.Format("Try '%1$s --help' for more information.", {program.name}) << '\n';
  return EXIT_TROUBLE;
}

int Answer(const Parsed& parsed, const Program& program, const text::Language& language,
           const OutputError& outputError, std::ostream& out, std::ostream& err) {
  switch (parsed.asked) {
    // Callers come here when the command line asks for something other than a run; RUN has no
    // problem text to print.
    case Parsed::Asked::RUN:
    case Parsed::Asked::USAGE_ERROR:
      break;
    case Parsed::Asked::HELP:
      out << language.Format(program.help);
      return Finish(0, program, language, outputError, out, err);
    case Parsed::Asked::VERSION:
      out << program.name << ' ' << program.version << '\n';
      return Finish(0, program, language, outputError, out, err);
  }
  return UsageError(program, parsed.problem, language, err);
}

int FileTrouble(const Program& program, const std::string& path, const std::string& reason,
                std::ostream& err) {
  err << program.name << ": " << text::EscapeControls(path) << ": " << reason << '\n';
  return EXIT_TROUBLE;
}

int Finish(int status, const Program& program, const text::Language& language,
           const OutputError& outputError, std::ostream& out, std::ostream& err) {
  // Cleared so that an errno left by earlier work is not taken for the flush's reason.
  errno = 0;
  out.flush();
  if (out) {
    return status;
  }
  // The failure may have come with any write before the flush: the output
  // knows its reason; errno still holds it only when the flush failed.
  const int flushError = errno;
  // An empty std::function throws when called, hence the test.
  const int known = outputError ? outputError() : 0;
  const int error = known != 0 ? known : flushError;
  err << program.name << ": " << language.Format("standard output") << ": "
      << std::strerror(error != 0 ? error : EIO) << '\n';
  return EXIT_TROUBLE;
}

std::vector<std::string> Arguments(int argc, char** argv) {
  std::vector<std::string> args = ruraza::Utf8Arguments(argc, argv);
  // An argc of 0 could leave nothing to erase, and erasing from an empty vector is undefined.
  if (!args.empty()) {
    args.erase(args.begin());  // the program's name
  }
  return args;
}

}  // namespace cli
