#include "put/putter.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <utility>

#include "cli/cli.h"
#include "d88/d88_reader.h"
#include "d88/verdict.h"
#include "extract/byte_sources.h"
#include "platform/platform.h"
#include "put/apply.h"
#include "put/checks.h"
#include "put/report.h"
#include "put/share.h"
#include "put/supplied.h"
#include "put/wording.h"
#include "text/shift_jis.h"

#ifndef RURAZA_VERSION
#error "RURAZA_VERSION must give the project's version"
#endif

namespace put {

namespace {

using text::Language;

// The checksums and the copy read the file straight through.
constexpr std::int32_t STREAM_BUFFER_SIZE = 128 * 1024;

constexpr char HELP[] =
    N_("Usage: ruraza-put [--check] [--json] [--from DIR] [-o NEWFILE | --in-place]\n"
       "                  [--allow-flagged] [--force] [--patch OUT.rzp] [--bps OUT.bps]\n"
       "                  DISKFILE\n"
       "       ruraza-put --apply PATCH [--check] [--json] [-o NEWFILE | --in-place]\n"
       "                  [--patch OUT.rzp] [--bps OUT.bps] DISKFILE\n"
       "Writes edited copies of ruraza's output files (KUV01.BIN..KUV05.BIN, those found\n"
       "in DIR) back into the sectors of DISKFILE they were read from. Every edit must\n"
       "have a sector byte behind it, and places that share one must agree; the new\n"
       "disk file is checked by extracting again before it replaces anything.\n"
       "\n"
       "  --check          show the plan and write nothing (the default without -o\n"
       "                   or --in-place)\n"
       "  -o NEWFILE       write a new disk file; NEWFILE must not exist\n"
       "  --in-place       replace DISKFILE, keeping the original as DISKFILE.bak\n"
       "                   (an existing backup is kept as it is)\n"
       "  --from DIR       read the edited files from DIR (default: the current folder)\n"
       "  --allow-flagged  also write into sectors with a deleted mark or an FDC status\n"
       "  --force          write files that seem to belong to another disk all the\n"
       "                   same (disks in the wrong order, a missing image, a dump cut\n"
       "                   short); an edit of the disk file's structure never is\n"
       "  --patch OUT.rzp  also write the change as a sector patch, which applies to\n"
       "                   any dump whose touched sectors hold the same data\n"
       "  --bps OUT.bps    also write the change as a BPS patch of the whole disk file\n"
       "  --apply PATCH    apply a sector patch instead of edited files; sectors that\n"
       "                   hold the new data already count as applied\n"
       "  --json           write the report as one JSON document, for scripts\n"
       "  --help           show this help and exit\n"
       "  --version        show the version and exit\n"
       "\n"
       "With --check, or without -o and --in-place, only the patches are written.\n"
       "\n"
       "Exit status: 0 when the edit was written, can be written, or there is nothing\n"
       "to change (or the patch is applied already); 1 when it is refused (none of the\n"
       "five files found included); 2 for a usage error, a file or folder that cannot\n"
       "be used, or a write that failed (the disk file is then untouched).\n");

const cli::Program PROGRAM{"ruraza-put",
                           HELP,
                           RURAZA_VERSION,
                           {{"--check", false},
                            {"--json", false},
                            {"--allow-flagged", false},
                            {"--force", false},
                            {"--in-place", false},
                            {"-o", true},
                            {"--from", true},
                            {"--patch", true},
                            {"--bps", true},
                            {"--apply", true}}};

// What the command line asks for.
struct Request {
  std::string disk;
  std::string from;         // empty for the current folder
  std::string output;       // with -o
  bool haveOutput = false;  // -o given
  bool inPlace = false;
  bool check = false;
  bool json = false;
  bool allowFlagged = false;
  bool force = false;     // --force: files that seem to belong to another disk
  std::string applyPath;  // empty without --apply
  ShareFiles shareFiles;  // the patch files to write
};

// A file that cannot be used, and why: what the program says as it gives
// up.
struct Trouble {
  std::string path;
  std::string reason;
};

std::filesystem::path PathOf(const std::string& utf8) { return std::filesystem::u8path(utf8); }

// `a` and `b` name the same file, whether it exists or not (a file to be
// written does not yet).
bool SamePlace(const std::string& a, const std::string& b) {
  std::error_code error;
  if (std::filesystem::equivalent(PathOf(a), PathOf(b), error)) {
    return true;
  }
  const std::filesystem::path first =
      std::filesystem::weakly_canonical(std::filesystem::absolute(PathOf(a), error), error);
  if (error) {
    return false;
  }
  const std::filesystem::path second =
      std::filesystem::weakly_canonical(std::filesystem::absolute(PathOf(b), error), error);
  return !error && first == second;
}

std::filesystem::file_status StatusOf(const std::string& path) {
  std::error_code error;
  return std::filesystem::status(PathOf(path), error);
}

// Why a file cannot be used as one to read, or "" when it can be tried.
std::string NotReadable(const std::string& path, const Language& language) {
  if (ruraza::IsFifoOrSocket(path.c_str())) {
    return language.Format(
        "cannot be read by offset (a pipe, a FIFO or a socket); save it to a file first");
  }
  const std::filesystem::file_status status = StatusOf(path);
  if (std::filesystem::is_directory(status)) {
    return std::strerror(EISDIR);
  }
  if (std::filesystem::is_character_file(status) || std::filesystem::is_block_file(status)) {
    // Reading one may never end (/dev/zero) or wait (a terminal).
    return language.Format("not_a_file: a device, not a file; save what it holds to a file first");
  }
  return "";
}

// Reads the supplied output files from `folder`, each at most one byte
// beyond the work buffer's size twice (no file is larger), and their real
// sizes; a name that exists as anything but a regular file (a dangling
// link, a folder, a device, a FIFO, a socket) is marked in `notFiles`, not
// opened; the trouble when one cannot be read.
std::optional<Trouble> ReadSupplied(const std::string& folder, SuppliedFiles& supplied,
                                    std::array<std::int64_t, JOB_COUNT>& sizes,
                                    std::array<bool, JOB_COUNT>& notFiles) {
  for (std::size_t file = 0; file < JOB_COUNT; ++file) {
    const std::filesystem::path path =
        PathOf(folder.empty() ? std::string(".") : folder) / ruraza::EXTRACTION_JOBS[file].fileName;
    const std::string shown = path.u8string();
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
      continue;
    }
    if (!std::filesystem::is_regular_file(std::filesystem::status(path, error))) {
      notFiles[file] = true;
      continue;
    }
    const auto limit = static_cast<std::size_t>(ruraza::WORK_BUFFER_SIZE) * 2;
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    OutputBytes bytes(limit + 1);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in && !in.eof()) {
      return Trouble{shown, errno != 0 ? std::strerror(errno) : std::strerror(EIO)};
    }
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    sizes[file] = static_cast<std::int64_t>(bytes.size());
    if (bytes.size() > limit) {
      const std::uintmax_t size = std::filesystem::file_size(path, error);
      if (!error) {
        sizes[file] = static_cast<std::int64_t>(size);
      }
    }
    supplied[file] = std::move(bytes);
  }
  return std::nullopt;
}

