/*
 * Turns the results of a run into sentences: refusals, warnings, write failures, and the lines
 * about files, sectors, checksums and patches. Each text goes through the caller's Language, as a
 * Format or a Plural with numbered arguments, and comes back as a string; nothing is printed here.
 * A refusal takes the longest path: RefusalText asks Wording for what is wrong and WhatToDo for
 * the advice, and joins the two. No state is kept between calls, so the functions can be called in
 * any order. The caller must pick the function that fits the outcome, since most do not check that
 * what they say has happened.
 */
#include "put/wording.h"

#include <algorithm>

#include "text/hex.h"
#include "text/shift_jis.h"

namespace put {

namespace {

using ruraza::EXTRACTION_JOBS;
using text::EscapeControls;
using text::Hex;
using text::Language;
using text::Num;

// The index is not checked, so `file` must be a valid place in EXTRACTION_JOBS. A refusal about
// the disk file itself carries a negative file, so StructureText and WhatToDo test the sign before
// they call this.
const char* FileName(std::int32_t file) { return EXTRACTION_JOBS[file].fileName; }

// Name `i` of `names`, or "" when there are fewer.
std::string Name(const std::vector<std::string>& names, std::size_t i) {
  // The out-of-order message reads four fixed places of the list. A shorter list leaves a blank in
  // the sentence instead of a read past the end.
  return i < names.size() ? names[i] : std::string();
}

// "0..11" or "5".
std::string RangeText(const ByteRange& range) {
  // The end is inclusive, hence the -1: start 5 and length 3 give "5..7". A range is expected to
  // hold at least one byte.
  if (range.length == 1) {
    return Num(range.start);
  }
  return Num(range.start) + ".." + Num(range.start + range.length - 1);
}

// The number of bytes in `range`, for the form of a message.
std::uint64_t Count(const ByteRange& range) {
  // The clamp comes before the cast because a negative length would otherwise wrap to a huge
  // unsigned number. The result selects between the singular and plural text; the positions
  // printed come from RangeText.
  return static_cast<std::uint64_t>(std::max<std::int32_t>(range.length, 0));
}

// Joins the ranges in the order given: {0, length 1} and {4, length 3} give "0, 4..6". The
// separator goes through the language like other text, and an empty list gives an empty string.
std::string RangesText(const std::vector<ByteRange>& ranges, const Language& language) {
  std::string text;
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    if (i > 0) {
      text += language.Format(", ");
    }
    text += RangeText(ranges[i]);
  }
  return text;
}

// The structure field a byte lies in: "image 0's disk size".
std::string FieldText(const StructureByte& field, const Language& language) {
  // The result is a phrase that StructureText puts inside a longer sentence, so it has no capital
  // and no full stop. NONE and VERDICT name no field and end in the empty string; StructureText
  // handles VERDICT before it would ask for a phrase. A new kind needs a case here, or its
  // sentence will have a gap.
  switch (field.kind) {
    case StructureByte::Kind::WRITE_PROTECT:
      return language.Format("image %1$s's write-protect byte", {Num(field.image)});
    case StructureByte::Kind::MEDIA_TYPE:
      return language.Format("image %1$s's media-type byte", {Num(field.image)});
    case StructureByte::Kind::DISK_SIZE:
      return language.Format("image %1$s's disk size", {Num(field.image)});
    case StructureByte::Kind::TRACK_ENTRY:
      return language.Format("image %1$s's track-table entry for track %2$s",
                             {Num(field.image), Num(field.track)});
    case StructureByte::Kind::SECTOR_HEADER:
      return language.Format("the header of image %1$s track %2$s %3$s",
                             {Num(field.image), Num(field.track), field.id.IdText()});
    case StructureByte::Kind::NONE:
    case StructureByte::Kind::VERDICT:
      break;
  }
  return "";
}

// Whether a field is one byte long.
bool OneByteField(const StructureByte& field) {
  // The phrases for these two kinds already end in "byte", so a position inside the field would
  // add nothing. StructureText uses this to choose the shorter sentence for an edited file.
  return field.kind == StructureByte::Kind::WRITE_PROTECT ||
         field.kind == StructureByte::Kind::MEDIA_TYPE;
}

// edits_structure in words, ending with what to do.
std::string StructureText(const Refusal& refusal, const Language& language) {
  // Two questions choose the sentence: whether the byte belongs to a nameable field or only
  // changes how the disk file is judged, and whether the change came from a patch (negative file)
  // or from an edited file. Patch sentences speak of offsets in the disk file; the others speak of
  // byte positions in the extracted file, which is where the user made the edit.
  const StructureByte& field = refusal.structure;
  const ByteRange& bytes = refusal.place.bytes;
  // This must come before the calls of FieldText, which has no words for this kind.
  if (field.kind == StructureByte::Kind::VERDICT) {
    if (refusal.place.file < 0) {
      return language.Format(
          "the patch changes the disk file's byte at offset %1$s, and the disk file with the "
          "change would not be read as this one is; ruraza-put writes sector data only",
          {Num(field.offset)});
    }
    // Plural takes the singular text, the plural text, the count that decides between them, and
    // one argument list that serves both. Both texts must therefore use the same numbers for the
    // same arguments.
    return language.Plural(
        "%1$s byte %2$s is edited, and the disk file with the edit would not be read as this "
        "one is (ruraza would give other files from it, or it would be judged otherwise); give "
        "this byte back the value ruraza extracts",
        "%1$s bytes %2$s are edited, and the disk file with the edit would not be read as this "
        "one is (ruraza would give other files from it, or it would be judged otherwise); give "
        "these bytes back the values ruraza extracts",
        Count(bytes), {FileName(refusal.place.file), RangeText(bytes)});
  }
  // The same run of bytes, counted from the start of the field instead of the start of the file.
  // With field.byte 2 and a length of 2 it reads "2..3". This holds only while the whole run lies
  // in one field.
  const ByteRange within{field.byte, bytes.length};
  if (refusal.place.file < 0) {
    // The text uses %3$s before %2$s. The numbers tie each placeholder to its argument, so a
    // sentence can order its parts freely while the argument list stays the same.
    return language.Plural(
        "the patch changes the disk file's byte at offset %1$s, which is byte %3$s of %2$s, "
        "not sector data; ruraza-put writes sector data only",
        "the patch changes the disk file's bytes from offset %1$s, which are bytes %3$s of %2$s, "
        "not sector data; ruraza-put writes sector data only",
        Count(bytes), {Num(field.offset), FieldText(field, language), RangeText(within)});
  }
  if (OneByteField(field)) {
    return language.Format(
        "%1$s byte %2$s is %3$s, not sector data; give it back the value ruraza extracts",
        {FileName(refusal.place.file), RangeText(bytes), FieldText(field, language)});
  }
  return language.Plural(
      "%1$s byte %2$s is byte %4$s of %3$s, not sector data; give it back the value ruraza "
      "extracts",
      "%1$s bytes %2$s are bytes %4$s of %3$s, not sector data; give them back the values "
      "ruraza extracts",
      Count(bytes),
      {FileName(refusal.place.file), RangeText(bytes), FieldText(field, language),
       RangeText(within)});
}

}  // namespace

