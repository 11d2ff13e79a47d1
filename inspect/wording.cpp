#include "inspect/wording.h"

#include <algorithm>
#include <array>
#include <vector>

#include "d88/d88_layout.h"
#include "d88/file_kind.h"
#include "d88/sector_address.h"
#include "extract/extraction.h"
#include "inspect/disk_report.h"
#include "inspect/file_report.h"
#include "text/hex.h"
#include "text/shift_jis.h"

namespace inspect {

namespace {

using text::Hex;
using text::Language;
using text::ListText;
using text::Num;
using text::ShiftJisToPrintable;
using text::ShiftJisToUtf8;

struct CodeRow {
  Code code;
  const char* name;
  Scope scope;
};

// Every code's published name and what it is said of, in the order of the
// enum.
constexpr std::array<CodeRow, 42> CODE_NAMES = {{
    {Code::NO_IMAGE, "no_image", Scope::FILE},
    {Code::ARCHIVE_FILE, "archive_file", Scope::FILE},
    {Code::OTHER_FILE_TYPE, "other_file_type", Scope::FILE},
    {Code::DISK_SIZE_IMPLAUSIBLE, "disk_size_implausible", Scope::FILE},
    {Code::FILE_CUT_SHORT, "file_cut_short", Scope::FILE},
    {Code::LONE_SECOND_DISK, "lone_second_disk", Scope::FILE},
    {Code::ONE_IMAGE, "one_image", Scope::FILE},
    {Code::INDEX_STOPS_AT_2GIB, "index_stops_at_2gib", Scope::FILE},
    {Code::IMAGES_OUT_OF_ORDER, "images_out_of_order", Scope::FILE},
    {Code::REPORT_CUT, "report_cut", Scope::FILE},
    {Code::FILE_CHANGED_DURING_RUN, "file_changed_during_run", Scope::FILE},
    {Code::HEADER_UNREADABLE, "header_unreadable", Scope::IMAGE},
    {Code::DISK_SIZE_BELOW_HEADER, "disk_size_below_header", Scope::IMAGE},
    {Code::DISK_SIZE_TOP_BIT, "disk_size_top_bit", Scope::IMAGE},
    {Code::IMAGE_BEYOND_FILE, "image_beyond_file", Scope::IMAGE},
    {Code::MEDIA_TYPE_UNKNOWN, "media_type_unknown", Scope::IMAGE},
    {Code::WRITE_PROTECT_UNKNOWN, "write_protect_unknown", Scope::IMAGE},
    {Code::ENTRY_TOP_BIT, "entry_top_bit", Scope::TRACK},
    {Code::ENTRY_BEYOND_DISK_SIZE, "entry_beyond_disk_size", Scope::TRACK},
    {Code::ENTRY_BEYOND_FILE, "entry_beyond_file", Scope::TRACK},
    {Code::TRACK_CUT_SHORT, "track_cut_short", Scope::TRACK},
    {Code::NO_SECTORS, "no_sectors", Scope::TRACK},
    {Code::SECTOR_COUNT_DISAGREES, "sector_count_disagrees", Scope::TRACK},
    {Code::DATA_SIZE_NOT_128_SHL_N, "data_size_not_128_shl_n", Scope::TRACK},
    {Code::DUPLICATE_ID, "duplicate_id", Scope::TRACK},
    {Code::ID_NOT_THIS_TRACK, "id_not_this_track", Scope::TRACK},
    {Code::WALK_TOO_LONG, "walk_too_long", Scope::TRACK},
    {Code::WALK_REVISITS, "walk_revisits", Scope::TRACK},
    {Code::WALK_ENTERS_SECTOR_DATA, "walk_enters_sector_data", Scope::TRACK},
    {Code::DELETED_DATA, "deleted_data", Scope::NOTE},
    {Code::FDC_STATUS, "fdc_status", Scope::NOTE},
    {Code::IMAGE_MISSING, "image_missing", Scope::CAUSE},
    {Code::TRACK_TABLE_ENDS, "track_table_ends", Scope::CAUSE},
    {Code::TRACK_ABSENT, "track_absent", Scope::CAUSE},
    {Code::TRACK_OFFSET_UNUSABLE, "track_offset_unusable", Scope::CAUSE},
    {Code::TRACK_BEYOND_FILE, "track_beyond_file", Scope::CAUSE},
    {Code::FILE_ENDS_IN_TRACK, "file_ends_in_track", Scope::CAUSE},
    {Code::RUN_NO_SECTORS, "no_sectors", Scope::CAUSE},
    {Code::NO_SUCH_SECTOR, "no_such_sector", Scope::CAUSE},
    {Code::SECTOR_SHORT, "sector_short", Scope::CAUSE},
    {Code::FILE_ENDS_IN_SECTOR, "file_ends_in_sector", Scope::CAUSE},
    {Code::RUN_READS_TOO_LITTLE, "run_reads_too_little", Scope::CAUSE},
}};

constexpr bool RowsInOrder() {
  for (std::size_t i = 0; i < CODE_NAMES.size(); ++i) {
    if (static_cast<std::size_t>(CODE_NAMES[i].code) != i) {
      return false;
    }
  }
  return static_cast<std::size_t>(Code::RUN_READS_TOO_LITTLE) + 1 == CODE_NAMES.size();
}
static_assert(RowsInOrder(), "CODE_NAMES has one row for each code, in the enum's order");

const CodeRow& RowOf(Code code) { return CODE_NAMES[static_cast<std::size_t>(code)]; }

std::string List(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) {
    text += (text.empty() ? "" : ", ") + item;
  }
  return text;
}

// "R3 (0x10), R4 (0x10)": sectors and a byte of theirs.
std::string SectorBytes(const std::vector<Item>& items) {
  std::vector<std::string> said;
  for (const Item& item : items) {
    said.push_back("R" + Num(item.a) + " (" + Hex(static_cast<std::uint32_t>(item.b), 2) + ")");
  }
  return List(said);
}

std::string At(const std::vector<std::int64_t>& values, std::size_t index) {
  return index < values.size() ? Num(values[index]) : std::string();
}

std::int64_t Value(const std::vector<std::int64_t>& values, std::size_t index) {
  return index < values.size() ? values[index] : 0;
}

std::string Name(const std::vector<std::string>& names, std::size_t index) {
  return index < names.size() ? names[index] : std::string();
}

// The ID of a cause's run piece: values 0..4 are its track, C, H, R, N.
d88::SectorAddress PieceAddress(const std::vector<std::int64_t>& values) {
  return d88::SectorAddress{
      static_cast<std::int32_t>(Value(values, 0)), static_cast<std::uint8_t>(Value(values, 1)),
      static_cast<std::uint8_t>(Value(values, 2)), static_cast<std::uint8_t>(Value(values, 3)),
      static_cast<std::uint8_t>(Value(values, 4))};
}

std::string FileWords(const Finding& f, const Language& language) {
  const std::vector<std::int64_t>& v = f.values;
  switch (f.code) {
    case Code::NO_IMAGE:
      return language.Format(
          "This file holds no disk image: it is not a D88 file, or it ends inside the first image "
          "header (%1$s bytes).",
          {Num(d88::IMAGE_HEADER_SIZE)});
    case Code::ARCHIVE_FILE:
      return language.Format("a %1$s archive: unpack it first",
                             {d88::ForeignKindName(static_cast<d88::ForeignKind>(Value(v, 0)))});
    case Code::OTHER_FILE_TYPE:
      return language.Format("a %1$s file, not a disk image",
                             {d88::ForeignKindName(static_cast<d88::ForeignKind>(Value(v, 0)))});
    case Code::DISK_SIZE_IMPLAUSIBLE:
      return language.Format(
          "image 0's disk size %1$s is over 4 MiB (%2$s bytes): no floppy disk holds so much",
          {At(v, 0), Num(d88::MAX_PLAUSIBLE_DISK_SIZE)});
    case Code::FILE_CUT_SHORT:
      return language.Plural(
          "The file ends inside image %1$s: the last %2$s byte of the image (by its "
          "disk size) is missing. The file was cut short, by a download or a copy "
          "that stopped early: the outputs read from the missing part cannot be "
          "complete. Get a whole copy of the file.",
          "The file ends inside image %1$s: the last %2$s bytes of the image (by "
          "its disk size) are missing. The file was cut short, by a download or a "
          "copy that stopped early: the outputs read from the missing part cannot "
          "be complete. Get a whole copy of the file.",
          static_cast<std::uint64_t>(f.missingBytes),
          {Num(f.image.value_or(0)), Num(f.missingBytes)});
    case Code::LONE_SECOND_DISK:
      return language.Format(
          "Image 0 \"%1$s\" is the only image, and its name says it is disk %2$s: "
          "this looks like disk %2$s: put disk %3$s before it. ruraza reads the "
          "first disk's files from image 0, so the files it finds here come from "
          "the wrong disk.",
          {ShiftJisToPrintable(Name(f.names, 0)), Name(f.names, 1), Name(f.names, 2)});
    case Code::ONE_IMAGE: {
      const std::string files = ListText(f.names, language);
      if (f.command.empty()) {
        return language.Plural(
            "This file holds only one disk image. ruraza reads images 0 and 1, the first and the "
            "second disk of one D88 file: %1$s needs image 1, which is missing. If disk B was "
            "saved to a file of its own, choose both files together, disk A first.",
            "This file holds only one disk image. ruraza reads images 0 and 1, the first and the "
            "second disk of one D88 file: %1$s need image 1, which is missing. If disk B was saved "
            "to a file of its own, choose both files together, disk A first.",
            f.names.size(), {files});
      }
      return language.Plural(
          "This file holds only one disk image. ruraza reads images 0 and 1, the first and the "
          "second disk of one D88 file: %1$s needs image 1, which is missing. If each disk is a "
          "file of its own, join them into one, first disk first:",
          "This file holds only one disk image. ruraza reads images 0 and 1, the first and the "
          "second disk of one D88 file: %1$s need image 1, which is missing. If each disk is a "
          "file of its own, join them into one, first disk first:",
          f.names.size(), {files});
    }
    case Code::INDEX_STOPS_AT_2GIB:
      return language.Format(
          "The file goes on past 2 GiB, where the index of its images stops: the "
          "next image would start at offset %1$s, which the index cannot hold "
          "(above %2$s). ruraza and this report see only the %3$s images before "
          "it.",
          {At(v, 0), Num(d88::MAX_IMAGE_START), At(v, 1)});
    case Code::IMAGES_OUT_OF_ORDER: {
      const std::initializer_list<std::string> args = {
          ShiftJisToPrintable(Name(f.names, 0)),
          language.Format("disk %1$s", {Name(f.names, 1)}),
          ShiftJisToPrintable(Name(f.names, 2)),
          language.Format("disk %1$s", {Name(f.names, 3)}),
          Num(f.splitAt),
          Name(f.names, 4)};
      if (f.command.empty()) {
        return language.Format(
            "Image 0 \"%1$s\" is named as %2$s and image 1 \"%3$s\" as %4$s: the disks are in the "
            "wrong order, so ruraza takes its files from the wrong disks. If the two disks came "
            "from two files, swap disks A and B; if they are in this one file, use \"Swap the "
            "disks and download\", which puts image 1 (from offset %5$s) before image 0.",
            args);
      }
      return language.Format(
          "Image 0 \"%1$s\" is named as %2$s and image 1 \"%3$s\" as %4$s: the disks are in the "
          "wrong order, so ruraza takes its files from the wrong disks. Image 1 starts at offset "
          "%5$s; this command writes %6$s, with the disks the other way round, and leaves this "
          "file as it is:",
          args);
    }
    case Code::REPORT_CUT: {
      const TrackRef at = f.firstUnlisted.value_or(TrackRef{});
      switch (static_cast<ReportCutKind>(Value(v, 1))) {
        case ReportCutKind::WORK:
          return language.Format(
              "The report lists no tracks from image %1$s track %2$s on: their sectors and "
              "problems would take longer to list than a file of this size may take. Only a "
              "crafted or badly damaged file has so many tracks with so much to say.",
              {Num(at.image), Num(at.track)});
        case ReportCutKind::DEFAULT_BOUND:
          return language.Format(
              "The report lists no tracks from image %1$s track %2$s on: listing them would "
              "take it past %3$s bytes (16 bytes for each byte of the file and 1 MiB). Only a "
              "crafted or badly damaged file has so many tracks with so much to say.",
              {Num(at.image), Num(at.track), At(v, 0)});
        case ReportCutKind::SET_BOUND:
          break;
      }
      return language.Format(
          "The report lists no tracks from image %1$s track %2$s on: listing them would "
          "take it past %3$s bytes, the most it may take here. Only a crafted or badly "
          "damaged file has so many tracks with so much to say.",
          {Num(at.image), Num(at.track), At(v, 0)});
    }
    case Code::FILE_CHANGED_DURING_RUN:
      return language.Format(
          "The file changed while it was read (its size or modification time "
          "differ from when it was opened): this report may not match it. Inspect "
          "it again once nothing writes to it.");
    default:
      return "";
  }
}

std::string ImageWords(const Finding& f, const Language& language) {
  const std::vector<std::int64_t>& v = f.values;
  switch (f.code) {
    case Code::HEADER_UNREADABLE:
      return language.Format("its header can no longer be read");
    case Code::DISK_SIZE_BELOW_HEADER:
      if (Value(v, 0) == 0) {
        return language.Format("disk size is 0: the next image starts at the same offset");
      }
      return language.Format("disk size %1$s is smaller than the image header (%2$s bytes)",
                             {At(v, 0), Num(d88::IMAGE_HEADER_SIZE)});
    case Code::DISK_SIZE_TOP_BIT:
      return language.Format("disk size has its top bit set: none of its tracks is read");
    case Code::IMAGE_BEYOND_FILE:
      return language.Format("reaches past the end of the file: it ends at %1$s, the file at %2$s",
                             {At(v, 0), At(v, 1)});
    case Code::MEDIA_TYPE_UNKNOWN:
      return language.Format(
          "media type %1$s is none of 2D (0x00), 2DD (0x10), 2HD (0x20), 1D (0x30) "
          "and 1DD (0x40)",
          {Hex(static_cast<std::uint32_t>(Value(v, 0)), 2)});
    case Code::WRITE_PROTECT_UNKNOWN:
      return language.Format(
          "write-protect byte %1$s is neither 0x00 (writable) nor 0x10 "
          "(protected)",
          {Hex(static_cast<std::uint32_t>(Value(v, 0)), 2)});
    default:
      return "";
  }
}

std::string TrackWords(const Finding& f, const Language& language) {
  const std::vector<std::int64_t>& v = f.values;
  switch (f.code) {
    case Code::ENTRY_TOP_BIT:
      return language.Format(
          "offset %1$s has its top bit set: the track is "
          "not read",
          {Hex(static_cast<std::uint32_t>(Value(v, 0)), 8)});
    case Code::ENTRY_BEYOND_DISK_SIZE:
      if (Value(v, 0) >= std::int64_t{1} << 31) {
        return language.Format("not read: the image's disk size has its top bit set");
      }
      return language.Format("offset %1$s lies beyond the disk size %2$s: the track is not read",
                             {At(v, 1), At(v, 0)});
    case Code::ENTRY_BEYOND_FILE:
      return language.Format("its offset lies beyond the end of the file");
    case Code::TRACK_CUT_SHORT:
      if (Value(v, 0) == 0) {
        return language.Format("cut short by the end of the file: no whole sector header");
      }
      return language.Plural("cut short by the end of the file after %1$s sector",
                             "cut short by the end of the file after %1$s sectors",
                             static_cast<std::uint64_t>(Value(v, 0)), {At(v, 0)});
    case Code::NO_SECTORS:
      return language.Format("no sectors: the first header's sector count is 0");
    case Code::SECTOR_COUNT_DISAGREES: {
      std::vector<std::string> said;
      for (const Item& item : f.items) {
        said.push_back(language.Plural("%1$s (%2$s header)", "%1$s (%2$s headers)",
                                       static_cast<std::uint64_t>(item.b),
                                       {Num(item.a), Num(item.b)}));
      }
      return language.Format("sector headers disagree on the sector count: %1$s", {List(said)});
    }
    case Code::DATA_SIZE_NOT_128_SHL_N: {
      std::vector<std::string> said;
      for (const Item& item : f.items) {
        said.push_back(language.Format("%1$s has %2$s for N%3$s",
                                       {"R" + Num(item.a), Num(item.b), Num(item.c)}));
      }
      return language.Format("data size other than 128 << N: %1$s", {List(said)});
    }
    case Code::DUPLICATE_ID:
      return language.Format(
          "ID %1$s stored %2$s times: only the first is "
          "ever read",
          {d88::SectorAddress{
               0, static_cast<std::uint8_t>(Value(v, 0)), static_cast<std::uint8_t>(Value(v, 1)),
               static_cast<std::uint8_t>(Value(v, 2)), static_cast<std::uint8_t>(Value(v, 3))}
               .IdText(),
           At(v, 4)});
    case Code::ID_NOT_THIS_TRACK: {
      const auto track = static_cast<std::int32_t>(Value(v, 3));
      return language.Plural("%1$s sector says C%2$s H%3$s, but track %4$s is C%5$s H%6$s",
                             "%1$s sectors say C%2$s H%3$s, but track %4$s is C%5$s H%6$s",
                             static_cast<std::uint64_t>(Value(v, 0)),
                             {At(v, 0), At(v, 1), At(v, 2), Num(track),
                              Num(d88::CylinderOfTrack(track)), Num(d88::HeadOfTrack(track))});
    }
    case Code::WALK_TOO_LONG:
      return language.Format(
          "the walk through the track goes on past %1$s "
          "sectors; only those are looked at",
          {At(v, 0)});
    case Code::WALK_REVISITS: {
      const TrackRef where = f.listedIn.value_or(TrackRef{});
      return language.Format(
          "from file offset %1$s on, the walk goes through the sectors of "
          "image %2$s track %3$s, which are listed there",
          {Num(f.fileOffset), Num(where.image), Num(where.track)});
    }
    case Code::WALK_ENTERS_SECTOR_DATA:
      return language.Plural(
          "%1$s sector header lies inside the bytes of sectors listed before, "
          "from file offset %2$s on; the walk goes on",
          "%1$s sector headers lie inside the bytes of sectors listed before, "
          "from file offset %2$s on; the walk goes on",
          static_cast<std::uint64_t>(Value(v, 0)), {At(v, 0), Num(f.fileOffset)});
    case Code::DELETED_DATA:
      return language.Format("deleted-data mark: %1$s", {SectorBytes(f.items)});
    case Code::FDC_STATUS:
      return language.Format("FDC status not 0: %1$s", {SectorBytes(f.items)});
    default:
      return "";
  }
}

std::string CauseWords(const Finding& f, const Language& language) {
  const std::vector<std::int64_t>& v = f.values;
  switch (f.code) {
    case Code::IMAGE_MISSING:
      return language.Format("image %1$s is not in the file", {At(v, 0)});
    case Code::TRACK_TABLE_ENDS:
      return language.Format("the track table ends at track %1$s", {Num(d88::TRACK_COUNT - 1)});
    case Code::TRACK_ABSENT:
      return language.Format("the track is absent");
    case Code::TRACK_OFFSET_UNUSABLE:
      return language.Format("the track's offset cannot be used");
    case Code::TRACK_BEYOND_FILE:
      return language.Format(
          "the track starts at offset %1$s, beyond the end of the file "
          "(%2$s bytes)",
          {At(v, 5), At(v, 6)});
    case Code::FILE_ENDS_IN_TRACK:
      return language.Format("the file ends inside the track, before the sector");
    case Code::RUN_NO_SECTORS:
      return language.Format("the track's first header says it has no sectors");
    case Code::NO_SUCH_SECTOR:
      return language.Format("no such sector in the track");
    case Code::SECTOR_SHORT:
      return language.Format("the sector holds only %1$s bytes", {At(v, 5)});
    case Code::FILE_ENDS_IN_SECTOR:
      return language.Format("the file ends inside the sector");
    case Code::RUN_READS_TOO_LITTLE:
      return language.Format("its run reads too little");
    default:
      return "";
  }
}

// Where the bytes of a group of sector pieces come from, in words.
std::string SectorGroupText(const OutputGroup& group, const Language& language) {
  const ruraza::ByteSource& first = group.first;
  const ruraza::ByteSource& last = group.last;
  const std::int32_t lastByte = last.offset + group.lastLength - 1;
  const bool wholeStart = first.offset == 0;
  const bool wholeEnd = lastByte == d88::SectorLength(last.address.n) - 1;
  const std::string image = Num(first.image);
  const std::string track = Num(first.address.track);
  const std::string c = Num(first.address.c);
  const std::string h = Num(first.address.h);
  const std::string r = Num(first.address.r);
  if (group.sectors == 1) {
    if (wholeStart && wholeEnd) {
      return language.Format("image %1$s track %2$s C%3$s H%4$s R%5$s", {image, track, c, h, r});
    }
    return language.Format(
        "image %1$s track %2$s C%3$s H%4$s R%5$s, bytes %6$s..%7$s of the "
        "sector",
        {image, track, c, h, r, Num(first.offset), Num(lastByte)});
  }
  const std::string lastR = Num(last.address.r);
  if (wholeStart && wholeEnd) {
    return language.Format("image %1$s track %2$s C%3$s H%4$s R%5$s..R%6$s",
                           {image, track, c, h, r, lastR});
  }
  if (wholeEnd) {
    return language.Format(
        "image %1$s track %2$s C%3$s H%4$s R%5$s..R%6$s, from byte %7$s of "
        "R%5$s",
        {image, track, c, h, r, lastR, Num(first.offset)});
  }
  if (wholeStart) {
    return language.Format(
        "image %1$s track %2$s C%3$s H%4$s R%5$s..R%6$s, to byte %7$s of "
        "R%6$s",
        {image, track, c, h, r, lastR, Num(lastByte)});
  }
  return language.Format(
      "image %1$s track %2$s C%3$s H%4$s R%5$s..R%6$s, from byte %7$s of "
      "R%5$s to byte %8$s of R%6$s",
      {image, track, c, h, r, lastR, Num(first.offset), Num(lastByte)});
}

}  // namespace

