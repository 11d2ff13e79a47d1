/*
 * Carries a put or a sector patch through from bytes to results. Both entry points judge the
 * bytes, trace the extraction, make a plan and check it, then leave the rest to one shared step.
 * That step edits a copy, extracts from it again and hands out the disk and patches only when the
 * copy matches the plan. The reader on the old bytes stays open throughout, because planning,
 * patch making and the final comparison all use it.
 */
#include "put/in_memory.h"

#include <optional>
#include <utility>

#include "d88/verdict.h"
#include "digest/crc32.h"
#include "digest/sha1.h"
#include "extract/byte_sources.h"
#include "put/apply.h"
#include "put/bps.h"
#include "put/checks.h"

namespace put {

namespace {

// The disk file's checksums; with changes, the new disk file, verified, and
// its patches, made from the disk file as it is (open in `reader`).
void Carry(const std::uint8_t* bytes, std::size_t size, d88::D88Reader& reader,
           const std::string& output, InMemoryPut& put) {
  PutReport& report = put.report;
  const Plan& plan = report.plan;
  const std::uint32_t crc = digest::Crc32(bytes, size);
  report.before = digest::Checksums{digest::Crc32Hex(crc), digest::Sha1Hex(bytes, size)};
  // A refused plan, or one with nothing to change, still reports the checksums of the disk file.
  if (plan.outcome != Outcome::CHANGES) {
    return;
  }
  report.writeAsked = true;
  report.target = Target{Target::Kind::NEW_FILE, output, ""};
  report.write.before = report.before;
  // Set ahead of the checks so that each early return below already names the output.
  report.write.failure.path = output;
  const std::optional<SectorPatch> patch = MakeSectorPatch(reader, plan);
  if (!patch) {
    report.write.failure.kind = WriteFailure::Kind::SOURCE_SHORT;
    return;
  }
  std::vector<std::uint8_t> disk(bytes, bytes + size);
  for (const Change& change : plan.changes) {
    disk[static_cast<std::size_t>(change.offset)] = change.to;
  }
  // Extracting again from the new bytes gives what the plan says.
  d88::D88Reader check;
  // New bytes that do not open as a disk count as file 0 differing; only -1 lets the put go on.
  const std::int32_t differing =
      check.Open(disk.data(), disk.size()) ? FirstFileDiffering(check, plan) : 0;
  if (differing >= 0) {
    report.write.failure.kind = WriteFailure::Kind::EXTRACTED_DIFFER;
    report.write.failure.file = differing;
    return;
  }
  // Equal files are not enough: the verdict, the image headers and the sectors the runs find must
  // match the old disk's too. The file comparison goes first because it can name the file that
  // differs.
  if (!KeepsStructure(reader, check, plan)) {
    report.write.failure.kind = WriteFailure::Kind::STRUCTURE_DIFFERS;
    return;
  }
  report.write.ok = true;
  // The new CRC32 from the old and the changes: no second pass for it.
  report.write.after =
      digest::Checksums{digest::Crc32Hex(Crc32AfterChanges(crc, size, plan.changes)),
                        digest::Sha1Hex(disk.data(), disk.size())};
  report.write.writtenPath = output;
  // The move empties the local copy, so the SHA-1 above has to be taken before it.
  put.disk = std::move(disk);
  put.sectorPatch = SectorPatchJson(*patch);
  put.bps = EncodeBps(size, crc, plan.changes);
}

}  // namespace

std::int32_t FirstFileDiffering(d88::D88Reader& reader, const Plan& plan) {
  const std::array<ruraza::OutputBytes, JOB_COUNT> files = ruraza::ExtractFiles(reader);
  for (std::size_t file = 0; file < JOB_COUNT; ++file) {
    if (files[file] != plan.after[file]) {
      return static_cast<std::int32_t>(file);
    }
  }
  return -1;
}

InMemoryPut PutInMemory(const std::uint8_t* bytes, std::size_t size, const std::string& diskName,
                        const SuppliedFiles& supplied, const std::string& output) {
  InMemoryPut put;
  put.report.diskPath = diskName;
  d88::D88Reader reader;
  if (!reader.Open(bytes, size) || !d88::JudgeFile(reader).looksLikeD88) {
    put.report.plan = NotD88Plan(supplied);
  } else {
    const auto extraction = ruraza::TraceFiles(reader);
    put.report.plan = MakePlan(extraction, supplied, false);
    // The page has no shell to give a command for, and no --force.
    CheckPlan(reader, extraction, supplied, CheckContext{diskName, std::nullopt, false},
              put.report.plan);
  }
  // Called for a file that is not a D88 as well, so its checksums are reported.
  Carry(bytes, size, reader, output, put);
  return put;
}

InMemoryPut ApplyInMemory(const std::uint8_t* bytes, std::size_t size, const std::string& diskName,
                          const SectorPatch& patch, const std::string& patchName,
                          const std::string& output) {
  InMemoryPut put;
  put.report.diskPath = diskName;
  // Filled in before the file is judged, so the report names the patch even when planning never
  // runs.
  put.report.apply = ApplyFacts{patchName, {}};
  d88::D88Reader reader;
  if (!reader.Open(bytes, size) || !d88::JudgeFile(reader).looksLikeD88) {
    put.report.plan = NotD88Plan({});
  } else {
    const auto extraction = ruraza::TraceFiles(reader);
    put.report.plan = PlanApply(reader, extraction, patch, *put.report.apply);
    // With no supplied files the checks on disk order, missing images and cut files do not apply;
    // the structure check still does.
    CheckPlan(reader, extraction, {}, CheckContext{diskName, std::nullopt, false}, put.report.plan);
  }
  Carry(bytes, size, reader, output, put);
  return put;
}

}  // namespace put