// Refusals, SectorLine and AppliedLine all name a sector through this function, so the same sector
// reads alike in each of them.
std::string SectorText(const SectorFacts& sector, const Language& language) {
  return language.Format("image %1$s track %2$s %3$s",
                         {Num(sector.image), Num(sector.address.track), sector.address.IdText()});
}

namespace {

// A refusal in words, without what to do when the words do not say it.
std::string Wording(const Refusal& refusal, const Language& language) {
  // Which fields of the refusal are read depends on its code, so a refusal must have the fields of
  // its own code filled in. Cases that use FileName need a place with a valid file. A code whose
  // sentence here already tells the user what to do must stay in the group of WhatToDo that
  // returns nothing, or the advice would appear twice.
  switch (refusal.code) {
    case RefusalCode::SIZE_DIFFERS:
      return language.Format(
          "%1$s is %2$s bytes; it must be %3$s bytes",
          {FileName(refusal.place.file), Num(refusal.size), Num(refusal.expectedSize)});
    case RefusalCode::NO_HOME:
      return language.Plural(
          "%1$s byte %2$s is edited, but no sector is behind it: the run never reads it from "
          "the disk file",
          "%1$s bytes %2$s are edited, but no sector is behind them: the run never reads them "
          "from the disk file",
          Count(refusal.place.bytes),
          {FileName(refusal.place.file), RangeText(refusal.place.bytes)});
    case RefusalCode::DISAGREES:
      // One count, that of the first range, selects the form for both files. This works because
      // the two ranges describe the same bytes of the disk file and so have the same length.
      return language.Plural(
          "%1$s byte %2$s and %3$s byte %4$s come from the same byte of the disk file but hold "
          "different values",
          "%1$s bytes %2$s and %3$s bytes %4$s come from the same bytes of the disk file but "
          "hold different values",
          Count(refusal.place.bytes),
          {FileName(refusal.place.file), RangeText(refusal.place.bytes),
           FileName(refusal.other.file), RangeText(refusal.other.bytes)});
    case RefusalCode::FLAGGED_SECTOR:
      // The casts reduce the deleted mark and the status to their low eight bits, so each is shown
      // as one byte.
      return language.Plural(
          "%1$s byte %2$s lands in %3$s, a sector with deleted mark %4$s and FDC status %5$s "
          "(copy protection may depend on it); --allow-flagged writes it all the same",
          "%1$s bytes %2$s land in %3$s, a sector with deleted mark %4$s and FDC status %5$s "
          "(copy protection may depend on it); --allow-flagged writes it all the same",
          Count(refusal.place.bytes),
          {FileName(refusal.place.file), RangeText(refusal.place.bytes),
           SectorText(refusal.sector, language),
           Hex(static_cast<std::uint8_t>(refusal.sector.deleted), 2),
           Hex(static_cast<std::uint8_t>(refusal.sector.status), 2)});
    case RefusalCode::SECTOR_DIFFERS:
      // A range with a length means the bytes that do not match are known, and they are listed.
      // Without one, the sentence speaks of the sector's data as a whole.
      if (refusal.range.length > 0) {
        return language.Plural(
            "%1$s, place %2$s in its track: byte %3$s holds neither the patch's old byte nor "
            "its new byte, so this disk file is not one the patch was made for",
            "%1$s, place %2$s in its track: bytes %3$s hold neither the patch's old bytes nor "
            "its new bytes, so this disk file is not one the patch was made for",
            Count(refusal.range),
            {SectorText(refusal.sector, language), Num(refusal.position),
             RangeText(refusal.range)});
      }
      return language.Format(
          "%1$s, place %2$s in its track, holds neither the patch's old data nor its new data",
          {SectorText(refusal.sector, language), Num(refusal.position)});
    case RefusalCode::SECTOR_MISSING:
      return language.Format("the disk file has no sector %1$s at place %2$s in its track",
                             {SectorText(refusal.sector, language), Num(refusal.position)});
    case RefusalCode::FILES_DIFFER:
      return language.Format(
          "with the patch applied, %1$s would not be the file the patch was made for (its "
          "SHA-1 differs): the disk file differs elsewhere in the sectors ruraza reads",
          {FileName(refusal.place.file)});
    case RefusalCode::PATCH_CONFLICT:
      // Here `size` is the number of bytes that get two values, not the size of a file as in
      // SIZE_DIFFERS. It is both printed and used to select the form, with negative values clamped
      // to 0 for the latter. The range tells where those bytes lie in the first sector's data.
      return language.Plural(
          "%1$s (place %2$s in its track) and %3$s (place %4$s) share bytes of the disk file, "
          "and the patch gives %5$s of them two different values (byte %6$s of the first "
          "sector's data): it cannot be applied to this disk file; ask its maker for a patch "
          "made from a dump like this one",
          "%1$s (place %2$s in its track) and %3$s (place %4$s) share bytes of the disk file, "
          "and the patch gives %5$s of them different values (bytes %6$s of the first "
          "sector's data): it cannot be applied to this disk file; ask its maker for a patch "
          "made from a dump like this one",
          static_cast<std::uint64_t>(std::max<std::int64_t>(refusal.size, 0)),
          {SectorText(refusal.sector, language), Num(refusal.position),
           SectorText(refusal.otherSector, language), Num(refusal.otherPosition), Num(refusal.size),
           RangeText(refusal.range)});
    case RefusalCode::EMPTY_PATCH:
      return language.Format(
          "the patch names no sector, so it holds no change to apply; ask its maker for the "
          "patch again");
    // This sentence takes no arguments, which lets FailureText reuse it with a refusal that has
    // only its code set.
    case RefusalCode::DISK_CHANGED:
      return language.Format(
          "another program wrote, replaced or moved the disk file while ruraza-put ran, so its "
          "change would be lost; run ruraza-put again once nothing else writes the disk file");
    case RefusalCode::DISK_READ_ONLY:
      return language.Format(
          "the disk file's permission bits let nobody write it; make it writable (chmod u+w) "
          "to replace it, or write a new file with -o NEWFILE");
    case RefusalCode::EDITS_STRUCTURE:
      return StructureText(refusal, language);
    case RefusalCode::IMAGES_OUT_OF_ORDER: {
      // The names come as two pairs: the quoted name of image 0 and the disk it stands for, then
      // the same for image 1. The strings live as long as `args` does, that is, to the end of this
      // block; a copy of the list kept beyond it would point to destroyed strings.
      const std::initializer_list<std::string> args = {
          text::EscapeControls(Name(refusal.names, 0)), Name(refusal.names, 1),
          text::EscapeControls(Name(refusal.names, 2)), Name(refusal.names, 3), refusal.command};
      // With no command to show, the text points to the "Swap the disks and download" action and
      // does not offer --force. The fifth argument is then empty and that text has no %5$s for it.
      if (refusal.command.empty()) {
        return language.Format(
            "image 0 \"%1$s\" is named as disk %2$s and image 1 \"%3$s\" as disk %4$s: the "
            "disks are in the wrong order, so the edited files would go into the wrong disks; "
            "swap the disks first (\"Swap the disks and download\"), extract again and edit "
            "the new files",
            args);
      }
      return language.Format(
          "image 0 \"%1$s\" is named as disk %2$s and image 1 \"%3$s\" as disk %4$s: the "
          "disks are in the wrong order, so the edited files would go into the wrong disks; "
          "swap the disks first with %5$s, extract again and edit the new files, or add --force "
          "to write into this file as it is",
          args);
    }
    case RefusalCode::IMAGE_MISSING:
      // The image number is looked up in EXTRACTION_JOBS by the file, not taken from the refusal.
      // Both arguments appear twice in the text, which the numbered placeholders allow.
      return language.Format(
          "%1$s comes from image %2$s, which the disk file does not have, and differs from what "
          "ruraza extracts from it: it belongs to another disk file; leave %1$s out, or put it "
          "into the disk file that has image %2$s",
          {FileName(refusal.place.file), Num(EXTRACTION_JOBS[refusal.place.file].image)});
    case RefusalCode::FILE_CUT_SHORT:
      return language.Plural(
          "%1$s byte %2$s lies in a sector that the disk file cuts short: the file ends before "
          "the sector does; use a complete dump of the disk, or add --force to write what the "
          "file holds",
          "%1$s bytes %2$s lie in sectors that the disk file cuts short: the file ends before "
          "they do; use a complete dump of the disk, or add --force to write what the file "
          "holds",
          Count(refusal.place.bytes),
          {FileName(refusal.place.file), RangeText(refusal.place.bytes)});
    case RefusalCode::NOTHING_SUPPLIED: {
      // An empty folder name stands for the current folder and is shown in words from the
      // language. A given name is shown as it is, apart from the escaping.
      const std::string folder = refusal.folder.empty() ? language.Format("the current folder")
                                                        : text::EscapeControls(refusal.folder);
      // For this code `names` lists the files found whose names differ only in case, unlike the
      // name and disk pairs of the out-of-order refusal. When there are some, renaming them is the
      // useful advice, so this comes before the general text.
      if (!refusal.names.empty()) {
        std::string names;
        for (const std::string& name : refusal.names) {
          // The separator is added only once the string holds something, so the first name gets
          // none in front. Two names give "a, b", and their number then selects the plural text.
          names += (names.empty() ? "" : language.Format(", ")) + text::EscapeControls(name);
        }
        return language.Plural(
            "none of the five files (KUV01.BIN..KUV05.BIN) is in %1$s; %2$s differs from one "
            "only in case: rename it to the name in capitals",
            "none of the five files (KUV01.BIN..KUV05.BIN) is in %1$s; %2$s differ from them "
            "only in case: rename them to the names in capitals",
            refusal.names.size(), {folder, names});
      }
      return language.Format(
          "none of the five files (KUV01.BIN..KUV05.BIN) is in %1$s; put the edited files "
          "there, or name their folder with --from DIR",
          {folder});
    }
    case RefusalCode::NOT_A_FILE:
      return language.Format(
          "%1$s is there but is not a regular file (a dangling link, a folder, a device, a FIFO "
          "or a socket), so it cannot be read as an edited file; put the file itself there, or "
          "remove the name",
          {FileName(refusal.place.file)});
    // The one code that leaves the switch. The sentence after it also covers a value that matches
    // no case, so the function returns some text for those too.
    case RefusalCode::NOT_D88:
      break;
  }
  return language.Format(
      "the disk file does not look like a D88 disk image (ruraza-inspect tells why)");
}

// What the user can do about a refusal whose wording does not say it; ""
// for the others.
std::string WhatToDo(const Refusal& refusal, const Language& language) {
  // The name is looked up before the switch, for all codes, and some refusals concern no extracted
  // file. The sign test keeps those from reading the table at a negative index. The cases that
  // print `file` are ones whose refusals name a file.
  const char* const file = refusal.place.file >= 0 ? FileName(refusal.place.file) : "";
  switch (refusal.code) {
    case RefusalCode::SIZE_DIFFERS:
      return language.Format(
          "%1$s must keep its size: undo what added or removed bytes, or leave %1$s out", {file});
    case RefusalCode::NO_HOME:
      return language.Plural("give it back the value ruraza extracts",
                             "give them back the values ruraza extracts",
                             Count(refusal.place.bytes));
    case RefusalCode::DISAGREES:
      // The advice is about the first of the two files only. If it is left out, its bytes take the
      // change made through the other file, and FileLine then reports them as bytes that follow
      // the change.
      return language.Plural(
          "edit %1$s byte %2$s the same way, or leave %1$s out: its bytes follow",
          "edit %1$s bytes %2$s the same way, or leave %1$s out: its bytes "
          "follow",
          Count(refusal.place.bytes), {file, RangeText(refusal.place.bytes)});
    case RefusalCode::SECTOR_DIFFERS:
    case RefusalCode::SECTOR_MISSING:
      return language.Format("apply the patch to a dump of the disk it was made for");
    case RefusalCode::FILES_DIFFER:
      return language.Format(
          "apply the patch to a dump of the disk it was made for, or extract this dump's files "
          "and edit them");
    case RefusalCode::NOT_D88:
      return language.Format("give ruraza-put the D88 disk file the files were extracted from");
    // For these codes Wording already says what to do, or the matter ends there. They are listed
    // by name so that a new code has to be placed deliberately in one group or the other.
    case RefusalCode::FLAGGED_SECTOR:
    case RefusalCode::DISK_CHANGED:
    case RefusalCode::DISK_READ_ONLY:
    case RefusalCode::EDITS_STRUCTURE:
    case RefusalCode::IMAGES_OUT_OF_ORDER:
    case RefusalCode::IMAGE_MISSING:
    case RefusalCode::FILE_CUT_SHORT:
    case RefusalCode::NOTHING_SUPPLIED:
    case RefusalCode::NOT_A_FILE:
    case RefusalCode::PATCH_CONFLICT:
    case RefusalCode::EMPTY_PATCH:
      break;
  }
  return "";
}

}  // namespace

