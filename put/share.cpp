#include "put/share.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/platform.h"
#include "put/bps.h"

namespace put {

namespace {

// A patch file's bytes, written to its temporary file.
bool Prepare(ruraza::ReplacementFile& file, const std::string& path, const std::string& bytes,
             WriteFailure& failure) {
  if (file.Create(path) && file.Write(bytes.data(), bytes.size()) && file.Finish()) {
    return true;
  }
  failure = WriteFailure{WriteFailure::Kind::SYSTEM, path, file.Error(), -1};
  return false;
}

}  // namespace

bool ReadPatchFile(const std::string& path, PatchParse& parse, std::string& reason) {
  errno = 0;
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.is_open() || in.bad()) {
    reason = std::strerror(errno != 0 ? errno : EIO);
    return false;
  }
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

bool WriteSharePatches(const ShareFiles& files, const SharePatches& patches,
                       WriteFailure& failure) {
  ruraza::ReplacementFile sectorPatch;
  ruraza::ReplacementFile bps;
  if (!files.sectorPatch.empty() &&
      !Prepare(sectorPatch, files.sectorPatch, patches.sectorPatch, failure)) {
    return false;
  }
  if (!files.bps.empty() && !Prepare(bps, files.bps, patches.bps, failure)) {
    return false;
  }
  for (auto* file : {&sectorPatch, &bps}) {
    if (!file->TemporaryPath().empty() && !file->Commit(false)) {
      failure = WriteFailure{WriteFailure::Kind::SYSTEM, file->TargetPath(), file->Error(), -1};
      return false;
    }
  }
  return true;
}

}  // namespace put
