/* The four boards of drv_fennix. */
#include "fennix_variants.h"

#include <array>

namespace lum::fennix {

namespace {

// Holds one constant row per board, with its ranges, scaling, sync registers and features, and
// finds a row by device type. The first figure in each range entry repeats the length of its list.
constexpr AORANGESET kRangesFennix[] = {
    {6, 0, 0, 0, 5.0f, 0.0f},   {6, 0, 0, 0, 10.0f, 0.0f}, {6, 0, 0, 0, 5.0f, -5.0f},
    {6, 0, 0, 0, 10.0f, -10.0f}, {6, 0, 1, 0, 20.0f, 0.0f}, {6, 0, 1, 0, 20.0f, 4.0f},
};
// The Ivaro row uses this list too, so a change here reaches both boards.
constexpr AORANGESET kRangesHestrel[] = {
    {3, 0, 0, 0, 10.0f, -10.0f}, {3, 0, 1, 0, 20.0f, 0.0f}, {3, 0, 1, 0, 20.0f, 4.0f}};
constexpr AORANGESET kRangesSarnel[] = {{2, 0, 0, 0, 10.0f, -10.0f}, {2, 0, 1, 0, 20.0f, 0.0f}};

/* order = the range code of the Fennix range field */
constexpr VoltPair kPairsFennix[] = {{0.0f, 5.0f}, {0.0f, 10.0f}, {-5.0f, 5.0f}, {-10.0f, 10.0f}};
constexpr VoltPair kPairsPm10[] = {{-10.0f, 10.0f}};

// On Hestrel a voltage spans codes 0 to 65535, while current uses the upper half: 20 mA on the
// 0..20 mA range gives 32767 + 0x8000 = 65535. Ivaro does the same with 8191 + 8192 = 16383.
constexpr std::array<Variant, 4> kVariants = {{
    {BOARD_FENNIX, "Fennix", 3, OutputPath::RangeField, 4095, 4095, 0, false, kPairsFennix, 5.0f,
     kRangesFennix, {fennix_reg::kSyncEnable, 1}, {fennix_reg::kSyncStrobe, 1},
     true, false, false, false, false, CalProcedure::Potentiometers,
     "Lumetric: Fennix 4-CH Calibration Utility"},
    {BOARD_HESTREL, "Hestrel", 7, OutputPath::SelectReload, 65535, 32767, 0x8000, false, kPairsPm10, 0.0f,
     kRangesHestrel, {hestrel_reg::kSyncEnable, 2}, {hestrel_reg::kSyncStrobe, 2},
     false, false, false, true, true, CalProcedure::Automatic, "Lumetric: Hestrel Calibration Utility"},
    {BOARD_IVARO, "Ivaro", 31, OutputPath::SerialWord, 16383, 8191, 8192, false, kPairsPm10, 0.0f,
     kRangesHestrel, {ivaro_reg::kStatus, 4}, {ivaro_reg::kSyncStrobe, 4},
     false, true, true, false, false, CalProcedure::Manual, "Lumetric: Ivaro Calibration Utility"},
    {BOARD_SARNEL, "Sarnel", 11, OutputPath::BytePair, 16383, 16383, 0, true, {}, 0.0f,
     kRangesSarnel, {sarnel_reg::kSyncEnable, 1}, {sarnel_reg::kSyncStrobe, 1},
     false, false, false, true, false, CalProcedure::None, nullptr},
}};

}  // namespace

// The returned pointer refers to static data, so it stays valid for the whole run and must not be
// freed.
const Variant* FindVariant(INT32U device_type) {
  for (const Variant& v : kVariants)
    if (v.device_type == device_type) return &v;
  return nullptr;
}

}  // namespace lum::fennix