// An empty advice returns the wording alone, so no stray "; " is left at the end. Otherwise the
// advice follows, as in "...the run never reads it from the disk file; give it back the value
// ruraza extracts". Neither part ends with a full stop, so they join into one sentence.
std::string RefusalText(const Refusal& refusal, const Language& language) {
  const std::string todo = WhatToDo(refusal, language);
  return todo.empty() ? Wording(refusal, language)
                      : language.Format("%1$s; %2$s", {Wording(refusal, language), todo});
}

// The text does not look at warning.code, so a second kind of warning would get these same words
// until a choice is added here.
std::string WarningText(const Warning& warning, const Language& language) {
  return language.Format(
      "%1$s differs from what this disk file holds in %2$s of its %3$s bytes: check that it "
      "comes from this disk; it is written all the same",
      {FileName(warning.file), Num(warning.count), Num(warning.size)});
}

std::string WarningLine(const Warning& warning, const Language& language) {
  return language.Format("Warning: %1$s: %2$s",
                         {WarningName(warning.code), WarningText(warning, language)});
}

std::string MoreText(std::uint64_t count, const Language& language) {
  return language.Format("and %1$s more", {Num(count)});
}

std::string PatchProblemText(const PatchParse& parse, const Language& language) {
  // Call this only for a parse that failed: NONE shares the general "not a ruraza sector patch"
  // text at the end. `version` is read only for a newer patch, and `field` only for the three
  // kinds of damage, where it names the entry at fault.
  switch (parse.problem) {
    case PatchProblem::NONE:
    case PatchProblem::NOT_JSON:
    case PatchProblem::NOT_SECTOR_PATCH:
      break;
    case PatchProblem::NEWER_VERSION:
      return language.Format(
          "a sector patch of version %1$s, which this ruraza-put does not read (it reads "
          "version %2$s)",
          {Num(parse.version), Num(SECTOR_PATCH_VERSION)});
    case PatchProblem::BAD_FIELD:
      return language.Format("a damaged sector patch: %1$s is missing or not valid", {parse.field});
    case PatchProblem::DATA_DIFFERS:
      return language.Format("a damaged sector patch: %1$s does not have its new_sha1",
                             {parse.field});
    case PatchProblem::SECTOR_TWICE:
      return language.Format(
          "a damaged sector patch: %1$s names a sector that an earlier entry names", {parse.field});
  }
  return language.Format("not a ruraza sector patch");
}

