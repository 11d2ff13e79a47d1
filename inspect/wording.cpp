/*
 * Turns the structured findings and layout values of a disk image report into sentences and labels
 * for a reader, in the language passed in. Words is the entry point for a finding: it picks a
 * helper by the scope of the finding's code, and the helper picks the sentence by the code itself
 * and fills it from the values the finding carries. GroupWords does the same for the byte ranges
 * of an output file, with SectorGroupText naming the sectors behind them. The functions keep no
 * state between calls, so they can be called in any order.
 */
#include "inspect/wording.h"

#include <algorithm>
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

// The separator goes in front of an item once there is text, so two items "a" and "b" give "a, b"
// and no items give an empty string. An empty first item would get no separator after it.
std::string List(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) {
    text += (text.empty() ? "" : ", ") + item;
  }
  return text;
}

// "R3 (0x10), R4 (0x10)": sectors and a byte of theirs.
std::string SectorBytesText(const SectorBytes& bytes) {
  std::vector<std::string> said;
  for (const SectorByte& sector : bytes.sectors) {
    said.push_back("R" + Num(sector.r) + " (" + Hex(static_cast<std::uint32_t>(sector.value), 2) +
                   ")");
  }
  return List(said);
}

// Each case reads the value type that belongs to its code, so the code and the values must be set
// as a pair where the finding is made. A code without a case here gives an empty string, not an
// error, so a new file-scope code needs its sentence added here.
std::string FileWords(const Finding& f, const Language& language) {
  switch (f.code) {
    case Code::NO_IMAGE:
      return language.Format(
          "This file holds no disk image: it is not a D88 file, or it ends inside the first image "
          "header (%1$s bytes).",
          {Num(d88::IMAGE_HEADER_SIZE)});
    // This text and the next two start in lower case and have no full stop, so they can follow a
    // lead-in that ends in a colon, such as the one from NotD88Title.
    case Code::ARCHIVE_FILE:
      return language.Format("a %1$s archive: unpack it first",
                             {d88::ForeignKindName(ValuesOf<ForeignFile>(f).kind)});
    case Code::OTHER_FILE_TYPE:
      return language.Format("a %1$s file, not a disk image",
                             {d88::ForeignKindName(ValuesOf<ForeignFile>(f).kind)});
    case Code::DISK_SIZE_IMPLAUSIBLE:
      return language.Format(
          "image 0's disk size %1$s is over 4 MiB (%2$s bytes): no floppy disk holds so much",
          {Num(ValuesOf<DiskSize>(f).diskSize), Num(d88::MAX_PLAUSIBLE_DISK_SIZE)});
    // The byte count is passed twice: once as a number that chooses "byte ... is" or "bytes ...
    // are", and once as text for %2$s. A finding without an image number is worded as image 0.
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
    case Code::LONE_SECOND_DISK: {
      // The placeholders are numbered, so one argument can stand in several places: lone.disk is
      // passed once and appears twice.
      const LoneDisk& lone = ValuesOf<LoneDisk>(f);
      return language.Format(
          "Image 0 \"%1$s\" is the only image, and its name says it is disk %2$s: "
          "this looks like disk %2$s: put disk %3$s before it. ruraza reads the "
          "first disk's files from image 0, so the files it finds here come from "
          "the wrong disk.",
          {ShiftJisToPrintable(lone.name), lone.disk, lone.firstDisk});
    }
    case Code::ONE_IMAGE: {
      // The number of outputs chooses between "needs" and "need", while ListText joins their names
      // into the single argument %1$s.
      const std::vector<std::string>& outputs = ValuesOf<NeedImage1>(f).outputs;
      const std::string files = ListText(outputs, language);
      // An empty command means there is no command line to offer, so the text tells the reader to
      // choose both files. With a command, the other text ends in a colon because the command is
      // meant to follow it; the command is not part of the returned string, so the caller has to
      // show it.
      if (f.command.empty()) {
        return language.Plural(
            "This file holds only one disk image. ruraza reads images 0 and 1, the first and the "
            "second disk of one D88 file: %1$s needs image 1, which is missing. If disk B was "
            "saved to a file of its own, choose both files together, disk A first.",
            "This file holds only one disk image. ruraza reads images 0 and 1, the first and the "
            "second disk of one D88 file: %1$s need image 1, which is missing. If disk B was saved "
            "to a file of its own, choose both files together, disk A first.",
            outputs.size(), {files});
      }
      return language.Plural(
          "This file holds only one disk image. ruraza reads images 0 and 1, the first and the "
          "second disk of one D88 file: %1$s needs image 1, which is missing. If each disk is a "
          "file of its own, join them into one, first disk first:",
          "This file holds only one disk image. ruraza reads images 0 and 1, the first and the "
          "second disk of one D88 file: %1$s need image 1, which is missing. If each disk is a "
          "file of its own, join them into one, first disk first:",
          outputs.size(), {files});
    }
    case Code::INDEX_STOPS_AT_2GIB:
      return language.Format(
          "The file goes on past 2 GiB, where the index of its images stops: the "
          "next image would start at offset %1$s, which the index cannot hold "
          "(above %2$s). ruraza and this report see only the %3$s images before "
          "it.",
          {Num(ValuesOf<IndexStop>(f).nextStart), Num(d88::MAX_IMAGE_START),
           Num(ValuesOf<IndexStop>(f).imageCount)});
    // Both texts share one argument list, numbered the same way, and only the one for a command
    // uses %6$s, the name of the file to be written. A change in the order of the arguments must
    // be made in both texts.
    case Code::IMAGES_OUT_OF_ORDER: {
      const DisksSwapped& disks = ValuesOf<DisksSwapped>(f);
      // The strings live exactly as long as args, because an initializer_list set from braces
      // keeps its array for its own lifetime. That covers both calls below, but the list must not
      // be returned or stored.
      const std::initializer_list<std::string> args = {
          ShiftJisToPrintable(disks.firstName),
          language.Format("disk %1$s", {disks.firstDisk}),
          ShiftJisToPrintable(disks.secondName),
          language.Format("disk %1$s", {disks.secondDisk}),
          Num(f.splitAt),
          disks.swappedFile};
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
      // The position is that of the first track left out, so "from track 5 on" means that track 4
      // may still be listed and track 5 is not.
      const TrackRef at = f.firstUnlisted.value_or(TrackRef{});
      const ReportBound& bound = ValuesOf<ReportBound>(f);
      switch (bound.kind) {
        case ReportCutKind::WORK:
          return language.Format(
              "The report lists no tracks from image %1$s track %2$s on: their sectors and "
              "problems would take longer to list than a file of this size may take. Only a "
              "crafted or badly damaged file has so many tracks with so much to say.",
              {Num(at.image), Num(at.track)});
        case ReportCutKind::DEFAULT_BOUND:
          // The rule in brackets is fixed prose, while %3$s is the computed bound. By that rule a
          // file of 1 MiB gives 16 MiB + 1 MiB = 17825792 bytes. If the bound is ever computed
          // differently, this sentence has to change with it.
          return language.Format(
              "The report lists no tracks from image %1$s track %2$s on: listing them would "
              "take it past %3$s bytes (16 bytes for each byte of the file and 1 MiB). Only a "
              "crafted or badly damaged file has so many tracks with so much to say.",
              {Num(at.image), Num(at.track), Num(bound.bound)});
        // Leaves the switch for the general sentence below, which states the bound but not the
        // rule about file size, since a bound that was set does not follow from it.
        case ReportCutKind::SET_BOUND:
          break;
      }
      return language.Format(
          "The report lists no tracks from image %1$s track %2$s on: listing them would "
          "take it past %3$s bytes, the most it may take here. Only a crafted or badly "
          "damaged file has so many tracks with so much to say.",
          {Num(at.image), Num(at.track), Num(bound.bound)});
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

// These are fragments without a subject, such as "its header can no longer be read", so the caller
// has to say which image they are about. ReasonWords does this by putting "image 0:" in front.
std::string ImageWords(const Finding& f, const Language& language) {
  switch (f.code) {
    case Code::HEADER_UNREADABLE:
      return language.Format("its header can no longer be read");
    case Code::DISK_SIZE_BELOW_HEADER:
      // Zero is also below the header size but gets its own text: the next image's start is this
      // one's plus the disk size, so adding 0 leads back to the same place. Sizes from 1 up to one
      // less than the header get the general text.
      if (ValuesOf<DiskSize>(f).diskSize == 0) {
        return language.Format("disk size is 0: the next image starts at the same offset");
      }
      return language.Format("disk size %1$s is smaller than the image header (%2$s bytes)",
                             {Num(ValuesOf<DiskSize>(f).diskSize), Num(d88::IMAGE_HEADER_SIZE)});
    case Code::DISK_SIZE_TOP_BIT:
      return language.Format("disk size has its top bit set: none of its tracks is read");
    case Code::IMAGE_BEYOND_FILE:
      return language.Format("reaches past the end of the file: it ends at %1$s, the file at %2$s",
                             {Num(ValuesOf<ImageEnd>(f).end), Num(ValuesOf<ImageEnd>(f).fileSize)});
    case Code::MEDIA_TYPE_UNKNOWN:
      return language.Format(
          "media type %1$s is none of 2D (0x00), 2DD (0x10), 2HD (0x20), 1D (0x30) "
          "and 1DD (0x40)",
          {Hex(static_cast<std::uint32_t>(ValuesOf<HeaderByte>(f).value), 2)});
    case Code::WRITE_PROTECT_UNKNOWN:
      return language.Format(
          "write-protect byte %1$s is neither 0x00 (writable) nor 0x10 "
          "(protected)",
          {Hex(static_cast<std::uint32_t>(ValuesOf<HeaderByte>(f).value), 2)});
    default:
      return "";
  }
}

// Serves both track problems and notes, since Words sends both scopes here. The texts leave out
// the track they belong to, and the caller names it, for example with TrackLineLabel.
std::string TrackWords(const Finding& f, const Language& language) {
  switch (f.code) {
    // The offset is shown as eight hex digits because the top bit is plain to see there:
    // 0x80000000 and above have it set, while in decimal that would be 2147483648 and above.
    case Code::ENTRY_TOP_BIT:
      return language.Format(
          "offset %1$s has its top bit set: the track is "
          "not read",
          {Hex(static_cast<std::uint32_t>(ValuesOf<TrackEntry>(f).entry), 8)});
    case Code::ENTRY_BEYOND_DISK_SIZE: {
      const EntryBeyond& beyond = ValuesOf<EntryBeyond>(f);
      // The disk size is a 32-bit field held in a wider type, so a set top bit shows as a value of
      // 2147483648 or more. No offset comparison would make sense to a reader then, so the disk
      // size is named as the cause instead.
      if (beyond.diskSize >= std::int64_t{1} << 31) {
        return language.Format("not read: the image's disk size has its top bit set");
      }
      return language.Format("offset %1$s lies beyond the disk size %2$s: the track is not read",
                             {Num(beyond.entry), Num(beyond.diskSize)});
    }
    case Code::ENTRY_BEYOND_FILE:
      return language.Format("its offset lies beyond the end of the file");
    case Code::TRACK_CUT_SHORT: {
      const std::int64_t sectors = ValuesOf<SectorTally>(f).sectors;
      // With no sector at all, "after 0 sectors" would hide the point that not even one header is
      // complete, so this case has its own sentence.
      if (sectors == 0) {
        return language.Format("cut short by the end of the file: no whole sector header");
      }
      return language.Plural("cut short by the end of the file after %1$s sector",
                             "cut short by the end of the file after %1$s sectors",
                             static_cast<std::uint64_t>(sectors), {Num(sectors)});
    }
    case Code::NO_SECTORS:
      return language.Format("no sectors: the first header's sector count is 0");
    case Code::SECTOR_COUNT_DISAGREES: {
      std::vector<std::string> said;
      // Each vote is one claimed sector count and the number of headers that claim it. The plural
      // follows the headers, not the claimed count: 15 headers saying 16 and one saying 8 give "16
      // (15 headers), 8 (1 header)".
      for (const CountVote& vote : ValuesOf<CountVotes>(f).votes) {
        said.push_back(language.Plural("%1$s (%2$s header)", "%1$s (%2$s headers)",
                                       static_cast<std::uint64_t>(vote.headers),
                                       {Num(vote.count), Num(vote.headers)}));
      }
      return language.Format("sector headers disagree on the sector count: %1$s", {List(said)});
    }
    case Code::DATA_SIZE_NOT_128_SHL_N: {
      std::vector<std::string> said;
      // The N in the text lets the reader work out the expected size: a sector R2 with N1 should
      // have 128 << 1 = 256 bytes, so a stored size of 128 reads "R2 has 128 for N1".
      for (const WrongSize& sector : ValuesOf<WrongSizes>(f).sectors) {
        said.push_back(language.Format("%1$s has %2$s for N%3$s",
                                       {"R" + Num(sector.r), Num(sector.dataSize), Num(sector.n)}));
      }
      return language.Format("data size other than 128 << N: %1$s", {List(said)});
    }
    case Code::DUPLICATE_ID: {
      const DuplicateId& duplicate = ValuesOf<DuplicateId>(f);
      // A SectorAddress is built only to borrow IdText, so that the ID looks the same as elsewhere
      // in the report. The finding carries no track for it, hence the 0. The casts are needed
      // because brace initialization refuses to narrow the values to bytes.
      return language.Format(
          "ID %1$s stored %2$s times: only the first is "
          "ever read",
          {d88::SectorAddress{
               0, static_cast<std::uint8_t>(duplicate.c), static_cast<std::uint8_t>(duplicate.h),
               static_cast<std::uint8_t>(duplicate.r), static_cast<std::uint8_t>(duplicate.n)}
               .IdText(),
           Num(duplicate.times)});
    }
    case Code::ID_NOT_THIS_TRACK: {
      // The C and H that the sectors claim come from the finding, while those they should have are
      // worked out from the track number, so the two pairs can be compared in one sentence.
      const ForeignCylinder& foreign = ValuesOf<ForeignCylinder>(f);
      const auto track = static_cast<std::int32_t>(foreign.track);
      return language.Plural("%1$s sector says C%2$s H%3$s, but track %4$s is C%5$s H%6$s",
                             "%1$s sectors say C%2$s H%3$s, but track %4$s is C%5$s H%6$s",
                             static_cast<std::uint64_t>(foreign.sectors),
                             {Num(foreign.sectors), Num(foreign.c), Num(foreign.h), Num(track),
                              Num(d88::CylinderOfTrack(track)), Num(d88::HeadOfTrack(track))});
    }
    case Code::WALK_TOO_LONG:
      return language.Format(
          "the walk through the track goes on past %1$s "
          "sectors; only those are looked at",
          {Num(ValuesOf<SectorTally>(f).sectors)});
    case Code::WALK_REVISITS: {
      // This is the track where the sectors were listed first, not the one the finding is about.
      // The reader is sent there because the sectors are not repeated here.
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
          static_cast<std::uint64_t>(ValuesOf<HeadersInside>(f).headers),
          {Num(ValuesOf<HeadersInside>(f).headers), Num(f.fileOffset)});
    case Code::DELETED_DATA:
      return language.Format("deleted-data mark: %1$s",
                             {SectorBytesText(ValuesOf<SectorBytes>(f))});
    case Code::FDC_STATUS:
      return language.Format("FDC status not 0: %1$s", {SectorBytesText(ValuesOf<SectorBytes>(f))});
    default:
      return "";
  }
}

// Says why a run could not read its bytes. Words puts the place in front when the finding carries
// a piece, so these texts must also read well after a colon.
std::string CauseWords(const Finding& f, const Language& language) {
  switch (f.code) {
    case Code::IMAGE_MISSING:
      return language.Format("image %1$s is not in the file", {Num(ValuesOf<ImageIndex>(f).image)});
    case Code::TRACK_TABLE_ENDS:
      // Tracks are counted from 0, so the last one in the table is one below the count.
      return language.Format("the track table ends at track %1$s", {Num(d88::TRACK_COUNT - 1)});
    case Code::TRACK_ABSENT:
      return language.Format("the track is absent");
    case Code::TRACK_OFFSET_UNUSABLE:
      return language.Format("the track's offset cannot be used");
    case Code::TRACK_BEYOND_FILE:
      return language.Format(
          "the track starts at offset %1$s, beyond the end of the file "
          "(%2$s bytes)",
          {Num(ValuesOf<TrackStart>(f).start), Num(ValuesOf<TrackStart>(f).fileSize)});
    case Code::FILE_ENDS_IN_TRACK:
      return language.Format("the file ends inside the track, before the sector");
    case Code::RUN_NO_SECTORS:
      return language.Format("the track's first header says it has no sectors");
    case Code::NO_SUCH_SECTOR:
      return language.Format("no such sector in the track");
    case Code::SECTOR_SHORT:
      return language.Format("the sector holds only %1$s bytes",
                             {Num(ValuesOf<DataSize>(f).dataSize)});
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
  // The image, track, C and H are taken from the first piece alone, so a group must not cross into
  // another track; only R may differ between its two ends.
  const ruraza::ByteSource& first = group.first;
  const ruraza::ByteSource& last = group.last;
  // Offsets count from 0 and lastByte is inclusive. A last piece at offset 0 with length 256 ends
  // at byte 255, which for N1 is the end of the sector, so wholeEnd is true; with length 100 it
  // ends at byte 99 and the text has to say so.
  const std::int32_t lastByte = last.offset + group.lastLength - 1;
  const bool wholeStart = first.offset == 0;
  const bool wholeEnd = lastByte == d88::SectorLength(last.address.n) - 1;
  const std::string image = Num(first.image);
  const std::string track = Num(first.address.track);
  const std::string c = Num(first.address.c);
  const std::string h = Num(first.address.h);
  const std::string r = Num(first.address.r);
  // For a single sector, first and last must describe the same piece, because the start is taken
  // from one and the end from the other. A partial sector is given as one inclusive byte range.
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
  // From here on at least one end is partial, and only that end gets a byte position. The order of
  // the tests matters: the case of two whole ends has already returned, so wholeEnd now implies a
  // partial start.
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

// Gives the text for any finding, without its place in the report. An empty result means that the
// helper for the finding's scope has no sentence for its code.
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
  // Only causes get this far, since the other scopes return inside the switch. A cause tied to a
  // piece of a run also names the track and the sector ID where the run stops; one without a
  // piece, such as a missing image, stands alone.
  const std::string why = CauseWords(finding, language);
  if (!finding.piece) {
    return why;
  }
  return language.Format("its run stops at track %1$s %2$s: %3$s",
                         {Num(finding.piece->track), finding.piece->IdText(), why});
}

std::string TrackLabel(std::int32_t track, const Language& language) {
  return language.Format("track %1$s (C%2$s H%3$s)", {Num(track), Num(d88::CylinderOfTrack(track)),
                                                      Num(d88::HeadOfTrack(track))});
}

// A range of one track is worded as a single track, so callers can pass any run of tracks without
// checking. Both ends are inclusive.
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
  // The range is inclusive: a group at 512 with length 256 covers 512..767. The length must be at
  // least 1, or the end would come out before the start.
  const std::string range = Num(group.start) + ".." + Num(group.start + group.length - 1);
  switch (group.kind) {
    case OutputGroup::Kind::PREFIX:
      return language.Format("bytes %1$s: zero, written before the slice (by design)", {range});
    case OutputGroup::Kind::ZERO:
      return language.Format("bytes %1$s: zero: no run has read these bytes", {range});
    case OutputGroup::Kind::OWN:
      return language.Format("bytes %1$s: %2$s", {range, SectorGroupText(group, language)});
    // Bytes left in the buffer come from an earlier job's run, so the sentence after the switch
    // names that job's file as well as the sectors. Here first.job is used directly as an index
    // into EXTRACTION_JOBS and must be a valid one.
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
  // Image findings do not say which image they mean, so the prefix is added here. It is fixed to
  // image 0, so this function suits only reasons about the first image; findings of other scopes
  // pass through unchanged.
  return ScopeOf(reason.code) == Scope::IMAGE ? language.Format("image 0: %1$s", {text}) : text;
}

std::string ImageLineLabel(const Language& language) { return language.Format("Image:"); }

// The label depends on two choices, one track or several and problem or note, and each of the four
// has a complete text of its own instead of being put together from parts.
std::string TrackLineLabel(std::int32_t first, std::int32_t last, bool note,
                           const Language& language) {
  if (first == last) {
    return note ? language.Format("Track %1$s, note:", {Num(first)})
                : language.Format("Track %1$s:", {Num(first)});
  }
  return note ? language.Format("Tracks %1$s to %2$s, note:", {Num(first), Num(last)})
              : language.Format("Tracks %1$s to %2$s:", {Num(first), Num(last)});
}

// Pass the name as stored in the image, in Shift-JIS: it is converted here. This form starts with
// a capital to stand as a heading; ImageLabel is the same text for use within a line.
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
    // The separator goes through the language too, so it can differ between languages, while the
    // "R" stays as it is. Sectors 1 and 2 give "R1, R2" when the separator is a comma and a space.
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

// A negative track means that none of the image's tracks are listed. Track 0 is an ordinary value
// here and gives "from track 0 on".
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

// A media type without a name is shown as its two-digit hex value, so the reader still sees what
// the header holds. It takes no language, as neither form is a translated sentence.
std::string MediaText(std::int32_t mediaType) {
  const std::string name = MediaTypeName(mediaType);
  if (!name.empty()) {
    return name;
  }
  return Hex(static_cast<std::uint32_t>(mediaType), 2);
}

// Any value other than 0 counts as protected. Only the usual one gives a plain "yes"; another,
// such as 0x01, gives "yes (0x01)" so that the odd byte stays visible.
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
