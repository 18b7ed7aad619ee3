#ifndef MSGSCAN_NODE_RUN_NODE_H_
#define MSGSCAN_NODE_RUN_NODE_H_

#include <optional>
#include <string>
#include <vector>

#include "node/areas.h"
#include "platform/platform.h"
#include "scan/run_options.h"

namespace msgscan {

// How long the runs of areas wait for another run's lock: the seconds of
// MSGSCAN_LOCK_WAIT (a whole number, 0 for not at all), else 30 s. A
// setting that is not a number is said and passed over.
int LockWait(Platform& platform);

// One run in each area of `areas` that is scanned, in order, each the run
// of its own folder (its lock, its echolog) under a title line
// naming it, on one screen cleared once at the start. An area's failure is
// that area's: its report line shows there and its reason goes to standard
// error naming the area, and the run goes on with the next. After more than
// one area comes the summary. The key wait comes once, at the end, when an
// area failed. Returns the first failure's status, 0 when none failed; a
// stop ends the run at once with its status.
// Under --stats, the text says first which areas `left_out` names.
int RunNode(Platform& platform, const std::vector<Area>& areas,
            const RunOptions& options,
            const std::vector<std::string>& left_out = {});

// What --list-areas prints of `areas` (as JSON lines, with `json`): each
// scanned, skipped, or missing (a folder that does not exist or cannot be
// read), and why. Returns the first missing folder's error code, 0 when
// none is missing.
int ListNodeAreas(Platform& platform, const std::vector<Area>& areas,
                  bool json);

// What --areas takes from the node's config.
struct NodeAreaList {
  std::vector<Area> areas;
  std::string sysop;  // the config's Sysop line
  // The node as its config names it ("Some BBS, 2:5020/1042"); empty when
  // it names nothing.
  std::string node = {};
  // The config has lines the tosser would not take either: they were said,
  // and the run's status is 2.
  bool mistaken = false;
  // For the statistics: the private areas (netmail, bad, dupe, local) that
  // no pattern named, left out.
  std::vector<std::string> left_out = {};
  // The config's first Address and its Outbound, as written.
  std::string address = {};
  std::string outbound = {};
  std::vector<std::string> inbounds = {};
};

// The areas that --areas names: those of the node's config (`config`, else
// $FIDOCONFIG, else the usual places) whose names match one of `globs`.
// The config's warnings go to standard error. A config that cannot be read
// is raised.
// With `echo_only` (the statistics), the private areas that no pattern
// names are left out (see SelectAreas).
NodeAreaList NodeAreas(Platform& platform,
                       const std::optional<std::string>& config,
                       const std::vector<std::string>& globs,
                       bool echo_only = false);

}  // namespace msgscan

#endif  // MSGSCAN_NODE_RUN_NODE_H_