std::string FailureText(const WriteFailure& failure, const Language& language) {
  // Only SYSTEM uses failure.reason, which is returned as the system gave it, without going
  // through the language. WriteDisk leaves the reason empty for the other kinds, so each of them
  // needs a sentence here. The path in the failure is not part of the text; a caller that wants it
  // shown must add it.
  switch (failure.kind) {
    case WriteFailure::Kind::SYSTEM:
      break;
    case WriteFailure::Kind::SOURCE_SHORT:
      return language.Format("the file changed while it was read; nothing is replaced");
    case WriteFailure::Kind::READ_BACK_DIFFERS:
      return language.Format(
          "the new file does not read back as it was written; nothing is replaced");
    case WriteFailure::Kind::EXTRACTED_DIFFER:
      // The file number must be set for this kind. WriteDisk fills it in after building the
      // failure, with the first file whose extracted bytes are not as planned.
      return language.Format(
          "extracting again from the new file does not give %1$s as planned; nothing is "
          "replaced",
          {FileName(failure.file)});
    case WriteFailure::Kind::STRUCTURE_DIFFERS:
      return language.Format(
          "the new file would not be read as the disk file is (its verdict, its images or the "
          "sectors ruraza finds differ); nothing is replaced");
    case WriteFailure::Kind::DISK_CHANGED: {
      // The failure and the refusal for a changed disk file share one sentence. Only the code is
      // set, which is enough for Wording; WhatToDo still looks at place.file, so the default there
      // must be negative or a valid index.
      Refusal refusal;
      refusal.code = RefusalCode::DISK_CHANGED;
      return RefusalText(refusal, language);
    }
  }
  return failure.reason;
}

