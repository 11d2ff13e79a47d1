// The report held back while the file is hashed. Its checksums stand at its
// top, but hashing every byte of a file takes as long as walking its tracks:
// so the report is written while other threads hash (digest::StartChecksums), and
// what it writes is kept here, with a place for each checksum, until they
// are in. Then the places are filled, everything kept goes out, and the rest
// of the report goes straight through. At most HELD_LIMIT bytes are kept: a
// longer report waits for the checksums there, so memory stays flat. Nothing
// is held, and no room taken, when the checksums were ready at the start (a
// small file's).

#ifndef RURAZA_INSPECT_HELD_REPORT_H_
#define RURAZA_INSPECT_HELD_REPORT_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "digest/checksum.h"

namespace inspect {

inline constexpr std::size_t HELD_LIMIT = std::size_t{6} * 1024 * 1024;

class HeldReport {
 public:
  // What a place holds, made from the checksums once they are known.
  using Fill = std::function<std::string(const digest::FileChecksums&)>;

  // Holds what is written for `target` until `pending`'s checksums of a file
  // of `imageCount` images are in. A build without checksums holds nothing.
  HeldReport(std::ostream& target, digest::PendingChecksums& pending, std::size_t imageCount);
  // Sends out what is still kept.
  ~HeldReport();
  HeldReport(const HeldReport&) = delete;
  HeldReport& operator=(const HeldReport&) = delete;

  // What the report writes to, unbuffered.
  std::ostream& Stream() { return stream; }

  // Writes to `out`, a stream that leads to Stream() without a buffer, the
  // place of what `fill` makes of the checksums; once they are in, what it
  // makes of them. A place takes as many bytes on the way as `fill` makes of
  // checksums of their usual lengths, so that a count of the report's bytes
  // on the way (CountingStream) is the count of what goes out.
  void Later(std::ostream& out, Fill fill);

  // Waits for the checksums, fills the places and sends out what is kept;
  // what is written from then on goes straight through. A failure to write
  // sets `target`'s badbit.
  void Release();

 private:
  class Buffer : public std::streambuf {
   public:
    explicit Buffer(HeldReport& owner) : owner(owner) {}

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize size) override;
    int sync() override;

   private:
    HeldReport& owner;
  };

  struct Place {
    std::size_t at;
    std::size_t length;
    Fill fill;
  };

  std::streamsize Put(const char* text, std::streamsize size);

  std::ostream& target;
  digest::PendingChecksums& pending;
  digest::FileChecksums sample;  // checksums of their usual lengths
  bool holding;
  std::string held;
  std::vector<Place> places;
  Buffer buffer;
  std::ostream stream;
};

}  // namespace inspect

#endif  // RURAZA_INSPECT_HELD_REPORT_H_
