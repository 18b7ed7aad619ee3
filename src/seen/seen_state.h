#ifndef MSGSCAN_SEEN_SEEN_STATE_H_
#define MSGSCAN_SEEN_SEEN_STATE_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "seen/seen_set.h"
#include "text/run_error.h"

namespace msgscan {

// The state of a folder's --new runs, and the state a run is committing.
inline constexpr char kSeenName[] = "echoseen";
inline constexpr char kSeenTempName[] = "echoseen.new";

// The names of an area's state files: a folder's own, or a base's beside
// its files ("NAME.echoseen", "NAME.echoseen.new"); a reader other than
// the report has its own ("echoseen.json", "echoseen.json.new"), and a lock
// of its own, "echoseen.json.lock".
struct StateNames {
  std::string state = kSeenName;
  std::string temp = kSeenTempName;
  std::string lock = {};

  // The names for the reader `reader` (empty: the report) of the base
  // `base` (empty: the folder).
  static StateNames Of(const std::string& base, const std::string& reader) {
    std::string state = base.empty() ? kSeenName : base + "." + kSeenName;
    if (!reader.empty()) state += "." + reader;
    StateNames names{state, state + ".new", {}};
    if (!reader.empty()) names.lock = state + ".lock";
    return names;
  }
};

// The log as a commit appends to it.
class CommitLog : public Closable {
 public:
  virtual FileId Id() = 0;
  // Where the next byte written lands, and what the log writes before it
  // (the end of a last line an earlier run left torn).
  virtual int64_t AppendsAt() const = 0;
  virtual std::string_view LineEnd() const = 0;
  virtual void Write(std::string_view bytes) = 0;
  // Close writes out what the log holds and waits until it is on the disk.
};

// The folder's state, as the last --new run left it; empty when there is
// none. A commit that a killed run left unfinished is completed first
// when the log `log_name` shows how far it got, and dropped otherwise (its
// messages are new again); a reader that writes no log (`log_name` empty)
// completes one that is whole. A state that is damaged, or of a version this
// program does not know, is an error: never an empty state that would
// report the whole folder again.
SeenSet LoadSeenState(FileSystem& files, const std::string& log_name,
                      const StateNames& names = {});

// Drops an unfinished commit unread, for a run that starts afresh.
void DropUnfinishedCommit(FileSystem& files, const StateNames& names = {});

// Raises error 75 when the state or the temporary state is there but is
// not a regular file (a directory, a link, a device): a run must fail
// before it logs a line it could not commit, and never removes what it did
// not write. Done before anything else of a --new run, --reset included.
void CheckStatePlaces(FileSystem& files, const StateNames& names = {});

// The commit of a --new run. The temporary state takes the run's log lines
// as they come; then
//   1. the state follows them there, with the log it expects (its file
//      and its size once this run's lines are in), and is synced;
//   2. the lines are appended to the log, which is synced;
//   3. the temporary state is renamed over the state, and the folder is
//      synced.
// A kill at any point leaves the old state, or the new one, or a
// temporary state that the next run completes from the log or drops.
class SeenCommit : public Closable {
 public:
  // Starts the temporary state afresh.
  explicit SeenCommit(FileSystem& files, StateNames names = {});

  // The temporary state, to take the run's log lines; once.
  std::unique_ptr<File> TakePending();
  // The commit, with the state after this run (see SeenSet::ForEachNext)
  // and `pending` back with the run's log lines. A sync of the folder that
  // fails once the state is in place does not undo the commit: its failure
  // is returned, for a warning.
  std::optional<RunError> Commit(std::unique_ptr<File> pending, CommitLog& log,
                                 SeenSet& seen, bool whole);
  // The same for a reader that writes no log: the state alone (step 2 has
  // nothing to do). The temporary state must not have been taken.
  std::optional<RunError> CommitAlone(SeenSet& seen, bool whole);
  // A run that ends without its commit: the temporary state goes, unless
  // the commit reached the log, when it stays for the next run to
  // complete. A failure to remove it is passed over.
  void Close() override;

 private:
  enum class Phase { kPending, kSynced, kDone };

  std::optional<RunError> CommitWith(CommitLog* log, SeenSet& seen, bool whole);

  FileSystem& files_;
  const StateNames names_;
  std::unique_ptr<File> pending_;
  Phase phase_ = Phase::kPending;
};

}  // namespace msgscan

#endif  // MSGSCAN_SEEN_SEEN_STATE_H_
