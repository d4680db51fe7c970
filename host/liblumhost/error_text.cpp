// Texts of the result codes that every plug-in returns.
//
// Plug-ins call DRV_GetErrorMessage back into the host (the calibration utility shows the text
// in an error box), so the texts are written for an operator: short, one line, below 100
// characters including the terminator.
#include <cstdio>
#include <cstring>

#include "lumhost.h"

namespace {

// Maps each result code to a symbolic name and an operator text through one constant table. find()
// searches it by code and is the shared step behind DRV_GetErrorMessage and lum_error_name, while
// lum_error_codes copies the code column into an array of its own. Nothing needs a setup call, and
// the names and codes handed out stay valid while the library is loaded. A new code needs only a
// new row, placed by its value, because the count and the code list are derived from the table.
struct ErrorText {
  // The search key. If two rows shared a code, find() would stop at the first, while
  // lum_error_codes would still list both.
  INT32S code;
  const char* name;
  // A text that is too long still compiles; copy_text would cut it without telling the caller.
  const char* text;
};

// Ascending by code; lum_error_codes() hands the codes out in this order.
constexpr ErrorText kErrorTexts[] = {
    {ERR_EVENT_COUNT_FAILED, "ERR_EVENT_COUNT_FAILED", "the module reported an error reading the event count"},
    {ERR_GENERAL_FAILURE, "ERR_GENERAL_FAILURE", "general failure (out of memory, or the device could not be opened)"},
    {ERR_NONE, "ERR_NONE", "success"},
    {ERR_MEMORY_ALLOC, "ERR_MEMORY_ALLOC", "a working buffer could not be allocated"},
    {ERR_INVALID_HANDLE, "ERR_INVALID_HANDLE", "invalid device handle"},
    {ERR_NO_CONVERSION, "ERR_NO_CONVERSION", "the conversion produced no sample"},
    {ERR_INVALID_SCALE, "ERR_INVALID_SCALE", "cannot scale: the maximum count equals the offset"},
    {ERR_INVALID_CHANNEL, "ERR_INVALID_CHANNEL", "invalid channel, counter, port or channel count"},
    {ERR_INVALID_GAIN, "ERR_INVALID_GAIN", "invalid gain code for this board"},
    {ERR_DATA_NOT_READY, "ERR_DATA_NOT_READY", "the externally triggered conversion has no data yet"},
    {ERR_INVALID_PARAM, "ERR_INVALID_PARAM", "invalid parameter: missing record, buffer too small or value not allowed"},
    {ERR_OUTPUT_OUT_OF_RANGE, "ERR_OUTPUT_OUT_OF_RANGE", "output voltage outside the channel's configured range"},
    {ERR_INVALID_SAMPLE_RATE, "ERR_INVALID_SAMPLE_RATE", "sample rate is zero or too high for this board, gain or channel count"},
    {ERR_BOARD_NOT_SUPPORTED, "ERR_BOARD_NOT_SUPPORTED", "this board type is not supported by the plug-in"},
    {ERR_FUNCTION_NOT_SUPPORTED, "ERR_FUNCTION_NOT_SUPPORTED", "function not supported by this plug-in or board"},
    {ERR_VALUE_OUT_OF_RANGE, "ERR_VALUE_OUT_OF_RANGE", "value or rate outside the configured range"},
    {ERR_INVALID_BUFFER, "ERR_INVALID_BUFFER", "the acquisition buffer is missing or unusable"},
    {ERR_INVALID_TRANSFER_RANGE, "ERR_INVALID_TRANSFER_RANGE", "invalid data count or transfer window"},
    {ERR_INVALID_INTR_COUNT, "ERR_INVALID_INTR_COUNT", "interrupt count must be 1 or the half-FIFO size"},
    {ERR_ENABLE_EVENT_FAILED, "ERR_ENABLE_EVENT_FAILED", "the driver refused to enable the event"},
    {ERR_INVALID_EVENT_TYPE, "ERR_INVALID_EVENT_TYPE", "event type or flag not supported"},
    {ERR_ACQUISITION_BUSY, "ERR_ACQUISITION_BUSY", "an acquisition is already running on this device"},
    {ERR_COUNTER_BUSY, "ERR_COUNTER_BUSY", "the counter or the converter is in use by another mode"},
    {ERR_INVALID_CLOCK_SOURCE, "ERR_INVALID_CLOCK_SOURCE", "invalid clock source (0 internal, 1 external)"},
    {ERR_INVALID_TRIGGER_MODE, "ERR_INVALID_TRIGGER_MODE", "invalid trigger mode (0 software, 1 external)"},
    {ERR_INVALID_TRIGGER_SOURCE, "ERR_INVALID_TRIGGER_SOURCE", "invalid trigger source (0 internal, 1 external)"},
    {ERR_INVALID_CYCLIC_MODE, "ERR_INVALID_CYCLIC_MODE", "invalid cyclic mode (0 or 1)"},
    {ERR_NULL_POINTER, "ERR_NULL_POINTER", "a required data pointer is null"},
    {ERR_PROPERTY_NOT_SUPPORTED, "ERR_PROPERTY_NOT_SUPPORTED", "property not supported by this board"},
    {ERR_CHECK_EVENT_FAILED, "ERR_CHECK_EVENT_FAILED", "the driver refused the event check"},
    {ERR_INVALID_PORT, "ERR_INVALID_PORT", "register offset or digital port out of range"},
    {ERR_DA_NOT_READY, "ERR_DA_NOT_READY", "the output converter is busy"},
    {ERR_BURN_OUT, "ERR_BURN_OUT", "thermocouple input open (burn-out detected)"},
    {ERR_BAD_ADDRESS, "ERR_BAD_ADDRESS", "unusable buffer address"},
    {ERR_TIMEOUT, "ERR_TIMEOUT", "timed out waiting for the hardware"},
    {ERR_CALIBRATION_FAILED, "ERR_CALIBRATION_FAILED", "calibration failed: a step could not reach its target"},
    {ERR_INTERRUPTED, "ERR_INTERRUPTED", "the wait was interrupted by a signal"},
    {ERR_DRIVER_IO, "ERR_DRIVER_IO", "driver I/O error: the device could not be opened or a request failed"},
    {ERR_USB_TRANSFER, "ERR_USB_TRANSFER", "USB control transfer failed"},
    {ERR_USB_BAD_REPLY, "ERR_USB_BAD_REPLY", "the USB reply does not match the request"},
    {ERR_CALIBRATION_ABORTED, "ERR_CALIBRATION_ABORTED", "calibration stopped by the user"},
};

// Sizes the array in lum_error_codes, bounds its copy loop and is the count it reports, so the
// three cannot disagree when a row is added.
constexpr size_t kErrorCount = sizeof kErrorTexts / sizeof kErrorTexts[0];

// Returns a pointer into the constant table, or null for an unlisted code, which both callers must
// test for.
const ErrorText* find(INT32S code) {
  for (const ErrorText& e : kErrorTexts)
    if (e.code == code) return &e;
  return nullptr;
}

// Copies with truncation; the buffer is always terminated.
void copy_text(char* buffer, const char* text) {
  // The text goes in as an argument rather than as the format, so a percent sign in it would be
  // printed as it stands. At most 99 characters plus the terminator are written.
  std::snprintf(buffer, LUM_ERROR_TEXT_SIZE, "%s", text);
}

}  // namespace