std::string FileLine(const Plan& plan, std::size_t file, const Language& language) {
  // The index is used for both plan.files and EXTRACTION_JOBS, so the two must be in the same
  // order. The tests run from the fact that outweighs the rest to the plainest: not supplied,
  // wrong size, changed, unchanged.
  const FileFacts& facts = plan.files[file];
  const char* name = EXTRACTION_JOBS[file].fileName;
  if (!facts.supplied) {
    // A file that was not supplied can still come out differently, because its bytes may come from
    // the same bytes of the disk file as those of an edited file.
    if (facts.followingBytes > 0) {
      return language.Plural(
          "%1$s: not supplied; %2$s byte follows the change: %3$s",
          "%1$s: not supplied; %2$s bytes follow the change: %3$s",
          static_cast<std::uint64_t>(facts.followingBytes),
          {name, Num(facts.followingBytes), RangesText(facts.following, language)});
    }
    return language.Format("%1$s: not supplied", {name});
  }
  // A wrong size is reported alone, without a list of changes. A negative suppliedSize skips this
  // test and leaves the line to the ones below.
  if (facts.suppliedSize >= 0 && facts.suppliedSize != facts.size) {
    return language.Format("%1$s: supplied, %2$s bytes (must be %3$s)",
                           {name, Num(facts.suppliedSize), Num(facts.size)});
  }
  if (facts.changedBytes > 0) {
    // The total number of bytes selects the form and is printed; the ranges follow. Ranges {0,
    // length 1} and {4, length 3} with a total of 4 give "4 bytes changed: 0, 4..6".
    return language.Plural("%1$s: supplied, %2$s byte changed: %3$s",
                           "%1$s: supplied, %2$s bytes changed: %3$s",
                           static_cast<std::uint64_t>(facts.changedBytes),
                           {name, Num(facts.changedBytes), RangesText(facts.changed, language)});
  }
  return language.Format("%1$s: supplied, unchanged", {name});
}

