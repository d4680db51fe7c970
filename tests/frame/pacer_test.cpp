// Pacer divisor searches and the counter loading sequences of the plug-ins' profiles.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "frame.h"
#include "lumsim.h"
#include "plain_node.h"

using namespace lum;  // the frame's helpers, tested on their own

namespace {

struct RateCase {
  LumPacerSearch search;
  // Megahertz, as the expected pairs show: clock 10 and rate 1000 give a ratio of 10000000 / 1000
  // = 10000, which is 2 * 5000.
  INT16U clock;
  INT32U rate;
  // Expected divisors, whose product approximates clock / rate; 0 and 0 stand for a rate that
  // yields no pair.
  INT16U d1, d2;
};

class PacerRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(PacerRate, GivesTheDivisorPair) {
  const RateCase& c = GetParam();
  // Start from a value that no case expects, so a pair of zeros proves that the function wrote
  // both outputs instead of leaving them alone.
  INT16U d1 = 0xEEEE, d2 = 0xEEEE;
  lum_pacer_rate(c.search, c.clock, c.rate, &d1, &d2);
  EXPECT_EQ(d1, c.d1);
  EXPECT_EQ(d2, c.d2);
}

// Covers ordinary ratios and both ends of the range. Rate 2500000 gives ratio 4, split as 2 * 2,
// while 10000000 gives ratio 1 and the answer 0, 0. Clock 65535 at rate 1 needs a ratio of
// 65535000000, more than 65535 * 65535, so both divisors stop at 65535.
INSTANTIATE_TEST_SUITE_P(
    Standard, PacerRate,
    ::testing::Values(RateCase{LUM_PACER_STANDARD, 10, 100000, 2, 50}, RateCase{LUM_PACER_STANDARD, 10, 1000, 2, 5000},
                      RateCase{LUM_PACER_STANDARD, 10, 100, 3, 33333}, RateCase{LUM_PACER_STANDARD, 10, 3, 52, 64102},
                      RateCase{LUM_PACER_STANDARD, 10, 1, 154, 64935}, RateCase{LUM_PACER_STANDARD, 10, 0, 0, 0},
                      RateCase{LUM_PACER_STANDARD, 10, 2500000, 2, 2},
                      RateCase{LUM_PACER_STANDARD, 10, 108, 2, 46296},   // no exact split: least error
                      RateCase{LUM_PACER_STANDARD, 10, 101, 3, 33003},   // just above the search
                      RateCase{LUM_PACER_STANDARD, 10, 102, 17, 5767},   // search, exact split at 17
                      RateCase{LUM_PACER_STANDARD, 10, 256, 3, 13021},
                      RateCase{LUM_PACER_STANDARD, 10, 10000000, 0, 0},  // empty search
                      RateCase{LUM_PACER_STANDARD, 10, 0xFFFFFFFFu, 0, 0},
                      RateCase{LUM_PACER_STANDARD, 0, 1000, 0, 0},
                      RateCase{LUM_PACER_STANDARD, 65535, 1, 65535, 65535}));  // both capped

// Shows where the other searches part from the standard one. At rate 256 the ratio is 39062.5, so
// 2 * 19531 = 39062 and 3 * 13021 = 39063 miss by the same 0.5: this search keeps the first, the
// standard one answers 3 and 13021. The truncating search answers rate 0 with 2 and 0, not with
// two zeros.
INSTANTIATE_TEST_SUITE_P(
    OtherSearches, PacerRate,
    ::testing::Values(RateCase{LUM_PACER_NO_EXACT_NO_CAPS, 10, 256, 2, 19531},  // equal errors: the first wins
                      RateCase{LUM_PACER_NO_EXACT_NO_CAPS, 10, 100000, 2, 50},
                      RateCase{LUM_PACER_NO_EXACT_NO_CAPS, 10, 5000000, 0, 0},  // ratio below 2.25
                      RateCase{LUM_PACER_NO_EXACT_NO_CAPS, 5, 5000000, 0, 0},
                      RateCase{LUM_PACER_NO_EXACT_NO_CAPS, 10, 0, 0, 0},
                      RateCase{LUM_PACER_NO_EXACT_NO_CAPS, 65535, 1, 16961, 65534},  // uncapped, low 16 bits
                      RateCase{LUM_PACER_TRUNCATING, 1, 5, 4, 50000}, RateCase{LUM_PACER_TRUNCATING, 1, 10, 2, 50000},
                      RateCase{LUM_PACER_TRUNCATING, 1, 0, 2, 0}));

// ---------------------------------------------------------------- counter loading
struct RegOp {
  bool write;
  uint32_t offset;
  uint8_t width;
  uint32_t value;
  bool operator==(const RegOp& o) const {
    return write == o.write && offset == o.offset && width == o.width && value == o.value;
  }
};
// Lets a failed vector comparison print readable accesses, such as W2@30=0x74. The width is cast
// because a uint8_t would print as a character, and std::dec is restored so that the next offset
// is decimal again.
std::ostream& operator<<(std::ostream& os, const RegOp& r) {
  return os << (r.write ? "W" : "R") << int(r.width) << "@" << r.offset << "=0x" << std::hex << r.value << std::dec;
}

// Everything but the pacer part stays zero, including the port policy that the test uses for its
// own write.
LumProfile profile_with(const LumPacerProfile& pacer) {
  LumProfile p{};
  p.pacer = pacer;
  return p;
}

// The mask 0x40 selects what survives in register 6: with 0x8FFF there, the load writes back
// 0x0040. Register 30 takes the mode bytes 0x74 and 0xB4, and registers 26 and 28 take the two
// divisors.
const LumPacerProfile kTaviroPacer = {LUM_PACER_STANDARD, 6, 0x40, -1, 16, 30, 26, 28, 0x74, 0xB4, 0, LUM_PARK_ARG_255};
// Differs from the Taviro profile only in the mask, which also keeps bit 15: 0x8FFF becomes
// 0x8040.
const LumPacerProfile kLorvekPacer = {LUM_PACER_STANDARD, 6, 0x8040, -1, 16, 30, 26, 28, 0x74, 0xB4, 0, LUM_PARK_ARG_255};
// With -1 as the control register there is no read and no masked write; the sequence starts at the
// mode byte.
const LumPacerProfile kGorvathPacer = {LUM_PACER_NO_EXACT_NO_CAPS, -1, 0, -1, 16, 54, 50, 52, 0x76, 0xB6, 0,
                                       LUM_PARK_ARG_255};
// Byte-wide accesses. Register 10 is cleared first, then both mode bytes go out before either
// counter is loaded.
const LumPacerProfile kEskranPacer = {LUM_PACER_STANDARD, -1, 0, 10, 8, 15, 14, 13, 0xB4, 0x74, 1, LUM_PARK_LOWBYTE_0};
const LumPacerProfile kDravelPacer = {LUM_PACER_STANDARD, 6, 0x8040, -1, 8, 0x1E, 0x1A, 0x1C, 0x74, 0xB4, 0,
                                      LUM_PARK_ARG_MINUS1};

struct LoadCase {
  const char* name;
  const LumPacerProfile* pacer;
  // Decides, together with the profile's park rule, whether the given divisors or the parking
  // values 2 and 0 are loaded.
  INT32S arg;
  std::vector<RegOp> expected;
};

using PacerLoad = PlainNode<::testing::TestWithParam<LoadCase>>;

TEST_P(PacerLoad, WritesTheProfilesSequence) {
  const LoadCase& c = GetParam();
  LumProfile prof = profile_with(*c.pacer);
  // Bits outside the mask must be set beforehand, or the expected write could not show that they
  // are dropped. The log is cleared afterwards so that this write does not count as part of the
  // sequence.
  lum_port_write(&prof.port, fd, 6, 2, 0x8FFF);  // control register with every bit of interest set
  lumsim::clear_logs();
  lum_pacer_setup(&prof, fd, c.arg, 0x1234, 0xABCD);
  std::vector<RegOp> seen;
  for (const auto& r : lumsim::reg_log()) seen.push_back({r.write, r.offset, r.width, r.value});
  EXPECT_EQ(seen, c.expected);
}

// Each divisor goes out low byte first: 0x1234 as 0x34, 0x12 and 0xABCD as 0xCD, 0xAB. A parked
// load sends 2, 0 and then 0, 0 instead. Taviro parks on 255 and Eskran on 0x100, whose low byte
// is 0, but Dravel's rule is minus one, so 255 still loads the given divisors there.
INSTANTIATE_TEST_SUITE_P(
    Profiles, PacerLoad,
    ::testing::Values(
        LoadCase{"Taviro", &kTaviroPacer, 0,
                 {{false, 6, 2, 0x8FFF}, {true, 6, 2, 0x0040}, {true, 30, 2, 0x74}, {true, 26, 2, 0x34},
                  {true, 26, 2, 0x12}, {true, 30, 2, 0xB4}, {true, 28, 2, 0xCD}, {true, 28, 2, 0xAB}}},
        LoadCase{"TaviroParked", &kTaviroPacer, 255,
                 {{false, 6, 2, 0x8FFF}, {true, 6, 2, 0x0040}, {true, 30, 2, 0x74}, {true, 26, 2, 2},
                  {true, 26, 2, 0}, {true, 30, 2, 0xB4}, {true, 28, 2, 0}, {true, 28, 2, 0}}},
        LoadCase{"Lorvek", &kLorvekPacer, 0,
                 {{false, 6, 2, 0x8FFF}, {true, 6, 2, 0x8040}, {true, 30, 2, 0x74}, {true, 26, 2, 0x34},
                  {true, 26, 2, 0x12}, {true, 30, 2, 0xB4}, {true, 28, 2, 0xCD}, {true, 28, 2, 0xAB}}},
        LoadCase{"Gorvath", &kGorvathPacer, 1,
                 {{true, 54, 2, 0x76}, {true, 50, 2, 0x34}, {true, 50, 2, 0x12}, {true, 54, 2, 0xB6},
                  {true, 52, 2, 0xCD}, {true, 52, 2, 0xAB}}},
        LoadCase{"EskranParked", &kEskranPacer, 0x100,
                 {{true, 10, 1, 0}, {true, 15, 1, 0xB4}, {true, 15, 1, 0x74}, {true, 14, 1, 2}, {true, 14, 1, 0},
                  {true, 13, 1, 0}, {true, 13, 1, 0}}},
        LoadCase{"Dravel", &kDravelPacer, 255,
                 {{false, 6, 2, 0x8FFF}, {true, 6, 2, 0x8040}, {true, 0x1E, 1, 0x74}, {true, 0x1A, 1, 0x34},
                  {true, 0x1A, 1, 0x12}, {true, 0x1E, 1, 0xB4}, {true, 0x1C, 1, 0xCD}, {true, 0x1C, 1, 0xAB}}}),
    [](const ::testing::TestParamInfo<LoadCase>& p) { return p.param.name; });

}  // namespace
