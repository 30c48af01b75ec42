#pragma once

// The queue for the line's store as versions 8 to 15 made it: runs alone, each by its id, in
// the order of their queueing time. For a test that winds a store back to one of them.
namespace kovit::testing {

inline constexpr const char* kOutboxOfRuns =
    "CREATE TABLE outbox (run_id VARCHAR(64) PRIMARY KEY, record_json TEXT NOT NULL, "
    "record_path TEXT, queued_utc VARCHAR(40) NOT NULL, "
    "attempts INTEGER NOT NULL DEFAULT 0, last_try_utc VARCHAR(40), last_reason TEXT, "
    "set_aside INTEGER NOT NULL DEFAULT 0, set_aside_reason TEXT)";
inline constexpr const char* kOutboxOfRunsInOrder =
    "CREATE INDEX outbox_in_order ON outbox (set_aside, queued_utc, run_id)";

}  // namespace kovit::testing
