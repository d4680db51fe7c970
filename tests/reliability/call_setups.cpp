/*
 * Builds one ready-made argument for each operation number in a table, so that a test can call the
 * operation without knowing its record type. A caller looks up a number with setup_of, carries out
 * the step named in before, calls fill on its own CallData, and passes param2 to the plug-in's
 * entry. The filled data points into itself: param2 at the record, and the record's pointers at
 * the buffers beside it. A CallData must therefore stay in place until the call is done, since a
 * copy would still point at the original.
 */
#include "call_setups.h"

#include <cstring>

namespace sweep {

namespace {

// Copies the record's bytes into d and aims param2 at them, so the temporary built in a table row
// may vanish afterwards. Pointers inside r are copied as they are and must already aim at members
// of the same d.
template <class T>
void put(CallData& d, const T& r) {
  // The storage is 256 bytes; a larger record stops the build instead of overrunning it.
  static_assert(sizeof(T) <= sizeof d.record);
  std::memcpy(d.record.data(), &r, sizeof r);
  d.param2 = reinterpret_cast<PTR_T>(d.record.data());
}
// For operations that take a plain number: param2 is the argument itself, not an address, and the
// record stays unused.
void value(CallData& d, PTR_T v) { d.param2 = v; }

// The count must not exceed the 4096 entries of samples and samples2; 1024 fills a quarter.
constexpr INT32U kRate = 1000, kCount = 1024;

// Serves both as row 57 and as the start behind Before::acquisition, so a change here also alters
// what rows 63, 64, 65 and 129 run against.
void ai_int_start(CallData& d) { put(d, PT_FAIIntStart{0, kRate, 0, 0, d.samples.data(), kCount, 0, 1}); }

// The DIO forms take the port range in a lum_struct.
void dio_one_port(CallData& d) {
  // Value-initialised, so members not set below are zero.
  lum_struct s{};
  s.portstart = 0;
  s.portcount = 1;
  s.buffer = d.bytes.data();
  put(d, s);
}

struct Row {
  INT32U fid;
  Setup setup;
};

// The lambdas capture nothing, which lets them convert to the plain function pointer in Setup.
// Rows may stand in any order, but a repeated fid would never be reached.
const Row kRows[] = {
    {3, {Before::nothing, [](CallData& d) { put(d, PT_AIConfig{0, 0}); }}},
    {5, {Before::nothing, [](CallData& d) { put(d, PT_AIBinaryIn{0, 0, &d.word}); }}},
    {6, {Before::nothing, [](CallData& d) { put(d, PT_AIScale{2048, 10.0f, 4095, 2048, &d.value}); }}},
    {7, {Before::nothing, [](CallData& d) { put(d, PT_AIVoltageIn{0, 0, 0, &d.value}); }}},
    {9, {Before::nothing, [](CallData& d) { put(d, PT_MAIConfig{2, 0, d.gains.data()}); }}},
    {10, {Before::nothing, [](CallData& d) { put(d, PT_MAIBinaryIn{2, 0, 0, d.samples.data()}); }}},
    {11, {Before::nothing,
          [](CallData& d) { put(d, PT_MAIVoltageIn{2, 0, d.gains.data(), 0, d.volts.data()}); }}},
    {13, {Before::nothing, [](CallData& d) { put(d, PT_TCMuxRead{0, 0, 0, 0, 0, &d.value}); }}},
    {14, {Before::nothing, [](CallData& d) { put(d, PT_AOConfig{0, 0, 5.0f, 0.0f}); }}},
    {15, {Before::nothing, [](CallData& d) { put(d, PT_AOBinaryOut{0, 0x100}); }}},
    {16, {Before::nothing, [](CallData& d) { put(d, PT_AOVoltageOut{0, 1.0f}); }}},
    {17, {Before::nothing, [](CallData& d) { put(d, PT_AOScale{0, 1.0f, &d.word}); }}},
    {26, {Before::nothing, [](CallData& d) { put(d, PT_WritePortByte{0, 0}); }}},
    {27, {Before::nothing, [](CallData& d) { put(d, PT_WritePortWord{0, 0}); }}},
    {28, {Before::nothing, [](CallData& d) { put(d, PT_ReadPortByte{0, &d.word}); }}},
    {29, {Before::nothing, [](CallData& d) { put(d, PT_ReadPortWord{0, &d.word}); }}},
    {30, {Before::nothing, [](CallData& d) { put(d, PT_CounterEventStart{0, 0}); }}},
    {31, {Before::nothing, [](CallData& d) { put(d, PT_CounterEventRead{0, &d.word, &d.dword}); }}},
    {32, {Before::nothing, [](CallData& d) { put(d, PT_CounterFreqStart{0, 100, 0}); }}},
    {33, {Before::nothing, [](CallData& d) { put(d, PT_CounterFreqRead{0, &d.value}); }}},
    {34, {Before::nothing, [](CallData& d) { put(d, PT_CounterPulseStart{0, 0.01f, 0.005f, 0, 0}); }}},
    {35, {Before::nothing, [](CallData& d) { value(d, 0); }}},
    {57, {Before::nothing, ai_int_start}},
    {58, {Before::nothing,
          [](CallData& d) {
            // The gain list is passed as CallData initialises it, all zeros.
            put(d, PT_FAIIntScanStart{0, kRate, 2, 0, d.gains.data(), d.samples.data(), kCount, 0, 1});
          }}},
    {59, {Before::nothing, [](CallData& d) { put(d, PT_FAIDmaStart{0, kRate, 0, 0, d.samples.data(), kCount}); }}},
    {60, {Before::nothing,
          [](CallData& d) { put(d, PT_FAIDmaScanStart{0, kRate, 2, 0, d.gains.data(), d.samples.data(), kCount}); }}},
    {63, {Before::acquisition, [](CallData& d) { put(d, PT_FAICheck{}); }}},
    {64, {Before::acquisition,
          [](CallData& d) { put(d, PT_FAITransfer{0, d.samples2.data(), 0, 0, 256, &d.word}); }}},
    {65, {Before::acquisition, [](CallData& d) { value(d, 0); }}},
    {77, {Before::nothing, [](CallData& d) { put(d, PT_EnableEvent{EVT_AI_TERMINATED, 1, 1}); }}},
    {78, {Before::nothing, [](CallData& d) { put(d, PT_CheckEvent{EVT_AI_TERMINATED, 0}); }}},
    {90, {Before::nothing, [](CallData& d) { value(d, 1); }}},
    {101, {Before::nothing,
           [](CallData& d) {
             PT_FAIDmaExStart r{};
             r.SampleRate = kRate;
             r.count = kCount;
             r.NumChans = 1;
             r.GainList = d.gains.data();
             r.CondList = d.conds.data();
             r.buffer0 = d.samples.data();
             r.buffer1 = d.samples2.data();
             put(d, r);
           }}},
    {108, {Before::nothing,
           [](CallData& d) {
             d.dword = 0;
             put(d, PT_DeviceSetParam{PROP_BOARD_ID, sizeof d.dword, &d.dword, {}, {}});
           }}},
    {109, {Before::nothing,
           [](CallData& d) {
             // The record carries the address of length, so the size has to be stored in d first;
             // otherwise the call would see the initial 0.
             d.length = sizeof d.dword;
             put(d, PT_DeviceGetParam{PROP_BOARD_ID, &d.length, &d.dword});
           }}},
    {110, {Before::nothing, [](CallData& d) { put(d, PT_WritePortDword{0, 0}); }}},
    {111, {Before::nothing, [](CallData& d) { put(d, PT_ReadPortDword{0, &d.dword}); }}},
    {118, {Before::nothing, [](CallData& d) { value(d, EVT_AI_OVERRUN); }}},
    {129, {Before::acquisition, [](CallData& d) { value(d, 0); }}},
    {134, {Before::nothing, dio_one_port}},
    {135, {Before::nothing, dio_one_port}},
    {136, {Before::nothing, dio_one_port}},
    {144, {Before::nothing, [](CallData& d) { put(d, PT_AIVoltageIn{0, 0, 0, &d.value}); }}},
    {145, {Before::nothing,
           [](CallData& d) { put(d, PT_MAIVoltageIn{2, 0, d.gains.data(), 0, d.volts.data()}); }}},
};

}  // namespace

// Returns a copy of the first matching row's setup. For example, 35 yields a fill that sets param2
// to 0, while 4 has no row and yields nullopt, which the caller must test before using fill.
std::optional<Setup> setup_of(INT32U fid) {
  for (const Row& r : kRows)
    if (r.fid == fid) return r.setup;
  return std::nullopt;
}

// Only fills d; the caller still has to make the call with FID 57.
void acquisition_setup(CallData& d) { ai_int_start(d); }

}  // namespace sweep
