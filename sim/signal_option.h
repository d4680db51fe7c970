// The analog input signals of a LUMDAQ_SIM entry: sig<N>=<signal> sets input channel N of a
// board whose model takes signals (SignalInputs):
//   dc:1.25            a constant 1.25 V
//   sine:1Hz:4V        a sine of 1 Hz and 4 V peak (":0.5V" more: around 0.5 V)
//   ramp:10Hz:2V       a ramp from -2 V to +2 V ten times a second (the same offset option)
// and ":noise=0.01V" after any of them adds a reproducible noise of that peak.
#pragma once

#include <string>

#include "signal_source.h"

namespace lumsim {
namespace detail {

// False, with *why, for a text that is not one of the forms above.
bool parse_signal(const std::string& text, Signal* out, std::string* why);

}  // namespace detail
}  // namespace lumsim