// Reads the options into `request`; the usage problem, or "".
std::string ReadRequest(const cli::Options& options, const Language& language, Request& request) {
  const std::string problem = cli::OneFileProblem(options, language);
  if (!problem.empty()) {
    return problem;
  }
  request.disk = options.Arguments().front();
  request.from = options.Value("--from");
  request.output = options.Value("-o");
  request.haveOutput = options.Has("-o");
  request.inPlace = options.Has("--in-place");
  request.check = options.Has("--check");
  request.json = options.Has("--json");
  request.allowFlagged = options.Has("--allow-flagged");
  request.force = options.Has("--force");
  request.applyPath = options.Value("--apply");
  request.shareFiles.sectorPatch = options.Value("--patch");
  request.shareFiles.bps = options.Value("--bps");
  if (request.haveOutput && request.inPlace) {
    return language.Format("-o and --in-place do not go together");
  }
  if (!request.applyPath.empty() &&
      (!request.from.empty() || request.allowFlagged || request.force)) {
    return language.Format("%1$s does not go with --apply",
                           {request.allowFlagged ? "--allow-flagged"
                            : request.force      ? "--force"
                                                 : "--from"});
  }
  return "";
}

// Opens the disk file, refused before it is opened when opening could wait
// or reading cannot work. `atStart` is what the disk file is before it is
// opened: a change from then on is noticed before anything is committed.
std::optional<Trouble> OpenDisk(const Request& request, const Language& language,
                                d88::D88Reader& reader, ruraza::FileIdentity& atStart) {
  const std::string why = NotReadable(request.disk, language);
  if (!why.empty()) {
    return Trouble{request.disk, why};
  }
  atStart = ruraza::IdentityOf(request.disk);
  errno = 0;
  if (!reader.Open(request.disk.c_str())) {
    return Trouble{request.disk,
                   errno != 0 ? std::strerror(errno) : language.Format("cannot be read")};
  }
  return std::nullopt;
}

