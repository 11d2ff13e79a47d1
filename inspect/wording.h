// The words of the inspector's findings: one place that turns a finding,
// an output's group of bytes and the labels around them into text in a
// language. The text report, the JSON report and the page all say what this
// file words.

#ifndef RURAZA_INSPECT_WORDING_H_
#define RURAZA_INSPECT_WORDING_H_

#include <cstdint>
#include <string>

#include "inspect/language.h"
#include "inspect/output_report.h"
#include "inspect/problem.h"

namespace inspect {

// The finding in words.
std::string Words(const Finding& finding, const Language& language);

// "track 3 (C1 H1)": a track and the cylinder and head of its place in the
// track table (index 2 C + H).
std::string TrackLabel(std::int32_t track, const Language& language);

// "track 3 (C1 H1)", or "tracks 3..9 (C1 H1..C4 H1)".
std::string TracksLabel(std::int32_t first, std::int32_t last, const Language& language);

// "bytes 0..2047: image 1 track 7 C3 H1 R6..R9": where a group's bytes come
// from.
std::string GroupWords(const OutputGroup& group, const Language& language);

// "image 0: its header can no longer be read": a reason why the file does
// not look like a D88 disk image, said of image 0 where it is image 0's.
std::string ReasonWords(const Finding& reason, const Language& language);

// The page's lines: "Image: TEXT" for an image's finding, and "Track 3: TEXT",
// "Tracks 3 to 9, note: TEXT" for those of consecutive tracks.
std::string ImageLine(const std::string& text, const Language& language);
std::string TrackLine(std::int32_t first, std::int32_t last, bool note, const std::string& text,
                      const Language& language);

// 'Image 0 "NAME"' (a title) and 'image 0 "NAME"' (in a sentence); `name`
// is the image's name as Shift-JIS bytes.
std::string ImageTitle(std::int32_t index, const std::string& name, const Language& language);
std::string ImageLabel(std::int32_t index, const std::string& name, const Language& language);

// A media-type byte's name ("2D"), or the byte in hex where it has none.
std::string MediaText(std::int32_t mediaType);

// "no", "yes", or "yes (0x05)" for a write-protect byte.
std::string WriteProtectText(std::int32_t value, const Language& language);

}  // namespace inspect

#endif  // RURAZA_INSPECT_WORDING_H_
