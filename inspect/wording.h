// The words of the inspector's findings: one place that turns a finding,
// an output's group of bytes and the labels around them into text in a
// language. The text report, the JSON report and the page all say what this
// file words.

#ifndef RURAZA_INSPECT_WORDING_H_
#define RURAZA_INSPECT_WORDING_H_

#include <cstdint>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "inspect/output_report.h"
#include "inspect/problem.h"
#include "text/language.h"

namespace inspect {

// The finding in words.
std::string Words(const Finding& finding, const text::Language& language);

// "track 3 (C1 H1)": a track and the cylinder and head of its place in the
// track table (index 2 C + H).
std::string TrackLabel(std::int32_t track, const text::Language& language);

// "track 3 (C1 H1)", or "tracks 3..9 (C1 H1..C4 H1)".
std::string TracksLabel(std::int32_t first, std::int32_t last, const text::Language& language);

// "bytes 0..2047: image 1 track 7 C3 H1 R6..R9": where a group's bytes come
// from.
std::string GroupWords(const OutputGroup& group, const text::Language& language);

// "image 0: its header can no longer be read": a reason why the file does
// not look like a D88 disk image, said of image 0 where it is image 0's.
std::string ReasonWords(const Finding& reason, const text::Language& language);

// The labels of the page's lines, which the words of a finding follow:
// "Image:" before one of an image's own, "Track 3:", "Tracks 3 to 9, note:"
// before those of consecutive tracks.
std::string ImageLineLabel(const text::Language& language);
std::string TrackLineLabel(std::int32_t first, std::int32_t last, bool note,
                           const text::Language& language);

// 'Image 0 "NAME"' (a title) and 'image 0 "NAME"' (in a sentence); `name`
// is the image's name as Shift-JIS bytes.
std::string ImageTitle(std::int32_t index, const std::string& name, const text::Language& language);
std::string ImageLabel(std::int32_t index, const std::string& name, const text::Language& language);

// "KUV01.BIN's run reads R1, R2.": the sectors of a track that a run
// reads whole.
std::string RunReadsText(const std::string& file, const std::vector<std::int32_t>& sectors,
                         const text::Language& language);

// "KUV01.BIN's run stops at C0 H0 R1 N2: 10 of 512 bytes.": where a run
// stops short.
std::string RunStopsText(const std::string& file, const d88::RunPiece& piece,
                         const text::Language& language);

// Why the page's map of an image lacks tracks: the report lists none of
// them (`fromTrack` -1), or none from `fromTrack` on.
std::string UnlistedText(std::int32_t fromTrack, const text::Language& language);

// "FILE does not look like a D88 disk image:", with `fileName` as given.
std::string NotD88Title(const std::string& fileName, const text::Language& language);

// A media-type byte's name ("2D"), or the byte in hex where it has none.
std::string MediaText(std::int32_t mediaType);

// "no", "yes", or "yes (0x05)" for a write-protect byte.
std::string WriteProtectText(std::int32_t value, const text::Language& language);

}  // namespace inspect

#endif  // RURAZA_INSPECT_WORDING_H_