// Where the new disk file goes (a new file, or the disk file replaced).
Target TargetOf(const Request& request) {
  if (request.haveOutput) {
    return Target{Target::Kind::NEW_FILE, request.output, ""};
  }
  if (request.inPlace) {
    return Target{Target::Kind::IN_PLACE, request.disk, request.disk + ".bak"};
  }
  return Target{};
}

// The files to write, refused before any work: the new disk file (a new
// name, not the disk file itself) or the disk file replaced (not when other
// hard links would break); the patch files, each a new file of its own name.
std::optional<Trouble> CheckTargets(const Request& request, const Language& language) {
  const std::string& disk = request.disk;
  const std::string& output = request.output;
  if (request.haveOutput) {
    std::error_code error;
    if (std::filesystem::equivalent(PathOf(output), PathOf(disk), error)) {
      return Trouble{output,
                     language.Format("is the disk file itself; use --in-place to replace it")};
    }
    if (std::filesystem::exists(std::filesystem::symlink_status(PathOf(output), error))) {
      return Trouble{output, language.Format("exists; ruraza-put writes a new file only (choose "
                                             "another name, or --in-place)")};
    }
  } else if (request.inPlace) {
    std::error_code error;
    const std::uintmax_t links =
        std::filesystem::hard_link_count(PathOf(ruraza::ResolveLinks(disk)), error);
    if (!error && links > 1) {
      return Trouble{disk, language.Format("has other hard links, which replacing it would break; "
                                           "write a new file with -o NEWFILE")};
    }
  }

  const ShareFiles& shareFiles = request.shareFiles;
  const std::array<std::pair<const char*, const std::string*>, 3> named{
      {{"-o", request.haveOutput ? &output : nullptr},
       {"--patch", &shareFiles.sectorPatch},
       {"--bps", &shareFiles.bps}}};
  for (std::size_t i = 1; i < named.size(); ++i) {
    const std::string& path = *named[i].second;
    if (path.empty()) {
      continue;
    }
    if (SamePlace(path, disk)) {
      return Trouble{path,
                     language.Format("is the disk file itself; a patch goes into a new file")};
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (named[j].second != nullptr && !named[j].second->empty() &&
          SamePlace(path, *named[j].second)) {
        return Trouble{path, language.Format("is named for both %1$s and %2$s; each file needs a "
                                             "name of its own",
                                             {named[j].first, named[i].first})};
      }
    }
  }
  for (const std::string* path : {&shareFiles.sectorPatch, &shareFiles.bps}) {
    std::error_code error;
    if (!path->empty() &&
        std::filesystem::exists(std::filesystem::symlink_status(PathOf(*path), error))) {
      return Trouble{*path, language.Format("exists; ruraza-put writes a new patch file only "
                                            "(choose another name)")};
    }
  }
  return std::nullopt;
}

// What the put writes from: the edited files (and their real sizes), or the
// sector patch to apply.
struct Inputs {
  SuppliedFiles supplied;
  std::array<std::int64_t, JOB_COUNT> sizes{};
  std::array<bool, JOB_COUNT> notFiles{};  // names that are no regular file
  SectorPatch patch;
};

