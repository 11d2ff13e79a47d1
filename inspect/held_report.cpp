#include "inspect/held_report.h"

#include <utility>

namespace inspect {

namespace {

using digest::Checksums;
using digest::FileChecksums;
using digest::HaveChecksums;
using digest::PendingChecksums;

// Checksums with every digit 0: as long as real ones.
Checksums Zeros() { return Checksums{std::string(8, '0'), std::string(40, '0')}; }

}  // namespace

HeldReport::HeldReport(std::ostream& target, PendingChecksums& pending, std::size_t imageCount)
    : target(target),
      pending(pending),
      holding(HaveChecksums() && !pending.Ready()),
      buffer(*this),
      stream(&buffer) {
  if (holding) {
    // Taken whole at once: it is not copied as it grows, and the system
    // gives it pages only as they are written.
    held.reserve(HELD_LIMIT);
    sample.file = Zeros();
    sample.spans.assign(imageCount, Zeros());
  } else {
    sample.spans.resize(imageCount);
  }
}

HeldReport::~HeldReport() { Release(); }

void HeldReport::Later(std::ostream& out, Fill fill) {
  std::string place = fill(sample);
  if (holding && held.size() + place.size() > HELD_LIMIT) {
    Release();
  }
  if (!holding) {
    out << fill(pending.Get());
    return;
  }
  out << place;
  places.push_back(Place{held.size() - place.size(), place.size(), std::move(fill)});
}

void HeldReport::Release() {
  if (!holding) {
    return;
  }
  holding = false;
  const FileChecksums& sums = pending.Get();
  // From the last place to the first, so that a fill of another length (a
  // digest that failed is empty) leaves the earlier places where they are.
  for (auto place = places.rbegin(); place != places.rend(); ++place) {
    held.replace(place->at, place->length, place->fill(sums));
  }
  places.clear();
  const auto size = static_cast<std::streamsize>(held.size());
  if (target.rdbuf()->sputn(held.data(), size) != size) {
    target.setstate(std::ios::badbit);
  }
  std::string().swap(held);
}

std::streamsize HeldReport::Put(const char* text, std::streamsize size) {
  if (holding && held.size() + static_cast<std::size_t>(size) > HELD_LIMIT) {
    Release();
  }
  if (!holding) {
    return target.rdbuf()->sputn(text, size);
  }
  held.append(text, static_cast<std::size_t>(size));
  return size;
}

HeldReport::Buffer::int_type HeldReport::Buffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) {
    return traits_type::not_eof(c);
  }
  const char one = traits_type::to_char_type(c);
  return owner.Put(&one, 1) == 1 ? c : traits_type::eof();
}

std::streamsize HeldReport::Buffer::xsputn(const char* text, std::streamsize size) {
  return owner.Put(text, size);
}

int HeldReport::Buffer::sync() { return owner.holding ? 0 : owner.target.rdbuf()->pubsync(); }

}  // namespace inspect
