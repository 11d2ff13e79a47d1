#include "put/checks.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <vector>

#include "d88/d88_layout.h"
#include "d88/verdict.h"
#include "text/shift_jis.h"

namespace put {

namespace {

using ruraza::EXTRACTION_JOBS;
using ruraza::TracedJob;
using Extraction = std::array<TracedJob, JOB_COUNT>;
using StructureMap = std::map<std::int64_t, StructureByte>;

// Adds the `length` bytes of a field that starts at `start` in the file.
void AddField(StructureMap& map, StructureByte field, std::int64_t start, std::int32_t length) {
  for (std::int32_t i = 0; i < length; ++i) {
    field.byte = i;
    field.offset = start + i;
    map.emplace(field.offset, field);
  }
}

// The structure bytes that the verdict and the five runs read: every
// image's write-protect and media-type bytes and disk size (the index reads
// the disk sizes, the verdict judges image 0's), and, of the images the
// runs select, the track-table entry of every track a run looks a sector up
// in and the headers its walk reads to find it (all of the track's when it
// is not found).
StructureMap StructureOf(d88::D88Reader& reader, const Extraction& extraction) {
  StructureMap map;
  const std::int32_t images = reader.GetImageCount();
  for (std::int32_t image = 0; image < images; ++image) {
    if (!reader.SelectImage(image)) {
      continue;
    }
    const std::int64_t start = reader.GetImageOffset();
    StructureByte field;
    field.image = image;
    field.kind = StructureByte::Kind::WRITE_PROTECT;
    AddField(map, field, start + d88::WRITE_PROTECT_OFFSET, 1);
    field.kind = StructureByte::Kind::MEDIA_TYPE;
    AddField(map, field, start + d88::MEDIA_TYPE_OFFSET, 1);
    field.kind = StructureByte::Kind::DISK_SIZE;
    AddField(map, field, start + d88::DISK_SIZE_OFFSET, 4);
  }
  for (std::size_t file = 0; file < JOB_COUNT; ++file) {
    const std::int32_t image = EXTRACTION_JOBS[file].image;
    if (image >= images || !reader.SelectImage(image)) {
      continue;
    }
    const std::int64_t start = reader.GetImageOffset();
    for (const d88::RunPiece& piece : extraction[file].run) {
      const std::int32_t track = piece.address.track;
      if (track < 0 || track >= d88::TRACK_COUNT) {
        continue;
      }
      StructureByte field;
      field.image = image;
      field.track = track;
      field.kind = StructureByte::Kind::TRACK_ENTRY;
      AddField(map, field, start + d88::TRACK_TABLE_OFFSET + 4 * std::int64_t{track}, 4);
      field.kind = StructureByte::Kind::SECTOR_HEADER;
      reader.ReadSectorHeaders(track, [&](const d88::SectorHeader& header) {
        field.id = d88::SectorAddress{track, header.id.c, header.id.h, header.id.r, header.id.n};
        AddField(map, field, header.fileOffset, d88::SECTOR_HEADER_SIZE);
        return header.fileOffset + d88::SECTOR_HEADER_SIZE != piece.dataOffset;
      });
    }
  }
  return map;
}

// Two structure bytes of one field.
bool SameField(const StructureByte& a, const StructureByte& b) {
  return a.kind == b.kind && a.image == b.image && a.track == b.track &&
         a.offset - a.byte == b.offset - b.byte;
}

// The verdict, the images and their headers as the two readers see them.
bool SameVerdict(d88::D88Reader& before, d88::D88Reader& after) {
  const d88::FileVerdict first = d88::JudgeFile(before);
  const d88::FileVerdict second = d88::JudgeFile(after);
  if (first.looksLikeD88 != second.looksLikeD88 || first.written != second.written ||
      first.foreign != second.foreign || first.reasons != second.reasons ||
      before.GetImageCount() != after.GetImageCount()) {
    return false;
  }
  for (std::int32_t image = 0; image < before.GetImageCount(); ++image) {
    const bool selected = before.SelectImage(image);
    if (after.SelectImage(image) != selected) {
      return false;
    }
    if (selected && (before.GetImageOffset() != after.GetImageOffset() ||
                     before.GetDiskSize() != after.GetDiskSize() ||
                     before.GetMediaType() != after.GetMediaType() ||
                     before.GetWriteProtect() != after.GetWriteProtect())) {
      return false;
    }
  }
  return true;
}

// The runs find the same sectors, with the same flags, and read as much.
bool SameRuns(const Extraction& before, const Extraction& after) {
  for (std::size_t file = 0; file < JOB_COUNT; ++file) {
    const std::vector<d88::RunPiece>& a = before[file].run;
    const std::vector<d88::RunPiece>& b = after[file].run;
    if (before[file].read != after[file].read || a.size() != b.size()) {
      return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i].dataOffset != b[i].dataOffset || a[i].delivered != b[i].delivered ||
          a[i].deleted != b[i].deleted || a[i].status != b[i].status) {
        return false;
      }
    }
  }
  return true;
}