std::optional<Trouble> ReadInputs(const Request& request, const Language& language, Inputs& inputs,
                                  PutReport& report) {
  if (request.applyPath.empty()) {
    // The folder must be one: a name that is none finds nothing.
    std::error_code error;
    const std::filesystem::file_status folder = std::filesystem::status(
        PathOf(request.from.empty() ? std::string(".") : request.from), error);
    if (!std::filesystem::is_directory(folder)) {
      return Trouble{request.from,
                     std::strerror(std::filesystem::exists(folder) ? ENOTDIR : ENOENT)};
    }
    return ReadSupplied(request.from, inputs.supplied, inputs.sizes, inputs.notFiles);
  }
  PatchParse parse;
  std::string reason = NotReadable(request.applyPath, language);
  if (!reason.empty() || !ReadPatchFile(request.applyPath, parse, reason)) {
    return Trouble{request.applyPath, reason};
  }
  if (parse.problem != PatchProblem::NONE) {
    return Trouble{request.applyPath, PatchProblemText(parse, language)};
  }
  inputs.patch = std::move(parse.patch);
  report.apply = ApplyFacts{request.applyPath, {}};
  return std::nullopt;
}

// Decides the plan into `report`.
void Decide(const Request& request, d88::D88Reader& reader, const Inputs& inputs,
            PutReport& report) {
  // The same decision as ruraza-inspect's: a file that does not look like a
  // D88 image is not written into. Judged without reading the whole file.
  if (!d88::JudgeFile(reader).looksLikeD88) {
    report.plan = NotD88Plan(inputs.supplied);
  } else {
    const std::array<ruraza::TracedJob, JOB_COUNT> extraction = ruraza::TraceFiles(reader);
    report.plan = report.apply ? PlanApply(reader, extraction, inputs.patch, *report.apply)
                               : MakePlan(extraction, inputs.supplied, request.allowFlagged);
    CheckPlan(reader, extraction, inputs.supplied,
              CheckContext{request.disk, NativeShell(), request.force}, report.plan);
  }
  for (Refusal& refusal : report.plan.refusals) {
    if (refusal.code == RefusalCode::SIZE_DIFFERS) {
      // not only what was read
      refusal.size = inputs.sizes[static_cast<std::size_t>(refusal.place.file)];
      report.plan.files[static_cast<std::size_t>(refusal.place.file)].suppliedSize = refusal.size;
    }
  }
  if (!report.apply) {
    RefuseUnsupplied(request.from, inputs.notFiles,
                     CaseOnlyNames(request.from, inputs.supplied, inputs.notFiles), report.plan);
  }
  if (request.inPlace && report.plan.outcome == Outcome::CHANGES &&
      ruraza::NobodyMayWrite(request.disk)) {
    RefuseWhole(report.plan, RefusalCode::DISK_READ_ONLY);
  }
}

