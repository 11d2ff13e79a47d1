/*
 * Reads a patch file under a size limit, and takes a plan's patches to their files in steps.
 * MakeSharePatches builds the bytes in memory, PrepareSharePatches puts them in temporary files,
 * and the files from PreparedPatches::Files are then committed, as WriteSharePatches does. An
 * empty path in ShareFiles skips that patch at each step. A step that fails returns false with the
 * cause in `failure`.
 */
#include "put/share.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "platform/platform.h"
#include "put/bps.h"

namespace put {

namespace {

// A patch file's bytes, written to its temporary file.
bool Prepare(ruraza::ReplacementFile& file, const std::string& path, const std::string& bytes,
             WriteFailure& failure) {
  ruraza::RemoveStaleTemporaries(path);
  // The chain stops at the first step that fails, so Error() below speaks of that step; it is read
  // before Abandon.
  if (file.Create(path) && file.Write(bytes.data(), bytes.size()) && file.Finish()) {
    return true;
  }
  failure = WriteFailure{WriteFailure::Kind::SYSTEM, path, file.Error(), -1};
  file.Abandon();
  return false;
}

}  // namespace

bool ReadPatchFile(const std::string& path, PatchParse& parse, std::string& reason) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(std::filesystem::u8path(path), error);
  // An error from file_size is not reported here; the open and read below give the reason instead.
  if (!error && size > static_cast<std::uintmax_t>(PATCH_SIZE_LIMIT)) {
    reason = std::strerror(EFBIG);
    return false;
  }
  // Cleared so that a value left by an earlier call is not taken for this one's; when the stream
  // sets none, EIO stands in.
  errno = 0;
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
  // No more than the limit, should the file grow while read.
  std::string text(static_cast<std::size_t>(PATCH_SIZE_LIMIT) + 1, '\0');
  // A file shorter than the buffer sets the end and fail bits but not the bad bit, so it passes
  // below, and gcount gives its true length.
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (!in.is_open() || in.bad()) {
    reason = std::strerror(errno != 0 ? errno : EIO);
    return false;
  }
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > static_cast<std::size_t>(PATCH_SIZE_LIMIT)) {
    reason = std::strerror(EFBIG);
    return false;
  }
  // True means only that the file was read; the caller must still look at parse.problem.
  parse = ParseSectorPatch(text);
  return true;
}

bool MakeSharePatches(d88::D88Reader& reader, const std::string& diskPath, const Plan& plan,
                      const digest::Checksums& before, const ShareFiles& files,
                      SharePatches& patches, WriteFailure& failure) {
  if (!files.sectorPatch.empty()) {
    const std::optional<SectorPatch> patch = MakeSectorPatch(reader, plan);
    if (!patch) {
      failure = WriteFailure{WriteFailure::Kind::SOURCE_SHORT, diskPath, "", -1};
      return false;
    }
    patches.sectorPatch = SectorPatchJson(*patch);
  }
  if (!files.bps.empty()) {
    const std::int64_t size = reader.GetFileSize();
    // The length check comes before std::stoul, which throws when it finds no digits.
    if (size < 0 || before.crc32.size() != 8) {
      failure = WriteFailure{WriteFailure::Kind::SYSTEM, diskPath, std::strerror(EIO), -1};
      return false;
    }
    const auto crc = static_cast<std::uint32_t>(std::stoul(before.crc32, nullptr, 16));
    const std::vector<std::uint8_t> patch =
        EncodeBps(static_cast<std::uint64_t>(size), crc, plan.changes);
    patches.bps.assign(patch.begin(), patch.end());
  }
  return true;
}

Companions PreparedPatches::Files() {
  Companions files;
  for (ruraza::ReplacementFile* file : {&sectorPatch, &bps}) {
    // A file that was not asked for was never created and has no temporary path. The list points
    // into this object, which must outlive it.
    if (!file->TemporaryPath().empty()) {
      files.push_back(file);
    }
  }
  return files;
}

bool PrepareSharePatches(const ShareFiles& files, const SharePatches& patches,
                         PreparedPatches& prepared, WriteFailure& failure) {
  if (!files.sectorPatch.empty() &&
      !Prepare(prepared.sectorPatch, files.sectorPatch, patches.sectorPatch, failure)) {
    return false;
  }
  if (!files.bps.empty() && !Prepare(prepared.bps, files.bps, patches.bps, failure)) {
    // Prepare has cleaned up after its own file; the sector patch's temporary file, built before
    // it, is dropped here.
    prepared.sectorPatch.Abandon();
    return false;
  }
  return true;
}

bool WriteSharePatches(const ShareFiles& files, const SharePatches& patches,
                       WriteFailure& failure) {
  PreparedPatches prepared;
  if (!PrepareSharePatches(files, patches, prepared, failure)) {
    return false;
  }
  // A path is added only after its own commit, so undoing removes files put in place by this call
  // and not one that blocked a commit. Errors while removing are ignored, to keep the first
  // failure as the one reported.
  std::vector<std::string> committed;
  for (ruraza::ReplacementFile* file : prepared.Files()) {
    if (!file->Commit(false)) {
      failure = WriteFailure{WriteFailure::Kind::SYSTEM, file->TargetPath(), file->Error(), -1};
      for (const std::string& path : committed) {
        std::error_code ignored;
        std::filesystem::remove(std::filesystem::u8path(path), ignored);
      }
      return false;
    }
    committed.push_back(file->TargetPath());
  }
  return true;
}

}  // namespace put
