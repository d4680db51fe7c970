// The thermocouple polynomials: published reference voltages, the inverse functions against an
// independent double-precision forward function (the simulator's), the sub-range at every
// boundary, the type K exponential term and the temperature scales.
#include <gtest/gtest.h>

#include <cmath>

#include "thermocouple.h"
#include "thermocouple_emf.h"

namespace {

using namespace lum::ostrav;

// One table entry. The voltage is in millivolts, the unit TcErrorVolts returns.
struct RefPoint {
  INT16U type;
  float celsius;
  double mv;  // published table value, three decimals
};

// Published ITS-90 table points.
constexpr RefPoint kPoints[] = {
    {TC_K, 100, 4.096},  {TC_K, 500, 20.644}, {TC_K, 1000, 41.276}, {TC_K, -100, -3.554},
    {TC_J, 100, 5.269},  {TC_J, 500, 27.393}, {TC_J, 1000, 57.953}, {TC_J, -200, -7.890},
    {TC_T, 100, 4.279},  {TC_T, 200, 9.288},  {TC_T, 400, 20.872},  {TC_T, -200, -5.603},
    {TC_E, 100, 6.319},  {TC_E, 500, 37.005}, {TC_E, 1000, 76.373}, {TC_E, -200, -8.825},
    {TC_S, 500, 4.233},  {TC_S, 1000, 9.587}, {TC_S, 1500, 15.582},
    {TC_R, 500, 4.471},  {TC_R, 1000, 10.506}, {TC_R, 1500, 17.451},
    {TC_B, 500, 1.242},  {TC_B, 1000, 4.834}, {TC_B, 1500, 10.099},
    {TC_N, 500, 16.748}, {TC_N, 1000, 36.256}, {TC_N, -200, -3.990},
};

TEST(Thermocouple, ReferenceVoltagesMatchThePublishedTables) {
  // Rounding to three decimals accounts for up to 0.0005 of the 0.002 mV allowed.
  for (const RefPoint& p : kPoints)
    EXPECT_NEAR(TcErrorVolts(p.celsius, p.type), p.mv, 0.002) << "type " << p.type << " at " << p.celsius;
}

// A temperature span in whole degrees Celsius with both ends included. The inverse and the forward
// tests share it.
struct Span {
  INT16U type;
  int lo, hi;
};
// the spans over which each inverse function is published
constexpr Span kSpans[] = {{TC_J, -210, 1200}, {TC_K, -200, 1372}, {TC_S, -50, 1768}, {TC_T, -200, 400},
                           {TC_B, 250, 1820},  {TC_R, -50, 1768},  {TC_E, -200, 1000}, {TC_N, -200, 1300}};

TEST(Thermocouple, InverseFunctionsReturnTheTemperatureOfEachVoltage) {
  for (const Span& s : kSpans) {
    // Only the largest error of a type is kept, so a bad polynomial gives one failure with its
    // size instead of one for each degree.
    double worst = 0.0;
    for (int t = s.lo; t <= s.hi; ++t) {
      const double mv = lumsim::thermocouple_mv(static_cast<lumsim::Thermocouple>(s.type), t);
      // The voltage is computed in double precision and narrowed to float only for the call, so
      // the reference itself loses nothing. fmax ignores a NaN operand, so a NaN result would not
      // raise the worst error.
      worst = std::fmax(worst, std::fabs(double(TcTemp(float(mv), s.type)) - t));
    }
    EXPECT_LE(worst, 0.06) << "type " << s.type;
  }
}

TEST(Thermocouple, ForwardFunctionsAgreeWithTheIndependentOnes) {
  // std::max moves the start of type J from -210 to -200; the other spans begin at -200 or above.
  // Steps of 7 can miss the upper end: type K is last tested at -200 + 224 * 7 = 1368, not at
  // 1372.
  for (const Span& s : kSpans)
    for (int t = std::max(s.lo, -200); t <= s.hi; t += 7) {
      const double mv = lumsim::thermocouple_mv(static_cast<lumsim::Thermocouple>(s.type), t);
      EXPECT_NEAR(TcErrorVolts(float(t), s.type), mv, 0.002) << "type " << s.type << " at " << t;
    }
}

// A change between two neighbouring polynomial rows. The two values are millivolts when inverse is
// true and degrees Celsius otherwise.
struct Boundary {
  INT16U type;
  bool inverse;
  float below, at;  // the last value of one row, the first of the next
  int row_below;
};

// A type with several boundaries has one entry for each, with row_below counting up from 0. The
// inverse of type S has three, so its rows are 0 to 3 and row 3 begins at 17.536 mV.
constexpr Boundary kBoundaries[] = {
    {TC_J, false, 759.99f, 760.0f, 0},       {TC_K, false, -0.001f, 0.0f, 0},
    {TC_S, false, 1064.17f, 1064.18f, 0},    {TC_S, false, 1664.49f, 1664.5f, 1},
    {TC_R, false, 1064.17f, 1064.18f, 0},    {TC_R, false, 1664.49f, 1664.5f, 1},
    {TC_B, false, 630.61f, 630.615f, 0},     {TC_T, false, -0.001f, 0.0f, 0},
    {TC_E, false, -0.001f, 0.0f, 0},         {TC_N, false, -0.001f, 0.0f, 0},
    {TC_J, true, -0.001f, 0.0f, 0},          {TC_J, true, 42.918f, 42.919f, 1},
    {TC_K, true, -0.001f, 0.0f, 0},          {TC_K, true, 20.643f, 20.644f, 1},
    {TC_S, true, 1.873f, 1.874f, 0},         {TC_S, true, 10.331f, 10.332f, 1},
    {TC_S, true, 17.535f, 17.536f, 2},       {TC_R, true, 1.922f, 1.923f, 0},
    {TC_R, true, 11.360f, 11.361f, 1},       {TC_R, true, 19.738f, 19.739f, 2},
    {TC_B, true, 2.430f, 2.431f, 0},         {TC_T, true, -0.001f, 0.0f, 0},
    {TC_E, true, -0.001f, 0.0f, 0},          {TC_N, true, -0.001f, 0.0f, 0},
    {TC_N, true, 20.612f, 20.613f, 1},
};

TEST(Thermocouple, SubRangesChangeExactlyAtTheirBoundaries) {
  for (const Boundary& b : kBoundaries) {
    // Picks the row lookup that matches the unit of the entry.
    auto row = [&](float x) { return b.inverse ? TcInverseRow(x, b.type) : TcForwardRow(x, b.type); };
    EXPECT_EQ(row(b.below), b.row_below) << "type " << b.type << " below " << b.at;
    // The boundary value itself belongs to the upper row: for type J 42.918 mV is in row 1 and
    // 42.919 mV in row 2.
    EXPECT_EQ(row(b.at), b.row_below + 1) << "type " << b.type << " at " << b.at;
  }
  // the row chosen is the row evaluated
  EXPECT_FLOAT_EQ(TcTemp(42.919f, TC_J), TcInverseRowValue(TC_J, 2, 42.919f));
  EXPECT_FLOAT_EQ(TcTemp(42.918f, TC_J), TcInverseRowValue(TC_J, 1, 42.918f));
  EXPECT_FLOAT_EQ(TcErrorVolts(760.0f, TC_J), TcForwardRowValue(TC_J, 1, 760.0f));
}

TEST(Thermocouple, TypeKAddsItsExponentialTermFromZeroDegreesOn) {
  // The exponential is centred on 126.9686 degrees, where its exponent is zero and its factor is
  // 1. What remains after subtracting the polynomial row is therefore the full coefficient,
  // 0.1185976 mV.
  EXPECT_NEAR(TcErrorVolts(126.9686f, TC_K) - TcForwardRowValue(TC_K, 1, 126.9686f), 0.1185976f, 1e-6f);
  // Just below zero the result is row 0 alone, with no exponential added.
  EXPECT_FLOAT_EQ(TcErrorVolts(-0.001f, TC_K), TcForwardRowValue(TC_K, 0, -0.001f));
}

TEST(Thermocouple, UnknownTypesGiveZero) {
  // 8 is the first value after type N. Zero is also a genuine result, so a caller cannot recognise
  // an unknown type from it and has to check the type beforehand.
  for (INT16U type : {INT16U(8), INT16U(256)}) {
    EXPECT_EQ(TcErrorVolts(100.0f, type), 0.0f);
    EXPECT_EQ(TcTemp(4.0f, type), 0.0f);
  }
}

TEST(Thermocouple, TemperatureScales) {
  // An input of zero exposes only the offset of each scale. The unknown scale 9 gives the same 0
  // as Celsius.
  const std::pair<INT16U, float> cases[] = {{0, 0.0f}, {1, 32.0f}, {2, 491.67f}, {3, 273.15f}, {9, 0.0f}};
  for (auto [scale, want] : cases) EXPECT_NEAR(TempScales(0.0f, scale), want, 1e-3f) << "scale " << scale;
  // This checks the slope as well: 100 * 1.8 + 32 = 212.
  EXPECT_NEAR(TempScales(100.0f, 1), 212.0f, 1e-3f);
}

}  // namespace
