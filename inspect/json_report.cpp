// The JSON report: one document, written one image at a time.

#include <algorithm>
#include <charconv>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "inspect/disk_report.h"
#include "inspect/output_report.h"
#include "inspect/report.h"
#include "inspect/shift_jis.h"

namespace inspect {

namespace {

// Objects keep their keys in the documented order.
using Json = nlohmann::ordered_json;

// Text that is not valid UTF-8 (a file name, say) is written with U+FFFD in
// place of the bytes that are not, so the document is always valid.
std::string Dump(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Appends the decimal digits of `value`.
void AppendNumber(std::string& text, std::int64_t value) {
  char digits[24];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
  text.append(digits, end.ptr);
}

// A list of texts: escaped by the library, as every text of the document.
void AppendTexts(std::string& text, const std::vector<std::string>& texts) {
  if (texts.empty()) {
    text += "[]";
  } else {
    text += Dump(Json(texts));
  }
}

// A track, with its sectors. Tracks and sectors are most of a large report:
// their fixed keys and numbers are written as they are, without building
// one object per sector, and their texts go through the library.
void AppendTrack(std::string& text, const TrackReport& track, const ReportOptions& options) {
  text += "{\"track\":";
  AppendNumber(text, track.track);
  text += ",\"offset\":";
  AppendNumber(text, track.entry);
  text += ",\"problems\":";
  AppendTexts(text, track.problems);
  text += ",\"notes\":";
  AppendTexts(text, track.notes);
  if (options.sectors) {
    text += ",\"sectors\":[";
    for (std::size_t i = 0; i < track.sectors.size(); ++i) {
      const d88::SectorHeader& sector = track.sectors[i];
      // Built in a local buffer and appended once: the bulk of a report.
      // Keys of at most 16 characters and numbers of at most 11: room for
      // eight of them and the brace.
      char record[8 * (16 + 11) + 1];
      char* at = record;
      const auto put = [&](std::string_view key, std::int32_t value) {
        std::memcpy(at, key.data(), std::min<std::size_t>(key.size(), 16));
        at += std::min<std::size_t>(key.size(), 16);
        at = std::to_chars(at, at + 11, value).ptr;
      };
      put(i == 0 ? "{\"c\":" : ",{\"c\":", sector.id.c);
      put(",\"h\":", sector.id.h);
      put(",\"r\":", sector.id.r);
      put(",\"n\":", sector.id.n);
      put(",\"data_size\":", sector.dataSize);
      put(",\"density\":", sector.density);
      put(",\"deleted\":", sector.deleted);
      put(",\"status\":", sector.status);
      *at++ = '}';
      text.append(record, at);
    }
    text += ']';
  }
  text += '}';
}

// One image: its header fields as one object, whose "tracks" are written
// one track at a time.
void WriteImage(d88::D88Reader& reader, std::int32_t index, std::int64_t fileSize,
                const ReportOptions& options, std::ostream& out) {
  const ImageReport image = InspectImage(reader, index, fileSize);
  Json header{{"index", image.index},
              {"offset", image.offset},
              {"disk_size", image.diskSize},
              {"media_type", image.mediaType},
              {"write_protect", image.writeProtect},
              {"name", ShiftJisToUtf8(image.name)},
              {"problems", image.problems}};
  std::string text = Dump(header);
  text.pop_back();  // the closing brace: "tracks" follows
  text.reserve(std::size_t{64} * 1024);
  text += ",\"tracks\":[";
  bool first = true;
  InspectTracks(reader, image, fileSize, [&](const TrackReport& track) {
    if (!first) {
      text += ',';
    }
    first = false;
    AppendTrack(text, track, options);
    out << text;
    text.clear();
  });
  out << text << "]}";
}

bool IsZero(const ByteSource& from) { return from.kind != ByteSource::Kind::SECTOR; }

Json OutputJson(const OutputReport& output) {
  Json pieces = Json::array();
  const std::vector<OutputPiece>& all = output.pieces;
  for (std::size_t at = 0; at < all.size();) {
    // The zero prefix and the buffer's zeros are one kind here: "zero".
    std::size_t end = at + 1;
    while (IsZero(all[at].from) && end < all.size() && IsZero(all[end].from)) {
      ++end;
    }
    const std::int32_t length = all[end - 1].start + all[end - 1].length - all[at].start;
    const ByteSource& from = all[at].from;
    if (IsZero(from)) {
      pieces.push_back(Json{{"start", all[at].start}, {"length", length}, {"from", "zero"}});
    } else {
      pieces.push_back(Json{{"start", all[at].start},
                            {"length", length},
                            {"read_by", ruraza::EXTRACTION_JOBS[from.job].fileName},
                            {"from",
                             {{"image", from.image},
                              {"track", from.address.track},
                              {"c", from.address.c},
                              {"h", from.address.h},
                              {"r", from.address.r},
                              {"n", from.address.n},
                              {"offset", from.offset}}}});
    }
    at = end;
  }
  return Json{{"file", output.job->fileName},
              {"size", output.size},
              {"complete", output.complete},
              {"read", output.read},
              {"cause", output.complete ? Json() : Json(output.cause)},
              {"pieces", std::move(pieces)}};
}

}  // namespace

bool WriteJsonReport(d88::D88Reader& reader, const std::string& fileName,
                     const ReportOptions& options, std::ostream& out) {
  const std::int64_t fileSize = reader.GetFileSize();
  const OutputReports outputs = InspectOutputs(reader);

  out << "{\"file\":" << Dump(Json(fileName));
  out << ",\"file_size\":" << fileSize << ",\"images\":[";
  for (std::int32_t index = 0; index < reader.GetImageCount(); ++index) {
    out << (index == 0 ? "\n" : ",\n");
    WriteImage(reader, index, fileSize, options, out);
  }
  out << "],\"outputs\":[";
  for (std::size_t index = 0; index < outputs.size(); ++index) {
    out << (index == 0 ? "\n" : ",\n");
    out << Dump(OutputJson(outputs[index]));
  }
  out << "]}\n";
  return std::all_of(outputs.begin(), outputs.end(),
                     [](const OutputReport& output) { return output.complete; });
}

}  // namespace inspect
