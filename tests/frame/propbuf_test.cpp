// The property buffer protocol with each plug-in's variations.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "frame.h"

using namespace lum;  // the frame's helpers, tested on their own

namespace {

// The first flag accepts a null buffer with length 0 as a question for the size: the call succeeds
// and stores it in the length.
const LumPropPolicy kSizeQuery = {1, 0, 0, nullptr};  // drv_taviro, drv_quorvel
const LumPropPolicy kStrict = {0, 0, 0, nullptr};     // null buffer 59
// The second flag changes the answer to a short buffer: the call still fails, but the length
// becomes the needed size.
const LumPropPolicy kStoresSize = {0, 1, 0, nullptr}; // drv_mirsk, drv_fennix, drv_nevrel
const LumPropPolicy kPageLimit = {0, 0, 1, "buffer length should less than one page size."};  // drv_kalvor

struct OutCase {
  const char* name;
  const LumPropPolicy* pol;
  // False passes a null pointer instead of the buffer.
  bool buffer;
  INT32U length;
  INT32S result;
  INT32U length_after;
  bool copied;
};

class PropOut : public ::testing::TestWithParam<OutCase> {};

TEST_P(PropOut, HandsOutTheValueOrAnswers) {
  const OutCase& c = GetParam();
  const INT32U value = 0x11223344;
  unsigned char buf[16];
  // The fill pattern shows whether anything was written: an untouched buffer reads back as
  // 0xCCCCCCCC.
  std::memset(buf, 0xCC, sizeof buf);
  INT32U length = c.length;
  EXPECT_EQ(lum_prop_out(c.pol, c.buffer ? buf : nullptr, &length, 4, &value), c.result);
  EXPECT_EQ(length, c.length_after);
  INT32U got = 0;
  std::memcpy(&got, buf, 4);
  EXPECT_EQ(got, c.copied ? value : 0xCCCCCCCCu);
  EXPECT_EQ(buf[4], 0xCC);  // never more than the size
}

// Asked at run time because the page size depends on the system.
const INT32U kPage = INT32U(sysconf(_SC_PAGESIZE));

// The length is both input and output: 16 offered for a 4-byte value comes back as 4. The page
// limit is inclusive: with pages of 4096 bytes, 4096 passes, while 4097 is refused and stays 4097.
// The lengths may exceed the real 16-byte buffer because at most 4 bytes are copied.
INSTANTIATE_TEST_SUITE_P(
    Cases, PropOut,
    ::testing::Values(OutCase{"SizeQuery", &kSizeQuery, false, 0, 0, 4, false},
                      OutCase{"NoBufferStrict", &kStrict, false, 0, ERR_NULL_POINTER, 0, false},
                      OutCase{"ShortKeepsLength", &kSizeQuery, true, 3, ERR_INVALID_PARAM, 3, false},
                      OutCase{"ShortStoresSize", &kStoresSize, true, 3, ERR_INVALID_PARAM, 4, false},
                      OutCase{"Exact", &kSizeQuery, true, 4, 0, 4, true},
                      OutCase{"Larger", &kStrict, true, 16, 0, 4, true},
                      OutCase{"OnePage", &kPageLimit, true, kPage, 0, 4, true},
                      OutCase{"AbovePage", &kPageLimit, true, kPage + 1, ERR_INVALID_PARAM, kPage + 1, false}),
    [](const ::testing::TestParamInfo<OutCase>& p) { return p.param.name; });

// The policy's text carries no newline; the printed line does. A small buffer is enough, as the
// call is refused.
TEST(PropOut, PageLimitPrintsItsLine) {
  INT32U value = 1, length = kPage + 1;
  unsigned char buf[8];
  testing::internal::CaptureStdout();
  EXPECT_EQ(lum_prop_out(&kPageLimit, buf, &length, 4, &value), ERR_INVALID_PARAM);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "buffer length should less than one page size.\n");
}

// The source bytes all differ, so a copy from the wrong offset would show up in the comparison.
TEST(PropIn, CopiesExactlyThePropertysSize) {
  unsigned char from[64];
  for (size_t i = 0; i < sizeof from; ++i) from[i] = (unsigned char)i;
  unsigned char item[8];
  std::memset(item, 0xCC, sizeof item);
  EXPECT_EQ(lum_prop_in(from, sizeof from, 4, item), 0);  // more offered than the property holds
  EXPECT_EQ(std::memcmp(item, from, 4), 0);
  EXPECT_EQ(item[4], 0xCC);
}

// A length of 3 for a 4-byte property and a null source have different error codes, and neither
// may change the destination.
TEST(PropIn, RefusesAShortOrMissingBuffer) {
  unsigned char from[4] = {1, 2, 3, 4};
  unsigned char item[4] = {9, 9, 9, 9};
  EXPECT_EQ(lum_prop_in(from, 3, 4, item), ERR_INVALID_PARAM);
  EXPECT_EQ(lum_prop_in(nullptr, 4, 4, item), ERR_NULL_POINTER);
  EXPECT_EQ(item[0], 9);
}

}  // namespace
