#include "inspect/inspector.h"

#include <cerrno>
#include <cstring>

#include "d88/d88_reader.h"
#include "d88/verdict.h"
#include "inspect/report.h"
#include "platform/platform.h"
#include "text/shift_jis.h"

#ifndef RURAZA_VERSION
#error "RURAZA_VERSION must give the project's version"
#endif

namespace inspect {

namespace {

using text::EscapeControls;
using text::Language;

constexpr char PROGRAM[] = "ruraza-inspect";

// The report walks every track of every image, mostly in the order they are
// stored: a large stream buffer lets the reader read the file straight
// through in large pieces.
constexpr std::int32_t STREAM_BUFFER_SIZE = 128 * 1024;

constexpr char HELP[] =
    N_("Usage: ruraza-inspect [--sectors] [--json] DISKFILE\n"
       "Shows what a D88 disk file holds (its images, a map of each image's tracks,\n"
       "the problems found) and what each of ruraza's five output files would carry,\n"
       "byte range by byte range. Reads the file only; writes no file.\n"
       "\n"
       "  --sectors   also list every track's sectors in stored order\n"
       "  --json      write the report as one JSON document, for scripts\n"
       "  --help      show this help and exit\n"
       "  --version   show the version and exit\n"
       "\n"
       "Exit status: 0 when all five outputs would be complete, 1 when any would not\n"
       "or ruraza would write nothing, 2 for a usage error, a file that cannot be\n"
       "opened or that changed while it was read, or output that cannot be written.\n");

// The last words of a run whose standard output failed: the system's
// reason, and the exit status.
int OutputFailure(const Language& language, int error, std::ostream& err) {
  err << PROGRAM << ": " << language.Format("standard output") << ": "
      << std::strerror(error != 0 ? error : EIO) << '\n';
  return EXIT_TROUBLE;
}

// Flushes `out`; the exit status `status` when that works, else the output
// failure's.
int Finish(int status, const Language& language, const RunHooks& hooks, std::ostream& out,
           std::ostream& err) {
  errno = 0;
  out.flush();
  if (!out) {
    // The failure may have come with any write before the flush: the hook
    // knows its reason; errno still holds it only when the flush failed.
    const int error = hooks.outputError ? hooks.outputError() : 0;
    return OutputFailure(language, error != 0 ? error : errno, err);
  }
  return status;
}

int UsageError(const std::string& problem, const Language& language, std::ostream& err) {
  err << PROGRAM << ": " << problem << '\n'
      << language.Format("Try '%1$s --help' for more information.", {PROGRAM}) << '\n';
  return EXIT_TROUBLE;
}

// The system's reason why `path` did not open, from errno as Open left it.
std::string OpenFailure(int error, const Language& language) {
  if (error == ESPIPE) {
    return language.Format(
        "cannot be read by offset (a pipe, a FIFO or a socket); save it to a file first");
  }
  if (error != 0) {
    return std::strerror(error);
  }
  return language.Format("cannot be read");
}

}  // namespace

int RunInspector(const std::vector<std::string>& args, const Language& language, std::ostream& out,
                 std::ostream& err, const RunHooks& hooks) {
  ReportOptions options;
  options.language = language;
  bool json = false;
  bool optionsEnd = false;
  std::vector<std::string> files;
  for (const std::string& arg : args) {
    if (optionsEnd || arg.size() < 2 || arg[0] != '-') {
      files.push_back(arg);
    } else if (arg == "--") {
      optionsEnd = true;
    } else if (arg == "--help") {
      out << language.Format(HELP);
      return Finish(EXIT_COMPLETE, language, hooks, out, err);
    } else if (arg == "--version") {
      out << PROGRAM << ' ' << RURAZA_VERSION << '\n';
      return Finish(EXIT_COMPLETE, language, hooks, out, err);
    } else if (arg == "--sectors") {
      options.sectors = true;
    } else if (arg == "--json") {
      json = true;
    } else {
      return UsageError(language.Format("unknown option '%1$s'", {EscapeControls(arg)}), language,
                        err);
    }
  }
  if (files.size() != 1) {
    return UsageError(files.empty() ? language.Format("no disk file given")
                                    : language.Format("give one disk file only"),
                      language, err);
  }
  // The JSON report is for scripts: English whatever the locale.
  if (json) {
    options.language = Language();
  }

  const std::string& path = files.front();
  // Paths are shown with their control characters escaped: a name cannot
  // move the terminal's cursor or change its colours.
  const std::string shownPath = EscapeControls(path);
  // A FIFO is refused before it is opened: opening one waits for a writer.
  if (ruraza::IsFifoOrSocket(path.c_str())) {
    err << PROGRAM << ": " << shownPath << ": " << OpenFailure(ESPIPE, language) << '\n';
    return EXIT_TROUBLE;
  }
  d88::D88Reader reader(STREAM_BUFFER_SIZE);
  // Taken before the file opens, so that any change from then on is seen.
  const ruraza::FileStamp opened = ruraza::StampOf(path);
  static const std::uint8_t noBytes[1] = {};
  const bool empty = ruraza::MeasuresEmpty(path);
  errno = empty ? ruraza::ReadAccessError(path) : 0;
  if (errno != 0 || !(empty ? reader.Open(noBytes, 0) : reader.Open(path.c_str()))) {
    err << PROGRAM << ": " << shownPath << ": " << OpenFailure(errno, language) << '\n';
    return EXIT_TROUBLE;
  }
  if (hooks.afterOpen) {
    hooks.afterOpen();
  }
  // Asked once the report has read all it reads.
  bool changed = false;
  options.lateProblems = [&] {
    std::vector<Finding> problems;
    changed = ruraza::Differ(opened, ruraza::StampOf(path));
    if (changed) {
      problems.push_back(MakeFinding(Code::FILE_CHANGED_DURING_RUN));
    }
    return problems;
  };
  // The file's verdict, once for the run: the report and its outputs say it.
  const d88::FileVerdict verdict = d88::JudgeFile(reader);
  const bool complete = json ? WriteJsonReport(reader, verdict, path, options, out)
                             : WriteTextReport(reader, verdict, path, options, out);
  return Finish(changed    ? EXIT_TROUBLE
                : complete ? EXIT_COMPLETE
                           : EXIT_INCOMPLETE,
                language, hooks, out, err);
}

}  // namespace inspect