std::string SectorLine(const TouchedSector& touched, const Language& language) {
  // The sum only selects "byte" or "bytes" and is not printed. It has to cover all the ranges: two
  // ranges of one byte each, shown as "0, 5", make 2 and need the plural. The lengths are cast
  // without a clamp, so they must not be negative.
  std::uint64_t changed = 0;
  for (const ByteRange& range : touched.changed) {
    changed += static_cast<std::uint64_t>(range.length);
  }
  return language.Plural(
      "%1$s (data at offset %2$s): byte %3$s; deleted mark %4$s, FDC status %5$s",
      "%1$s (data at offset %2$s): bytes %3$s; deleted mark %4$s, FDC status %5$s", changed,
      {SectorText(touched.sector, language), Num(touched.sector.dataOffset),
       RangesText(touched.changed, language),
       Hex(static_cast<std::uint8_t>(touched.sector.deleted), 2),
       Hex(static_cast<std::uint8_t>(touched.sector.status), 2)});
}

std::string BeforeLine(const PutReport& report, const Language& language) {
  return language.Format("Before: CRC32 %1$s, SHA-1 %2$s",
                         {report.before.crc32, report.before.sha1});
}
std::string AfterLine(const PutReport& report, const Language& language) {
  // The two spaces after the colon make the label as wide as "Before: ", so the checksums of the
  // two lines stand under each other.
  return language.Format("After:  CRC32 %1$s, SHA-1 %2$s",
                         {report.write.after.crc32, report.write.after.sha1});
}
std::string SectorsHeading(const Language& language) { return language.Format("Sectors changed:"); }
std::string AppliedLine(const NamedSector& named, const Language& language) {
  return language.Format("Already applied: %1$s", {SectorText(named.found, language)});
}

