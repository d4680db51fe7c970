// Thermocouple voltages as the physics gives them: the ITS-90 reference functions in double
// precision, entered here on their own (the plug-in keeps its own single-precision tables), so a
// simulated thermocouple exposes a mistyped coefficient in the plug-in.
#pragma once

namespace lumsim {

// Types in the order of the plug-in's TCType: J K S T B R E N.
enum class Thermocouple : int { J = 0, K, S, T, B, R, E, N };

// EMF in millivolts of a thermocouple whose hot end is at `celsius` and cold end at 0 C.
double thermocouple_mv(Thermocouple type, double celsius);

}  // namespace lumsim
