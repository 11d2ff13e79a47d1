// Which disk of a set an image's name says it is: "GAME A", "Disk 2",
// "SIDE B", "ディスク１". Used to tell when the images of a file are in the
// wrong order, and the command that puts them the other way round: the
// inspector reports it, and ruraza-put refuses to write into such a file.

#ifndef RURAZA_TEXT_DISK_ORDER_H_
#define RURAZA_TEXT_DISK_ORDER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace text {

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

// "game.d88" -> "game-swapped.d88": beside the file, never the file itself.
std::string SwappedName(const std::string& fileName);

// Where the two disks lie: image 0 is [0, split), image 1 [split, end); the
// file is `size` bytes.
struct SwapSpan {
  std::int64_t split = 0;
  std::int64_t end = 0;
  std::int64_t size = 0;
};

// The shell a command is given for.
enum class CommandShell {
  POSIX,       // sh
  POWERSHELL,  // Windows
};

// The command that writes the file's images 1, 0 and what follows them, in
// that order, to SwappedName(fileName) beside it.
std::string SwapCommand(const std::string& fileName, const SwapSpan& span, CommandShell shell);

}  // namespace text

#endif  // RURAZA_TEXT_DISK_ORDER_H_
