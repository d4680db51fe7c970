// Simulated boards that keep their state in a file shared by every process that names it
// (LUMDAQ_SIM_STATE=FILE, or share_state()), as boards on a desk keep theirs between programs.
//
// The file is a journal of what changed a board: register writes, digital-output latches,
// kernel-held properties and USB OUT transfers, each tagged with its node and its writer. Before
// a process serves a request on a node it replays what other processes appended for that node
// since it last looked (at the first request: everything), so the board models of all processes
// follow the same history. This works for every board model without code of its own. A journal
// past kCompactBytes is compacted to the last change per register, port, property or USB
// request (in the order of those last changes), which keeps the state and bounds the file.
// Appends and replays take an flock on the file.
//
// What is not shared: acquisitions and events (the buffer and the waiting caller belong to one
// process) and state a model changes on its own as time passes (counter values).
#pragma once

#include <cstdint>
#include <string>

namespace lumsim {
namespace detail {

struct Device;

constexpr uint64_t kCompactBytes = 256 * 1024;

// Opens (or creates, mode 0600) the journal; false with *error on failure. An empty path
// stops sharing.
bool shared_state_open(const std::string& path, std::string* error);
bool shared_state_on();
// Before a request on `dev` (its lock held): replays what other processes appended.
void shared_state_sync(Device& dev);
// After a request on `dev` that succeeded: journals what it changed on the board.
void shared_state_note(Device& dev, unsigned long code, uintptr_t arg);

}  // namespace detail
}  // namespace lumsim