// Carries the plan out: the disk file's checksums, the new disk file when
// one is asked for, and the patch files. The patches are made from the disk
// file as it is now, and committed with the new disk file when one is asked
// for (after it is proven). A disk file that is no longer `diskAtStart`
// is refused (disk_changed).
std::optional<Trouble> Carry(const Request& request, d88::D88Reader& reader,
                             const ruraza::FileIdentity& diskAtStart, const Language& language,
                             PutReport& report) {
  const std::string& disk = request.disk;
  const ShareFiles& shareFiles = request.shareFiles;
  const bool share = report.plan.outcome == Outcome::CHANGES &&
                     (!shareFiles.sectorPatch.empty() || !shareFiles.bps.empty());
  SharePatches patches;
  WriteFailure failure;
  // The disk file's checksums: from the copy into the new disk file when one
  // is written (one read of the file), else (or when the patches need them
  // first) from a read of their own.
  // With -o, edited files with nothing to change still give the new file:
  // a verified copy, which a script may rely on.
  const bool write =
      report.writeAsked &&
      (report.plan.outcome == Outcome::CHANGES ||
       (request.haveOutput && !report.apply && report.plan.outcome == Outcome::NOTHING_TO_CHANGE));
  if (share || !write) {
    bool whole = false;
    report.before = ChecksumDisk(reader, whole);
    if (!whole) {
      failure = WriteFailure{WriteFailure::Kind::SOURCE_SHORT, disk, "", -1};
      return Trouble{failure.path, FailureText(failure, language)};
    }
  }
  if (share &&
      !MakeSharePatches(reader, disk, report.plan, report.before, shareFiles, patches, failure)) {
    return Trouble{failure.path, FailureText(failure, language)};
  }
  if (write) {
    // The patch files are made before the disk file is committed, and
    // committed with it: a patch that cannot be written changes nothing.
    PreparedPatches prepared;
    if (share && !PrepareSharePatches(shareFiles, patches, prepared, failure)) {
      return Trouble{failure.path, FailureText(failure, language)};
    }
    report.write =
        WriteDisk(reader, disk, diskAtStart, report.plan, report.target, prepared.Files());
    if (!report.write.ok && report.write.failure.kind == WriteFailure::Kind::DISK_CHANGED) {
      RefuseWhole(report.plan, RefusalCode::DISK_CHANGED);
    } else if (!report.write.ok) {
      return Trouble{report.write.failure.path, FailureText(report.write.failure, language)};
    } else {
      report.target.backupPath = report.write.backupPath;
      report.shared = shareFiles;
    }
    if (!share) {
      report.before = report.write.before;
    }
  } else if (share) {
    if (!WriteSharePatches(shareFiles, patches, failure)) {
      return Trouble{failure.path, FailureText(failure, language)};
    }
    report.shared = shareFiles;
  }
  return std::nullopt;
}

// The put that `request` asks for: checks its files, decides, carries the
// plan out and reports.
int Put(const Request& request, const Language& language, const cli::OutputError& outputError,
        std::ostream& out, std::ostream& err) {
  d88::D88Reader reader(STREAM_BUFFER_SIZE);
  ruraza::FileIdentity diskAtStart;
  std::optional<Trouble> trouble = OpenDisk(request, language, reader, diskAtStart);
  trouble = trouble ? trouble : CheckTargets(request, language);
  PutReport report;
  report.diskPath = request.disk;
  report.fromDir = request.from;
  report.writeAsked = (request.haveOutput || request.inPlace) && !request.check;
  report.target = TargetOf(request);
  Inputs inputs;
  trouble = trouble ? trouble : ReadInputs(request, language, inputs, report);
  if (!trouble) {
    Decide(request, reader, inputs, report);
    trouble = Carry(request, reader, diskAtStart, language, report);
  }
  if (trouble) {
    return cli::FileTrouble(PROGRAM, trouble->path, trouble->reason, err);
  }

  if (request.json) {
    WriteJsonReport(report, out);
  } else {
    WriteTextReport(report, language, out);
  }
  const int status = cli::Finish(report.plan.outcome == Outcome::REFUSED ? EXIT_REFUSED : EXIT_DONE,
                                 PROGRAM, language, outputError, out, err);
  // The exit status says the report failed; the user must not take it for a
  // disk file left as it was.
  if (status == cli::EXIT_TROUBLE && report.write.ok) {
    err << PROGRAM.name << ": "
        << (report.target.kind == Target::Kind::IN_PLACE
                ? language.Format(
                      "%1$s is written and verified all the same; the original is kept as %2$s.",
                      {text::EscapeControls(report.target.path),
                       text::EscapeControls(report.write.backupPath)})
                : language.Format("%1$s is written and verified all the same.",
                                  {text::EscapeControls(report.target.path)}))
        << '\n';
  }
  return status;
}

}  // namespace

int RunPut(const std::vector<std::string>& args, const Language& language, std::ostream& out,
           std::ostream& err, const cli::OutputError& outputError) {
  const cli::Parsed parsed = cli::Parse(args, PROGRAM, language);
  if (parsed.asked != cli::Parsed::Asked::RUN) {
    return cli::Answer(parsed, PROGRAM, language, outputError, out, err);
  }
  Request request;
  const std::string problem = ReadRequest(parsed.options, language, request);
  if (!problem.empty()) {
    return cli::UsageError(PROGRAM, problem, language, err);
  }
  return Put(request, language, outputError, out, err);
}

}  // namespace put
