// Which disk of a set an image's name says it is: "GAME A", "Disk 2",
// "SIDE B", "ディスク１". Used to tell when the images of a file are in the
// wrong order.

#ifndef RURAZA_INSPECT_DISK_ORDER_H_
#define RURAZA_INSPECT_DISK_ORDER_H_

#include <optional>
#include <string>
#include <string_view>

namespace inspect {

struct DiskMarker {
  enum class Kind { LETTER, NUMBER };
  Kind kind = Kind::LETTER;
  int value = 0;  // A..H as 1..8, or the number 1..9

  // "B", "2": the letter or number.
  std::string Label() const;
};

// The disk marker that `name` (UTF-8) ends in, if any: a letter A-H or a
// digit 1-9 (either case, full-width forms too), after a space, '_', '-',
// '(' or "DISK", "DISC", "SIDE" or "ディスク" (any case), optionally followed
// by ')' and spaces. "GAME (B)", "GAME_DISK2" and "ディスク１" end in one;
// "SAMPLE 0" and "GAME10" do not.
std::optional<DiskMarker> DiskMarkerOf(std::string_view name);

// True when both names end in a marker of the same kind and the first one's
// comes after the second one's: image 0 "GAME B" before image 1 "GAME A".
bool OutOfOrder(std::string_view first, std::string_view second);

}  // namespace inspect

#endif  // RURAZA_INSPECT_DISK_ORDER_H_
