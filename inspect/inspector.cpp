#include "inspect/inspector.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cli/cli.h"
#include "d88/d88_layout.h"
#include "d88/d88_reader.h"
#include "d88/verdict.h"
#include "inspect/report.h"
#include "platform/platform.h"

#ifndef RURAZA_VERSION
#error "RURAZA_VERSION must give the project's version"
#endif

namespace inspect {

namespace {

using text::Language;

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
       "Exit status: 0 when all five outputs would be complete, 1 when any would not,\n"
       "ruraza would write nothing or the outputs would come from the wrong disks,\n"
       "2 for a usage error, a file that cannot be opened or that changed while it\n"
       "was read, or output that cannot be written.\n");

const cli::Program PROGRAM{
    "ruraza-inspect", HELP, RURAZA_VERSION, {{"--sectors", false}, {"--json", false}}};

// What the command line asks of a report.
struct Request {
  std::string path;
  bool json = false;
  bool sectors = false;
};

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

// Inspects the disk file `request` names and writes the report.
int Inspect(const Request& request, const Language& language, std::ostream& out, std::ostream& err,
            const RunHooks& hooks) {
  ReportOptions options;
  options.sectors = request.sectors;
  // The JSON report is for scripts: English whatever the locale.
  options.language = request.json ? Language() : language;
  const bool json = request.json;
  const std::string& path = request.path;
  // A FIFO is refused before it is opened: opening one waits for a writer.
  if (ruraza::IsFifoOrSocket(path.c_str())) {
    return cli::FileTrouble(PROGRAM, path, OpenFailure(ESPIPE, language), err);
  }
  d88::D88Reader reader(STREAM_BUFFER_SIZE);
  // Taken before the file opens, so that any change from then on is seen.
  const ruraza::FileStamp opened = ruraza::StampOf(path);
  static const std::uint8_t noBytes[1] = {};
  const bool empty = ruraza::MeasuresEmpty(path);
  errno = empty ? ruraza::ReadAccessError(path) : 0;
  if (errno != 0 || !(empty ? reader.Open(noBytes, 0) : reader.Open(path.c_str()))) {
    return cli::FileTrouble(PROGRAM, path, OpenFailure(errno, language), err);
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
  d88::FileVerdict verdict = d88::JudgeFile(reader);
  if (empty) {
    // The report reads none of a file that measures 0 bytes, but ruraza
    // reads what it gives: from /dev/zero it writes its files. Whether it
    // does depends on the file's first header's worth of bytes alone, which
    // a device gives at once or not at all.
    const std::vector<std::uint8_t> first =
        ruraza::FirstBytesAtOnce(path, static_cast<std::size_t>(d88::IMAGE_HEADER_SIZE));
    d88::D88Reader start;
    verdict.written = start.Open(first.data(), first.size()) && d88::JudgeFile(start).written;
  }
  const bool complete = json ? WriteJsonReport(reader, verdict, path, options, out)
                             : WriteTextReport(reader, verdict, path, options, out);
  return cli::Finish(changed    ? EXIT_TROUBLE
                     : complete ? EXIT_COMPLETE
                                : EXIT_INCOMPLETE,
                     PROGRAM, language, hooks.outputError, out, err);
}

}  // namespace

int RunInspector(const std::vector<std::string>& args, const Language& language, std::ostream& out,
                 std::ostream& err, const RunHooks& hooks) {
  const cli::Parsed parsed = cli::Parse(args, PROGRAM, language);
  if (parsed.asked != cli::Parsed::Asked::RUN) {
    return cli::Answer(parsed, PROGRAM, language, hooks.outputError, out, err);
  }
  const std::string problem = cli::OneFileProblem(parsed.options, language);
  if (!problem.empty()) {
    return cli::UsageError(PROGRAM, problem, language, err);
  }
  Request request;
  request.path = parsed.options.Arguments().front();
  request.json = parsed.options.Has("--json");
  request.sectors = parsed.options.Has("--sectors");
  return Inspect(request, language, out, err, hooks);
}

}  // namespace inspect
