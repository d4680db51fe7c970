// What a board accepts, learnt from its plug-in: each limit is found by asking the operation
// itself with values on both sides of it (the plug-in refuses a channel beyond the board with
// ERR_INVALID_CHANNEL, a rate above its limit with ERR_INVALID_SAMPLE_RATE, ...), so every
// board reports its own limits without a table in the tool. The probes only use requests
// that leave the board as it was: polled conversions, output scaling without output,
// counter reads, and acquisition starts refused for their missing buffer.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "board_session.h"

namespace lumdaq {

// The counts below are 0 when the board lacks the function and nothing when the plug-in's answers
// do not show the limit.
// Analog-input channels 0..N-1. The probe converts: on boards that take each conversion from a
// programmed scan, program the scan after it.
std::optional<unsigned> ai_channel_count(const BoardSession& board);
// Gain codes the plug-in accepts on channel 0, ascending (codes 0 to 63 are asked).
std::vector<unsigned> ai_gain_codes(const BoardSession& board);
// Analog-output channels.
std::optional<unsigned> ao_channel_count(const BoardSession& board);
// Highest code output channel `chan` takes in the range configured on this session: the code
// that the range's top `max_volts` scales to.
std::optional<unsigned> ao_max_code(const BoardSession& board, unsigned chan, float max_volts);
// User counters.
std::optional<unsigned> counter_count(const BoardSession& board);
// Digital ports 0..N-1 that the plug-in reads (FID 134 for inputs, 136 for the output
// read-back), one port at a time.
unsigned digital_port_count(const BoardSession& board, INT32U read_fid);
// Shortest and longest pulse period in seconds that counter `counter` accepts (nothing when no
// period is). The probes start pulse outputs: the counter is reset afterwards.
std::optional<std::pair<double, double>> pulse_periods(const BoardSession& board, unsigned counter);
// Highest rate in S/s that the plug-in's single-channel interrupt start (or, without one, DMA
// start) accepts; nothing when its answer does not depend on the rate.
std::optional<unsigned> max_acquisition_rate(const BoardSession& board);

// Names of the channels a block of `count` from `start` reads ("ch15", "ch0", ...): past the
// last channel of the board (when its count is known) the block goes on at channel 0.
std::vector<std::string> channel_labels(unsigned start, unsigned count, std::optional<unsigned> board_channels);

// Words for a refusal: "this board has analog input channels 0-15", "" when nothing useful is
// known. `fid` is the refused operation, `result` its code.
std::string explain_refusal(const BoardSession& board, INT32U fid, INT32S result);

}  // namespace lumdaq