const char* CodeName(Code code) { return RowOf(code).name; }

bool SameFinding(const Finding& a, const Finding& b) {
  const auto sameRef = [](const std::optional<TrackRef>& x, const std::optional<TrackRef>& y) {
    return x.has_value() == y.has_value() && (!x || (x->image == y->image && x->track == y->track));
  };
  return a.code == b.code && a.values == b.values &&
         std::equal(
             a.items.begin(), a.items.end(), b.items.begin(), b.items.end(),
             [](const Item& x, const Item& y) { return x.a == y.a && x.b == y.b && x.c == y.c; }) &&
         a.names == b.names && a.atPiece == b.atPiece && a.command == b.command &&
         sameRef(a.listedIn, b.listedIn) && a.fileOffset == b.fileOffset &&
         sameRef(a.firstUnlisted, b.firstUnlisted) && a.image == b.image &&
         a.missingBytes == b.missingBytes && a.splitAt == b.splitAt;
}

Scope ScopeOf(Code code) { return RowOf(code).scope; }

Code CodeOf(d88::VerdictReason reason) {
  switch (reason) {
    case d88::VerdictReason::NO_IMAGE:
      return Code::NO_IMAGE;
    case d88::VerdictReason::ARCHIVE_FILE:
      return Code::ARCHIVE_FILE;
    case d88::VerdictReason::OTHER_FILE_TYPE:
      return Code::OTHER_FILE_TYPE;
    case d88::VerdictReason::HEADER_UNREADABLE:
      return Code::HEADER_UNREADABLE;
    case d88::VerdictReason::DISK_SIZE_BELOW_HEADER:
      return Code::DISK_SIZE_BELOW_HEADER;
    case d88::VerdictReason::MEDIA_TYPE_UNKNOWN:
      return Code::MEDIA_TYPE_UNKNOWN;
    case d88::VerdictReason::WRITE_PROTECT_UNKNOWN:
      return Code::WRITE_PROTECT_UNKNOWN;
    case d88::VerdictReason::DISK_SIZE_IMPLAUSIBLE:
      break;
  }
  return Code::DISK_SIZE_IMPLAUSIBLE;
}

