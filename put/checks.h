// What a plan (put/plan.h) must pass besides its own rules before anything
// is written, judged on the disk file itself:
// - the edit changes sector data only: no byte of the file's structure that
//   the verdict (d88/verdict.h) or the five runs read, and ruraza's runs on
//   the file as it would be after the edit give the planned files from a
//   file judged as before (edits_structure, which nothing overrides);
// - the supplied files belong to this disk: its disks are in their order
//   (images_out_of_order), it has the image a supplied file comes from
//   (image_missing), and it holds the sectors of the edited and following
//   bytes whole (file_cut_short); --force lifts these three;
// - a supplied file that differs from what this disk holds in more than
//   half of its bytes is warned of (mostly_different), and written.

#ifndef RURAZA_PUT_CHECKS_H_
#define RURAZA_PUT_CHECKS_H_

#include <array>
#include <optional>
#include <string>

#include "d88/d88_reader.h"
#include "extract/byte_sources.h"
#include "put/plan.h"
#include "text/disk_order.h"

namespace put {

struct CheckContext {
  std::string diskName;  // as given: the command that swaps the disks names it
  // The shell that command is for; none where there is no shell (the page).
  std::optional<text::CommandShell> shell;
  bool force = false;  // lifts images_out_of_order, image_missing and file_cut_short
};

// The shell of the system this program was built for.
text::CommandShell NativeShell();

// Adds the refusals and warnings above to `plan`, MakePlan's or PlanApply's
// for the disk file open in `reader` (whose image selection it changes),
// `extraction` its TraceFiles, `supplied` the files the plan was made from
// (none for a patch), and settles the plan's refusals (SettleRefusals).
void CheckPlan(d88::D88Reader& reader, const std::array<ruraza::TracedJob, JOB_COUNT>& extraction,
               const SuppliedFiles& supplied, const CheckContext& context, Plan& plan);

// Whether the file open in `after` is judged as the one open in `before`
// (the same verdict, images and image headers), the five runs on it find
// the same sectors, and they give plan.after: what a file carrying the
// plan's changes must be. Changes both readers' image selections.
bool KeepsStructure(d88::D88Reader& before, d88::D88Reader& after, const Plan& plan);

}  // namespace put

#endif  // RURAZA_PUT_CHECKS_H_