std::string ResultLine(const PutReport& report, const Language& language) {
  const Plan& plan = report.plan;
  // The order of the tests matters, since the later ones rely on what the earlier ones ruled out.
  // After a refusal, the three cases with nothing to change go from the narrowest to the widest,
  // and what is left is a run with changes to count.
  if (plan.outcome == Outcome::REFUSED) {
    return language.Format("Refused: nothing is written.");
  }
  // Tested before `apply`, so that a run that made an unchanged copy is not told that nothing is
  // written.
  if (plan.outcome == Outcome::NOTHING_TO_CHANGE && Written(report)) {
    return language.Format(
        "Nothing to change: every supplied file equals what ruraza extracts now. The disk file "
        "is copied as it is.");
  }
  if (plan.outcome == Outcome::NOTHING_TO_CHANGE && report.apply) {
    return language.Format(
        "Already applied: every sector the patch names holds its new data. Nothing is "
        "written.");
  }
  if (plan.outcome == Outcome::NOTHING_TO_CHANGE) {
    bool any = false;
    // Tells "all supplied files are equal" from "no file was supplied". Without it, an empty
    // folder would get the first message, which is true of no files at all but would hide a wrong
    // folder from the user.
    for (const FileFacts& facts : plan.files) {
      any = any || facts.supplied;
    }
    // An empty folder name means the current one, shown here as "." so that the sentence has no
    // gap.
    const std::string from = report.fromDir.empty() ? std::string(".") : report.fromDir;
    return any ? language.Format(
                     "Nothing to change: every supplied file equals what ruraza extracts now. "
                     "Nothing is written.")
               : language.Format(
                     "Nothing to change: none of the five files is in %1$s. Nothing is written.",
                     {EscapeControls(from)});
  }
  // The same count selects the form and is printed: 1 gives "1 byte of the disk file changes." and
  // 2 gives "2 bytes of the disk file change."
  return language.Plural(
      "%1$s byte of the disk file changes.", "%1$s bytes of the disk file change.",
      static_cast<std::uint64_t>(ChangedBytes(report)), {Num(ChangedBytes(report))});
}