std::string Words(const Finding& finding, const Language& language) {
  switch (ScopeOf(finding.code)) {
    case Scope::FILE:
      return FileWords(finding, language);
    case Scope::IMAGE:
      return ImageWords(finding, language);
    case Scope::TRACK:
    case Scope::NOTE:
      return TrackWords(finding, language);
    case Scope::CAUSE:
      break;
  }
  const std::string why = CauseWords(finding, language);
  if (!finding.atPiece) {
    return why;
  }
  return language.Format("its run stops at track %1$s %2$s: %3$s",
                         {At(finding.values, 0), PieceAddress(finding.values).IdText(), why});
}

std::string TrackLabel(std::int32_t track, const Language& language) {
  return language.Format("track %1$s (C%2$s H%3$s)", {Num(track), Num(d88::CylinderOfTrack(track)),
                                                      Num(d88::HeadOfTrack(track))});
}

std::string TracksLabel(std::int32_t first, std::int32_t last, const Language& language) {
  if (first == last) {
    return TrackLabel(first, language);
  }
  return language.Format(
      "tracks %1$s..%2$s (C%3$s H%4$s..C%5$s H%6$s)",
      {Num(first), Num(last), Num(d88::CylinderOfTrack(first)), Num(d88::HeadOfTrack(first)),
       Num(d88::CylinderOfTrack(last)), Num(d88::HeadOfTrack(last))});
}