bool Keeps(d88::D88Reader& before, d88::D88Reader& after, const Extraction& extraction,
           const Plan& plan) {
  if (!SameVerdict(before, after)) {
    return false;
  }
  const Extraction again = ruraza::TraceFiles(after);
  if (!SameRuns(extraction, again)) {
    return false;
  }
  for (std::size_t file = 0; file < JOB_COUNT; ++file) {
    if (again[file].bytes != plan.after[file]) {
      return false;
    }
  }
  return true;
}

// Whether file `file` of the supplied ones was compared byte by byte: its
// size is its fixed size.
bool Compared(const Plan& plan, const SuppliedFiles& supplied, std::size_t file) {
  return supplied[file] && plan.files[file].supplied &&
         static_cast<std::int64_t>(supplied[file]->size()) == plan.files[file].size;
}

// For each home a supplied file edits, its first edited place.
std::unordered_map<std::int64_t, Place> EditedPlaces(const Plan& plan, const Extraction& extraction,
                                                     const SuppliedFiles& supplied) {
  std::unordered_map<std::int64_t, Place> places;
  for (std::size_t file = 0; file < JOB_COUNT; ++file) {
    if (!Compared(plan, supplied, file)) {
      continue;
    }
    const TracedJob& old = extraction[file];
    for (std::size_t at = 0; at < old.bytes.size(); ++at) {
      if ((*supplied[file])[at] != old.bytes[at] && old.sources[at].home >= 0) {
        places.emplace(old.sources[at].home, Place{static_cast<std::int32_t>(file),
                                                   ByteRange{static_cast<std::int32_t>(at), 1}});
      }
    }
  }
  return places;
}

// edits_structure: every change whose byte is a structure byte, one
// refusal for the bytes of one field that one file's edit places in a row
// (or, for a patch, that lie in a row); else, when the file as it would be
// is not judged and run as the plan says, one for the first change.
void CheckStructure(d88::D88Reader& reader, const Extraction& extraction,
                    const SuppliedFiles& supplied, Plan& plan) {
  if (plan.changes.empty()) {
    return;
  }
  const StructureMap structure = StructureOf(reader, extraction);
  const std::unordered_map<std::int64_t, Place> places = EditedPlaces(plan, extraction, supplied);
  const auto placeOf = [&](std::int64_t offset) {
    const auto found = places.find(offset);
    return found != places.end() ? found->second : Place{};
  };
  bool any = false;
  std::int64_t lastOffset = -1;
  for (const Change& change : plan.changes) {
    const auto at = structure.find(change.offset);
    if (at == structure.end()) {
      continue;
    }
    const Place place = placeOf(change.offset);
    Refusal* const last = any ? &plan.refusals.back() : nullptr;
    const bool joins =
        last != nullptr && SameField(last->structure, at->second) &&
        last->place.file == place.file &&
        (place.file >= 0 ? last->place.bytes.start + last->place.bytes.length == place.bytes.start
                         : lastOffset + 1 == change.offset);
    lastOffset = change.offset;
    if (joins) {
      last->place.bytes.length += 1;
      continue;
    }
    Refusal refusal;
    refusal.code = RefusalCode::EDITS_STRUCTURE;
    refusal.place = place;
    if (place.file < 0) {
      refusal.place.bytes = ByteRange{0, 1};
    }
    refusal.structure = at->second;
    plan.refusals.push_back(refusal);
    any = true;
  }
  if (any || !plan.refusals.empty()) {
    return;  // a refused plan is never carried out: its files after mean nothing
  }

  // The file as it would be, read through the changes.
  std::vector<d88::ByteOverride> overrides;
  overrides.reserve(plan.changes.size());
  for (const Change& change : plan.changes) {
    overrides.push_back(d88::ByteOverride{change.offset, change.to});
  }
  d88::D88Reader after;
  if (after.OpenSame(reader, overrides.data(), overrides.size()) &&
      Keeps(reader, after, extraction, plan)) {
    return;
  }
  Refusal refusal;
  refusal.code = RefusalCode::EDITS_STRUCTURE;
  refusal.place = placeOf(plan.changes.front().offset);
  if (refusal.place.file < 0) {
    refusal.place.bytes = ByteRange{0, 1};
  }
  refusal.structure.kind = StructureByte::Kind::VERDICT;
  refusal.structure.offset = plan.changes.front().offset;
  plan.refusals.push_back(refusal);
}

