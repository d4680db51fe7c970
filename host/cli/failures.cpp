/*
 * Builds the exception for a failed plug-in call and the one-line text that main() prints for it.
 */
#include "failures.h"

#include "lumhost.h"

namespace lumdaq {

// The base class is initialised first, so op is still whole when its text is built and is moved
// from only afterwards.
PluginFailure::PluginFailure(std::string op, INT32S result)
    : std::runtime_error(op + " failed"), operation(std::move(op)), code(result) {}

std::string describe(const PluginFailure& failure) {
  char text[LUM_ERROR_TEXT_SIZE];
  DRV_GetErrorMessage(failure.code, text);
  std::string out = "lumdaq: " + failure.operation + ": " + text + " (code " + std::to_string(failure.code) + ")";
  if (!failure.limit.empty()) out += "; " + failure.limit;
  return out;
}

}  // namespace lumdaq