std::string GroupWords(const OutputGroup& group, const Language& language) {
  const std::string range = Num(group.start) + ".." + Num(group.start + group.length - 1);
  switch (group.kind) {
    case OutputGroup::Kind::PREFIX:
      return language.Format("bytes %1$s: zero, written before the slice (by design)", {range});
    case OutputGroup::Kind::ZERO:
      return language.Format("bytes %1$s: zero: no run has read these bytes", {range});
    case OutputGroup::Kind::OWN:
      return language.Format("bytes %1$s: %2$s", {range, SectorGroupText(group, language)});
    case OutputGroup::Kind::LEFT:
      break;
  }
  return language.Format(
      "bytes %1$s: not read by this run: left in the buffer by %2$s's run (%3$s)",
      {range, ruraza::EXTRACTION_JOBS[static_cast<std::size_t>(group.first.job)].fileName,
       SectorGroupText(group, language)});
}

std::string ReasonWords(const Finding& reason, const Language& language) {
  const std::string text = Words(reason, language);
  return ScopeOf(reason.code) == Scope::IMAGE ? language.Format("image 0: %1$s", {text}) : text;
}

std::string ImageLineLabel(const Language& language) { return language.Format("Image:"); }

std::string TrackLineLabel(std::int32_t first, std::int32_t last, bool note,
                           const Language& language) {
  if (first == last) {
    return note ? language.Format("Track %1$s, note:", {Num(first)})
                : language.Format("Track %1$s:", {Num(first)});
  }
  return note ? language.Format("Tracks %1$s to %2$s, note:", {Num(first), Num(last)})
              : language.Format("Tracks %1$s to %2$s:", {Num(first), Num(last)});
}