// The position in the work buffer of byte `position` of file `file`; -1 for
// the zero bytes written before the slice.
std::int32_t BufferPosition(std::size_t file, std::int32_t position) {
  const ruraza::ExtractionJob& job = EXTRACTION_JOBS[file];
  return position < job.zeroBytes ? -1 : job.sliceOffset + position - job.zeroBytes;
}

// The position in the work buffer from which job `file`'s run read nothing
// whole because the disk file ends: the start of the piece that ended the
// run when the file ends inside its sector or before its track's walk could
// find it; -1 when the run did not end so.
std::int32_t CutFrom(d88::D88Reader& reader, const TracedJob& job, std::size_t file,
                     std::int64_t fileSize) {
  const ruraza::ExtractionJob& row = EXTRACTION_JOBS[file];
  if (job.run.empty() || job.read >= row.runLength) {
    return -1;
  }
  const d88::RunPiece& last = job.run.back();
  if (last.dataOffset >= 0) {
    return last.dataOffset + last.length > fileSize ? last.bufferOffset : -1;
  }
  if (!reader.SelectImage(row.image)) {
    return -1;
  }
  const d88::TrackEnd end =
      reader.ReadSectorHeaders(last.address.track, [](const d88::SectorHeader&) { return true; });
  return end == d88::TrackEnd::FILE_END ? last.bufferOffset : -1;
}

// Adds byte `position` of `file` to the refusals of `code`, joining the last
// one when it is of the same code and file and ends right before it.
void AddByte(std::vector<Refusal>& refusals, RefusalCode code, std::int32_t file,
             std::int32_t position) {
  if (!refusals.empty()) {
    Refusal& last = refusals.back();
    if (last.code == code && last.place.file == file &&
        last.place.bytes.start + last.place.bytes.length == position) {
      last.place.bytes.length += 1;
      return;
    }
  }
  Refusal refusal;
  refusal.code = code;
  refusal.place = Place{file, ByteRange{position, 1}};
  refusals.push_back(refusal);
}

// Whether `ranges` hold byte `position`.
bool Holds(const std::vector<ByteRange>& ranges, std::int32_t position) {
  return std::any_of(ranges.begin(), ranges.end(), [&](const ByteRange& range) {
    return position >= range.start && position < range.start + range.length;
  });
}