std::string DiskLine(const PutReport& report, const Language& language) {
  return language.Format("Disk file: %1$s", {EscapeControls(report.diskPath)});
}

std::string PatchLine(const ApplyFacts& apply, const Language& language) {
  return language.Plural(
      "Patch: %1$s, %2$s sector", "Patch: %1$s, %2$s sectors", apply.sectors.size(),
      {EscapeControls(apply.patchPath), Num(static_cast<std::int64_t>(apply.sectors.size()))});
}

std::string SectorPatchLine(const PutReport& report, const Language& language) {
  // The line is produced whether or not the patch exists, so it must be asked for only once the
  // patch is written. The same holds for BpsPatchLine.
  return language.Format("Sector patch written to %1$s.",
                         {EscapeControls(report.shared.sectorPatch)});
}

std::string BpsPatchLine(const PutReport& report, const Language& language) {
  return language.Format("BPS patch written to %1$s.", {EscapeControls(report.shared.bps)});
}

std::string PatchesOnlyLine(const PutReport& report, const Language& language) {
  // The path fills both places of %1$s, the second time with ".bak" added by the text itself.
  // PlanOnlyLine does the same.
  return language.Format(
      "The disk file is not written. To write it too, add -o NEWFILE (a new disk file) "
      "or --in-place (replaces %1$s and keeps the original as %1$s.bak).",
      {EscapeControls(report.diskPath)});
}

std::string PlanOnlyLine(const PutReport& report, const Language& language) {
  return language.Format(
      "This is the plan; nothing is written. To write it, add -o NEWFILE (a new disk "
      "file) or --in-place (replaces %1$s and keeps the original as %1$s.bak).",
      {EscapeControls(report.diskPath)});
}

std::string WrittenLine(const PutReport& report, const Language& language) {
  // True only after WriteDisk succeeded: it extracts from the finished temporary file and compares
  // with the plan before it gives the file its final name.
  return language.Format("Written to %1$s, verified by extracting again.",
                         {EscapeControls(report.target.path)});
}

std::string BackupLine(const PutReport& report, const Language& language) {
  const std::string backup = EscapeControls(report.target.backupPath);
  // After an in-place write, backupMade is false when a file under the backup's name already held
  // exactly the disk file's bytes, so no second copy was made. It is also false when the write
  // failed or went to a new file, so this line fits only a successful in-place run.
  return report.write.backupMade
             ? language.Format("The original is kept as %1$s.", {backup})
             : language.Format("%1$s holds the original already and is kept as it was.", {backup});
}

}  // namespace put