std::string ImageTitle(std::int32_t index, const std::string& name, const Language& language) {
  return language.Format("Image %1$s \"%2$s\"", {Num(index), ShiftJisToUtf8(name)});
}

std::string ImageLabel(std::int32_t index, const std::string& name, const Language& language) {
  return language.Format("image %1$s \"%2$s\"", {Num(index), ShiftJisToUtf8(name)});
}

std::string RunReadsText(const std::string& file, const std::vector<std::int32_t>& sectors,
                         const Language& language) {
  std::string list;
  for (std::size_t i = 0; i < sectors.size(); ++i) {
    list += (i == 0 ? "R" : language.Format(", ") + "R") + Num(sectors[i]);
  }
  return language.Format("%1$s's run reads %2$s.", {file, list});
}

std::string RunStopsText(const std::string& file, const d88::RunPiece& piece,
                         const Language& language) {
  const d88::SectorAddress& at = piece.address;
  return language.Format(
      "%1$s's run stops at C%2$s H%3$s R%4$s N%5$s: %6$s of %7$s bytes.",
      {file, Num(at.c), Num(at.h), Num(at.r), Num(at.n), Num(piece.delivered), Num(piece.length)});
}

std::string UnlistedText(std::int32_t fromTrack, const Language& language) {
  if (fromTrack < 0) {
    return language.Format(
        "The report lists none of the tracks of this image: see the warning at the top.");
  }
  return language.Format(
      "The report lists no tracks of this image from track %1$s on: see the warning at the top.",
      {Num(fromTrack)});
}

std::string NotD88Title(const std::string& fileName, const Language& language) {
  return language.Format("%1$s does not look like a D88 disk image:", {fileName});
}

std::string MediaText(std::int32_t mediaType) {
  const std::string name = MediaTypeName(mediaType);
  if (!name.empty()) {
    return name;
  }
  return Hex(static_cast<std::uint32_t>(mediaType), 2);
}

std::string WriteProtectText(std::int32_t value, const Language& language) {
  if (value == 0) {
    return language.Format("no");
  }
  if (value == WRITE_PROTECTED) {
    return language.Format("yes");
  }
  return language.Format("yes (%1$s)", {Hex(static_cast<std::uint32_t>(value), 2)});
}

}  // namespace inspect