extern "C" INT32S DRV_GetErrorMessage(INT32S code, char* buffer) {
  // Tested before the lookup, so a null buffer gives this result even when the code is unknown
  // too.
  if (!buffer) return ERR_NULL_POINTER;
  if (const ErrorText* e = find(code)) {
    copy_text(buffer, e->text);
    return ERR_NONE;
  }
  // An unlisted code still fills the buffer, so a caller that ignores the result has something to
  // show. The cast makes the argument match %ld whatever integer type INT32S is.
  std::snprintf(buffer, LUM_ERROR_TEXT_SIZE, "unknown result code %ld", static_cast<long>(code));
  return ERR_INVALID_PARAM;
}

extern "C" const char* lum_error_name(INT32S code) {
  const ErrorText* e = find(code);
  // The name is a string literal: the caller must not free or change it.
  return e ? e->name : nullptr;
}

extern "C" const INT32S* lum_error_codes(size_t* count) {
  // A function-local static: the lambda runs on the first call only, C++ makes that safe between
  // threads, and later calls return the same array. The copy is needed because in kErrorTexts the
  // codes are interleaved with pointers and cannot be handed out as a plain array.
  static const auto codes = [] {
    struct Codes {
      // Wrapped in a struct because a function cannot return a bare array by value.
      INT32S v[kErrorCount];
    } c{};
    for (size_t i = 0; i < kErrorCount; ++i) c.v[i] = kErrorTexts[i].code;
    return c;
  }();
  // The count may be left out, but the array has no end marker, so a caller that walks it needs
  // this value.
  if (count) *count = kErrorCount;
  return codes.v;
}
