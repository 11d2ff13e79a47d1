/*
 * Gives each finding code its published name and scope from one constant table, compares findings,
 * and translates the reasons of a file's verdict into codes. The table is indexed by the code's
 * numeric value, so its rows must follow the enum; a compile-time check stops the build when they
 * don't. Nothing here changes state, so the functions can be called in any order.
 */
#include "inspect/problem.h"

#include <array>
#include <cstddef>

namespace inspect {

namespace {

struct CodeRow {
  Code code;
  // Not a unique key: NO_SECTORS and RUN_NO_SECTORS are both published as "no_sectors", and only
  // the scope, TRACK or CAUSE, tells them apart.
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
    // A row left out at the end is value-initialized to code 0, so it fails here too: index 41
    // would hold NO_IMAGE instead of RUN_READS_TOO_LITTLE.
    if (static_cast<std::size_t>(CODE_NAMES[i].code) != i) {
      return false;
    }
  }
  // Ties the table's size to the last code, 41 + 1 == 42. RUN_READS_TOO_LITTLE therefore has to
  // stay last in the enum, or this line has to name the new last code.
  return static_cast<std::size_t>(Code::RUN_READS_TOO_LITTLE) + 1 == CODE_NAMES.size();
}
static_assert(RowsInOrder(), "CODE_NAMES has one row for each code, in the enum's order");

// Indexes without a bounds check, so `code` must be one of the enumerators. The row is static,
// which keeps the name that CodeName returns valid for the whole run.
const CodeRow& RowOf(Code code) { return CODE_NAMES[static_cast<std::size_t>(code)]; }

}  // namespace

const char* CodeName(Code code) { return RowOf(code).name; }

// Compares every field of Finding, including those published beside the code, so a field added to
// the struct needs a term here as well. Two `values` are equal only when they hold the same
// alternative with equal contents; two empty ones match.
bool SameFinding(const Finding& a, const Finding& b) {
  const auto sameRef = [](const std::optional<TrackRef>& x, const std::optional<TrackRef>& y) {
    // TrackRef has no equality operator of its own, hence the comparison by member. Checking
    // has_value() first makes it sound to dereference `y` once `x` is known to be set; two empty
    // references are equal.
    return x.has_value() == y.has_value() && (!x || (x->image == y->image && x->track == y->track));
  };
  return a.code == b.code && a.values == b.values && a.piece == b.piece && a.command == b.command &&
         sameRef(a.listedIn, b.listedIn) && a.fileOffset == b.fileOffset &&
         sameRef(a.firstUnlisted, b.firstUnlisted) && a.image == b.image &&
         a.missingBytes == b.missingBytes && a.splitAt == b.splitAt;
}

Scope ScopeOf(Code code) { return RowOf(code).scope; }

// Maps by name, so the two enums may number their members differently. There is no default label,
// which lets a compiler warn when a new reason has no case.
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
      // Leaves the switch for the return below it, which also gives every path a value: a reason
      // outside the listed cases comes out as DISK_SIZE_IMPLAUSIBLE.
      break;
  }
  return Code::DISK_SIZE_IMPLAUSIBLE;
}

}  // namespace inspect
