#include "put/putter.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include "d88/d88_reader.h"
#include "d88/verdict.h"
#include "extract/byte_sources.h"
#include "platform/platform.h"
#include "put/apply.h"
#include "put/checks.h"
#include "put/report.h"
#include "put/share.h"
#include "put/supplied.h"
#include "text/shift_jis.h"

#ifndef RURAZA_VERSION
#error "RURAZA_VERSION must give the project's version"
#endif

namespace put {

namespace {

using text::EscapeControls;
using text::Language;

constexpr char PROGRAM[] = "ruraza-put";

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

int UsageError(const std::string& problem, const Language& language, std::ostream& err) {
  err << PROGRAM << ": " << problem << '\n'
      << language.Format("Try '%1$s --help' for more information.", {PROGRAM}) << '\n';
  return EXIT_TROUBLE;
}

int Trouble(const std::string& path, const std::string& reason, std::ostream& err) {
  err << PROGRAM << ": " << EscapeControls(path) << ": " << reason << '\n';
  return EXIT_TROUBLE;
}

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
// opened; false (with the message written) when one cannot be read.
bool ReadSupplied(const std::string& folder, SuppliedFiles& supplied,
                  std::array<std::int64_t, JOB_COUNT>& sizes, std::array<bool, JOB_COUNT>& notFiles,
                  std::ostream& err) {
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
      Trouble(shown, errno != 0 ? std::strerror(errno) : std::strerror(EIO), err);
      return false;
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
  return true;
}

}  // namespace

int RunPut(const std::vector<std::string>& args, const Language& language, std::ostream& out,
           std::ostream& err) {
  bool check = false;
  bool json = false;
  bool allowFlagged = false;
  bool force = false;
  bool inPlace = false;
  bool optionsEnd = false;
  std::string from;
  std::string output;
  bool haveOutput = false;
  std::vector<std::string> files;
  std::string applyPath;
  ShareFiles shareFiles;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnd || arg.size() < 2 || arg[0] != '-') {
      files.push_back(arg);
    } else if (arg == "--") {
      optionsEnd = true;
    } else if (arg == "--help") {
      out << language.Format(HELP);
      return EXIT_DONE;
    } else if (arg == "--version") {
      out << PROGRAM << ' ' << RURAZA_VERSION << '\n';
      return EXIT_DONE;
    } else if (arg == "--check") {
      check = true;
    } else if (arg == "--json") {
      json = true;
    } else if (arg == "--allow-flagged") {
      allowFlagged = true;
    } else if (arg == "--in-place") {
      inPlace = true;
    } else if (arg == "--force") {
      force = true;
    } else if (arg == "-o" || arg == "--from" || arg == "--patch" || arg == "--bps" ||
               arg == "--apply") {
      if (i + 1 == args.size()) {
        return UsageError(language.Format("option '%1$s' needs an argument", {arg}), language, err);
      }
      std::string& value = arg == "-o"        ? output
                           : arg == "--from"  ? from
                           : arg == "--patch" ? shareFiles.sectorPatch
                           : arg == "--bps"   ? shareFiles.bps
                                              : applyPath;
      value = args[++i];
      haveOutput = haveOutput || arg == "-o";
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
  if (haveOutput && inPlace) {
    return UsageError(language.Format("-o and --in-place do not go together"), language, err);
  }
  if (!applyPath.empty() && (!from.empty() || allowFlagged || force)) {
    return UsageError(
        language.Format("%1$s does not go with --apply", {allowFlagged ? "--allow-flagged"
                                                          : force      ? "--force"
                                                                       : "--from"}),
        language, err);
  }
  const Language& words = json ? Language() : language;  // JSON: English

  PutReport report;
  report.diskPath = files.front();
  report.fromDir = from;
  report.writeAsked = (haveOutput || inPlace) && !check;
  const std::string& disk = report.diskPath;

  // The disk file: refused before it is opened when opening could wait or
  // reading cannot work.
  const std::string why = NotReadable(disk, language);
  if (!why.empty()) {
    return Trouble(disk, why, err);
  }
  // What the disk file is before it is opened: a change from now on is
  // noticed before anything is committed.
  const ruraza::FileIdentity diskAtStart = ruraza::IdentityOf(disk);
  d88::D88Reader reader(STREAM_BUFFER_SIZE);
  errno = 0;
  if (!reader.Open(disk.c_str())) {
    return Trouble(disk, errno != 0 ? std::strerror(errno) : language.Format("cannot be read"),
                   err);
  }

  // Where the new file goes, refused before any work.
  if (haveOutput) {
    report.target = Target{Target::Kind::NEW_FILE, output, ""};
    std::error_code error;
    if (std::filesystem::equivalent(PathOf(output), PathOf(disk), error)) {
      return Trouble(output,
                     language.Format("is the disk file itself; use --in-place to replace it"), err);
    }
    if (std::filesystem::exists(std::filesystem::symlink_status(PathOf(output), error))) {
      return Trouble(output,
                     language.Format("exists; ruraza-put writes a new file only (choose another "
                                     "name, or --in-place)"),
                     err);
    }
  } else if (inPlace) {
    report.target = Target{Target::Kind::IN_PLACE, disk, disk + ".bak"};
    std::error_code error;
    const std::uintmax_t links =
        std::filesystem::hard_link_count(PathOf(ruraza::ResolveLinks(disk)), error);
    if (!error && links > 1) {
      return Trouble(disk,
                     language.Format("has other hard links, which replacing it would break; "
                                     "write a new file with -o NEWFILE"),
                     err);
    }
  }

  // The patch files to write: new files only, each of its own name.
  const std::array<std::pair<const char*, const std::string*>, 3> named{
      {{"-o", haveOutput ? &output : nullptr},
       {"--patch", &shareFiles.sectorPatch},
       {"--bps", &shareFiles.bps}}};
  for (std::size_t i = 1; i < named.size(); ++i) {
    const std::string& path = *named[i].second;
    if (path.empty()) {
      continue;
    }
    if (SamePlace(path, disk)) {
      return Trouble(path, language.Format("is the disk file itself; a patch goes into a new file"),
                     err);
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (named[j].second != nullptr && !named[j].second->empty() &&
          SamePlace(path, *named[j].second)) {
        return Trouble(path,
                       language.Format("is named for both %1$s and %2$s; each file needs a name "
                                       "of its own",
                                       {named[j].first, named[i].first}),
                       err);
      }
    }
  }
  for (const std::string* path : {&shareFiles.sectorPatch, &shareFiles.bps}) {
    std::error_code error;
    if (!path->empty() &&
        std::filesystem::exists(std::filesystem::symlink_status(PathOf(*path), error))) {
      return Trouble(*path,
                     language.Format("exists; ruraza-put writes a new patch file only (choose "
                                     "another name)"),
                     err);
    }
  }

  // The edited files, or the patch to apply.
  SuppliedFiles supplied;
  std::array<std::int64_t, JOB_COUNT> sizes{};
  std::array<bool, JOB_COUNT> notFiles{};
  SectorPatch patch;
  if (!applyPath.empty()) {
    PatchParse parse;
    std::string reason = NotReadable(applyPath, language);
    if (!reason.empty() || !ReadPatchFile(applyPath, parse, reason)) {
      return Trouble(applyPath, reason, err);
    }
    if (parse.problem != PatchProblem::NONE) {
      return Trouble(applyPath, PatchProblemText(parse, language), err);
    }
    patch = std::move(parse.patch);
    report.apply = ApplyFacts{applyPath, {}};
  } else {
    // The folder must be one: a name that is none finds nothing.
    std::error_code error;
    const std::filesystem::file_status folder =
        std::filesystem::status(PathOf(from.empty() ? std::string(".") : from), error);
    if (!std::filesystem::is_directory(folder)) {
      return Trouble(from, std::strerror(std::filesystem::exists(folder) ? ENOTDIR : ENOENT), err);
    }
    if (!ReadSupplied(from, supplied, sizes, notFiles, err)) {
      return EXIT_TROUBLE;
    }
  }

  // The same decision as ruraza-inspect's: a file that does not look like a
  // D88 image is not written into. Judged without reading the whole file.
  if (!d88::JudgeFile(reader).looksLikeD88) {
    report.plan = NotD88Plan(supplied);
  } else {
    const std::array<ruraza::TracedJob, JOB_COUNT> extraction = ruraza::TraceFiles(reader);
    report.plan = report.apply ? PlanApply(reader, extraction, patch, *report.apply)
                               : MakePlan(extraction, supplied, allowFlagged);
    CheckPlan(reader, extraction, supplied, CheckContext{disk, NativeShell(), force}, report.plan);
  }
  for (Refusal& refusal : report.plan.refusals) {
    if (refusal.code == RefusalCode::SIZE_DIFFERS) {
      refusal.size = sizes[static_cast<std::size_t>(refusal.place.file)];  // not only what was read
      report.plan.files[static_cast<std::size_t>(refusal.place.file)].suppliedSize = refusal.size;
    }
  }
  if (!report.apply) {
    RefuseUnsupplied(from, notFiles, CaseOnlyNames(from, supplied, notFiles), report.plan);
  }
  if (inPlace && report.plan.outcome == Outcome::CHANGES && ruraza::NobodyMayWrite(disk)) {
    RefuseWhole(report.plan, RefusalCode::DISK_READ_ONLY);
  }

  // The patches are made from the disk file as it is now, and committed
  // with the new disk file when one is asked for (after it is proven).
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
       (haveOutput && !report.apply && report.plan.outcome == Outcome::NOTHING_TO_CHANGE));
  if (share || !write) {
    bool whole = false;
    report.before = ChecksumDisk(reader, whole);
    if (!whole) {
      failure = WriteFailure{WriteFailure::Kind::SOURCE_SHORT, disk, "", -1};
      return Trouble(failure.path, FailureText(failure, language), err);
    }
  }
  if (share &&
      !MakeSharePatches(reader, disk, report.plan, report.before, shareFiles, patches, failure)) {
    return Trouble(failure.path, FailureText(failure, language), err);
  }
  if (write) {
    // The patch files are made before the disk file is committed, and
    // committed with it: a patch that cannot be written changes nothing.
    PreparedPatches prepared;
    if (share && !PrepareSharePatches(shareFiles, patches, prepared, failure)) {
      return Trouble(failure.path, FailureText(failure, language), err);
    }
    report.write =
        WriteDisk(reader, disk, diskAtStart, report.plan, report.target, prepared.Files());
    if (!report.write.ok && report.write.failure.kind == WriteFailure::Kind::DISK_CHANGED) {
      RefuseWhole(report.plan, RefusalCode::DISK_CHANGED);
    } else if (!report.write.ok) {
      return Trouble(report.write.failure.path, FailureText(report.write.failure, language), err);
    } else {
      report.target.backupPath = report.write.backupPath;
      report.shared = shareFiles;
    }
    if (!share) {
      report.before = report.write.before;
    }
  } else if (share) {
    if (!WriteSharePatches(shareFiles, patches, failure)) {
      return Trouble(failure.path, FailureText(failure, language), err);
    }
    report.shared = shareFiles;
  }

  if (json) {
    WriteJsonReport(report, out);
  } else {
    WriteTextReport(report, words, out);
  }
  errno = 0;
  out.flush();
  if (!out) {
    err << PROGRAM << ": " << language.Format("standard output") << ": "
        << std::strerror(errno != 0 ? errno : EIO) << '\n';
    // The exit status says the report failed; the user must not take it
    // for a disk file left as it was.
    if (report.write.ok && report.target.kind == Target::Kind::IN_PLACE) {
      err << PROGRAM << ": "
          << language.Format(
                 "%1$s is written and verified all the same; the original is kept as "
                 "%2$s.",
                 {EscapeControls(report.target.path), EscapeControls(report.write.backupPath)})
          << '\n';
    } else if (report.write.ok) {
      err << PROGRAM << ": "
          << language.Format("%1$s is written and verified all the same.",
                             {EscapeControls(report.target.path)})
          << '\n';
    }
    return EXIT_TROUBLE;
  }
  return report.plan.outcome == Outcome::REFUSED ? EXIT_REFUSED : EXIT_DONE;
}

}  // namespace put
