// DRV_GetErrorMessage: the text a plug-in's calibration utility shows for a result code.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "lumhost.h"

namespace {

// Every code of the result-code table, listed independently of the library's own table.
constexpr INT32S kTableCodes[] = {
    ERR_EVENT_COUNT_FAILED, ERR_GENERAL_FAILURE, ERR_NONE, ERR_MEMORY_ALLOC, ERR_INVALID_HANDLE, ERR_NO_CONVERSION,
    ERR_INVALID_SCALE, ERR_INVALID_CHANNEL, ERR_INVALID_GAIN, ERR_DATA_NOT_READY, ERR_INVALID_PARAM,
    ERR_OUTPUT_OUT_OF_RANGE, ERR_INVALID_SAMPLE_RATE, ERR_BOARD_NOT_SUPPORTED, ERR_FUNCTION_NOT_SUPPORTED,
    ERR_VALUE_OUT_OF_RANGE, ERR_INVALID_BUFFER, ERR_INVALID_TRANSFER_RANGE, ERR_INVALID_INTR_COUNT,
    ERR_ENABLE_EVENT_FAILED, ERR_INVALID_EVENT_TYPE, ERR_ACQUISITION_BUSY, ERR_COUNTER_BUSY,
    ERR_INVALID_CLOCK_SOURCE, ERR_INVALID_TRIGGER_MODE, ERR_INVALID_TRIGGER_SOURCE, ERR_INVALID_CYCLIC_MODE,
    ERR_NULL_POINTER, ERR_PROPERTY_NOT_SUPPORTED, ERR_CHECK_EVENT_FAILED, ERR_INVALID_PORT, ERR_DA_NOT_READY,
    ERR_BURN_OUT, ERR_BAD_ADDRESS, ERR_TIMEOUT, ERR_CALIBRATION_FAILED, ERR_INTERRUPTED, ERR_DRIVER_IO,
    ERR_USB_TRANSFER, ERR_USB_BAD_REPLY, ERR_CALIBRATION_ABORTED,
};

// Fills the caller's 100-character buffer and reports whether a terminator falls inside it.
struct Message {
  INT32S result;
  // Twice the promised size, so that a text somewhat too long still lands inside the array and is
  // noticed as unterminated instead of overwriting other memory.
  char buffer[2 * LUM_ERROR_TEXT_SIZE];
  // Searches the first LUM_ERROR_TEXT_SIZE characters only; a terminator in the spare half does
  // not count.
  bool terminated() const { return std::memchr(buffer, '\0', LUM_ERROR_TEXT_SIZE) != nullptr; }
};

Message message_for(INT32S code) {
  Message m;
  // Filled with a non-zero character, so that a terminator found later must have been written by
  // the call.
  std::memset(m.buffer, 'x', sizeof m.buffer);
  m.result = DRV_GetErrorMessage(code, m.buffer);
  return m;
}

class KnownCode : public ::testing::TestWithParam<INT32S> {};

TEST_P(KnownCode, HasATerminatedTextThatFitsTheBuffer) {
  Message m = message_for(GetParam());
  EXPECT_EQ(m.result, ERR_NONE);
  // An assertion and not an expectation, because strlen and strstr below would run past the array
  // if the text had no end.
  ASSERT_TRUE(m.terminated());
  EXPECT_GT(std::strlen(m.buffer), 0u);
  // An unlisted code gets a text containing "unknown", so this catches a real code that has no
  // entry in the library's table.
  EXPECT_EQ(std::strstr(m.buffer, "unknown"), nullptr) << m.buffer;
  EXPECT_NE(lum_error_name(GetParam()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(ResultCodes, KnownCode, ::testing::ValuesIn(kTableCodes));

class UnknownCode : public ::testing::TestWithParam<INT32S> {};

TEST_P(UnknownCode, SaysUnknownAndStaysTerminated) {
  Message m = message_for(GetParam());
  // The call reports the bad code and still fills the buffer, so a caller who ignores the result
  // has a text to show.
  EXPECT_EQ(m.result, ERR_INVALID_PARAM);
  ASSERT_TRUE(m.terminated());
  EXPECT_NE(std::strstr(m.buffer, "unknown"), nullptr) << m.buffer;
  EXPECT_EQ(lum_error_name(GetParam()), nullptr);
}

// Neighbours of real codes and the extremes (the longest number still has to fit).
INSTANTIATE_TEST_SUITE_P(OtherCodes, UnknownCode,
                         ::testing::Values(-2, 2, 6, 11, 99, 102, 502, 60019, 60021, INT32_MIN, INT32_MAX));

TEST(ErrorText, TextsAreDistinctSoThatAnOperatorCanTellThemApart) {
  // Starting j at i + 1 compares every pair once and no code with itself. The temporary messages
  // live until the end of the whole expression, so their buffers are still valid when a failure is
  // printed.
  for (size_t i = 0; i < std::size(kTableCodes); ++i)
    for (size_t j = i + 1; j < std::size(kTableCodes); ++j)
      EXPECT_STRNE(message_for(kTableCodes[i]).buffer, message_for(kTableCodes[j]).buffer)
          << kTableCodes[i] << " and " << kTableCodes[j];
}

TEST(ErrorText, LibraryTableHoldsExactlyTheResultCodes) {
  size_t count = 0;
  const INT32S* codes = lum_error_codes(&count);
  // The counts must agree before the loop indexes both tables. The comparison goes position by
  // position, so a new code has to be added at the same place in both.
  ASSERT_EQ(count, std::size(kTableCodes));
  for (size_t i = 0; i < count; ++i) EXPECT_EQ(codes[i], kTableCodes[i]);
}

// ERR_TIMEOUT is a known code, so the result can only be about the missing buffer.
TEST(ErrorText, NullBufferIsRefused) { EXPECT_EQ(DRV_GetErrorMessage(ERR_TIMEOUT, nullptr), ERR_NULL_POINTER); }

}  // namespace