// images_out_of_order, image_missing, file_cut_short (unless forced) and
// mostly_different. The refusals of bytes without a home that the first two
// explain are dropped for them: one cause, said once.
void CheckDisk(d88::D88Reader& reader, const Extraction& extraction, const SuppliedFiles& supplied,
               const CheckContext& context, Plan& plan) {
  bool edited = false;
  for (std::size_t file = 0; file < JOB_COUNT; ++file) {
    const FileFacts& facts = plan.files[file];
    edited = edited || (Compared(plan, supplied, file) && facts.changedBytes > 0);
    if (Compared(plan, supplied, file) && std::int64_t{facts.changedBytes} * 2 > facts.size) {
      plan.warnings.push_back(Warning{WarningCode::MOSTLY_DIFFERENT,
                                      static_cast<std::int32_t>(file), facts.changedBytes,
                                      facts.size});
    }
  }
  if (context.force || !edited) {
    return;
  }
  const std::int32_t images = reader.GetImageCount();
  const std::int64_t fileSize = reader.GetFileSize();
  std::vector<Refusal> found;

  // The disks the other way round.
  if (images >= 2 && reader.SelectImage(0)) {
    const std::string first = text::ShiftJisToUtf8(reader.GetImageName());
    if (reader.SelectImage(1)) {
      const std::string second = text::ShiftJisToUtf8(reader.GetImageName());
      if (text::OutOfOrder(first, second)) {
        Refusal refusal;
        refusal.code = RefusalCode::IMAGES_OUT_OF_ORDER;
        refusal.names = {first, text::DiskMarkerOf(first)->Label(), second,
                         text::DiskMarkerOf(second)->Label()};
        if (context.shell) {
          const std::int64_t split = reader.GetImageOffset();
          const std::int64_t end =
              std::min(split + static_cast<std::uint32_t>(reader.GetDiskSize()), fileSize);
          refusal.command = text::SwapCommand(context.diskName,
                                              text::SwapSpan{split, end, fileSize}, *context.shell);
        }
        found.push_back(refusal);
      }
    }
  }

  std::array<bool, JOB_COUNT> missing{};
  std::array<std::int32_t, JOB_COUNT> cut{};
  for (std::size_t file = 0; file < JOB_COUNT; ++file) {
    const auto index = static_cast<std::int32_t>(file);
    const FileFacts& facts = plan.files[file];
    missing[file] = EXTRACTION_JOBS[file].image >= images;
    cut[file] = missing[file] ? -1 : CutFrom(reader, extraction[file], file, fileSize);
    if (missing[file] && Compared(plan, supplied, file) && facts.changedBytes > 0) {
      Refusal refusal;
      refusal.code = RefusalCode::IMAGE_MISSING;
      refusal.place = Place{index, ByteRange{0, facts.size}};
      found.push_back(refusal);
    }
    if (cut[file] < 0) {
      continue;
    }
    for (std::int32_t at = 0; at < facts.size; ++at) {
      const bool concerned =
          Holds(facts.changed, at) || (!facts.supplied && Holds(facts.following, at));
      if (concerned && BufferPosition(file, at) >= cut[file]) {
        AddByte(found, RefusalCode::FILE_CUT_SHORT, index, at);
      }
    }
  }

  // Bytes without a home in a file whose image is missing, or past the end.
  plan.refusals.erase(
      std::remove_if(plan.refusals.begin(), plan.refusals.end(),
                     [&](const Refusal& refusal) {
                       if (refusal.code != RefusalCode::NO_HOME) {
                         return false;
                       }
                       const auto file = static_cast<std::size_t>(refusal.place.file);
                       return missing[file] ||
                              (cut[file] >= 0 &&
                               BufferPosition(file, refusal.place.bytes.start) >= cut[file]);
                     }),
      plan.refusals.end());
  plan.refusals.insert(plan.refusals.end(), found.begin(), found.end());
}

}  // namespace

text::CommandShell NativeShell() {
#ifdef _WIN32
  return text::CommandShell::POWERSHELL;
#else
  return text::CommandShell::POSIX;
#endif
}

void CheckPlan(d88::D88Reader& reader, const Extraction& extraction, const SuppliedFiles& supplied,
               const CheckContext& context, Plan& plan) {
  CheckStructure(reader, extraction, supplied, plan);
  CheckDisk(reader, extraction, supplied, context, plan);
  SettleRefusals(plan);
}

bool KeepsStructure(d88::D88Reader& before, d88::D88Reader& after, const Plan& plan) {
  return Keeps(before, after, ruraza::TraceFiles(before), plan);
}

}  // namespace put
