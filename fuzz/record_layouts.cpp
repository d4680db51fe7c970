/*
 * Describes, for each listed function identifier, the parameter record the fuzzer has to build:
 * its size, the offsets of its embedded pointers and the offsets of its 32-bit counts. record_for
 * in the fuzzer looks the identifier up with layout_of, fills that many bytes from the input, then
 * overwrites the pointers with its own buffers or null and reduces the counts to at most 32768.
 * Identifiers without a row take another path there and get a plain value or a zeroed record.
 */
#include "record_layouts.h"

namespace lumfuzz {

namespace {

// Taking offsets from the structs keeps the rows right when a field moves or the pointer width
// changes.
#define P(T, f) offsetof(T, f)
// Marks an unused slot, which record_for skips.
constexpr size_t N = kNone;

// A pointer's slot selects its buffer: in row 58 GainList gets g_buffers[0] and buffer gets
// g_buffers[1], and a nulls byte of 2 makes only the latter null. Row 109 must keep Length first,
// because record_for stores the length in g_buffers[0]. A pointer missing from its row would reach
// the plug-in as raw input bytes. Each count must be four bytes wide, as that much is read and
// written back, and a record must fit the fuzzer's 256-byte buffer.
constexpr Layout kLayouts[] = {
    {3, sizeof(PT_AIConfig), {N, N, N, N, N, N}, {N, N, N}},
    {5, sizeof(PT_AIBinaryIn), {P(PT_AIBinaryIn, reading), N, N, N, N, N}, {N, N, N}},
    {6, sizeof(PT_AIScale), {P(PT_AIScale, voltage), N, N, N, N, N}, {N, N, N}},
    {7, sizeof(PT_AIVoltageIn), {P(PT_AIVoltageIn, voltage), N, N, N, N, N}, {N, N, N}},
    {9, sizeof(PT_MAIConfig), {P(PT_MAIConfig, GainArray), N, N, N, N, N}, {N, N, N}},
    {10, sizeof(PT_MAIBinaryIn), {P(PT_MAIBinaryIn, ReadingArray), N, N, N, N, N}, {N, N, N}},
    {11, sizeof(PT_MAIVoltageIn), {P(PT_MAIVoltageIn, GainArray), P(PT_MAIVoltageIn, VoltageArray), N, N, N, N},
     {N, N, N}},
    {13, sizeof(PT_TCMuxRead), {P(PT_TCMuxRead, temp), N, N, N, N, N}, {N, N, N}},
    {14, sizeof(PT_AOConfig), {N, N, N, N, N, N}, {N, N, N}},
    {15, sizeof(PT_AOBinaryOut), {N, N, N, N, N, N}, {N, N, N}},
    {16, sizeof(PT_AOVoltageOut), {N, N, N, N, N, N}, {N, N, N}},
    {17, sizeof(PT_AOScale), {P(PT_AOScale, BinData), N, N, N, N, N}, {N, N, N}},
    {26, sizeof(PT_WritePortByte), {N, N, N, N, N, N}, {N, N, N}},
    {27, sizeof(PT_WritePortWord), {N, N, N, N, N, N}, {N, N, N}},
    {28, sizeof(PT_ReadPortByte), {P(PT_ReadPortByte, ByteData), N, N, N, N, N}, {N, N, N}},
    {29, sizeof(PT_ReadPortWord), {P(PT_ReadPortWord, WordData), N, N, N, N, N}, {N, N, N}},
    {30, sizeof(PT_CounterEventStart), {N, N, N, N, N, N}, {N, N, N}},
    {31, sizeof(PT_CounterEventRead), {P(PT_CounterEventRead, overflow), P(PT_CounterEventRead, count), N, N, N, N},
     {N, N, N}},
    {32, sizeof(PT_CounterFreqStart), {N, N, N, N, N, N}, {N, N, N}},
    {33, sizeof(PT_CounterFreqRead), {P(PT_CounterFreqRead, freq), N, N, N, N, N}, {N, N, N}},
    {34, sizeof(PT_CounterPulseStart), {N, N, N, N, N, N}, {N, N, N}},
    {57, sizeof(PT_FAIIntStart), {P(PT_FAIIntStart, buffer), N, N, N, N, N}, {P(PT_FAIIntStart, count), N, N}},
    {58, sizeof(PT_FAIIntScanStart), {P(PT_FAIIntScanStart, GainList), P(PT_FAIIntScanStart, buffer), N, N, N, N},
     {P(PT_FAIIntScanStart, count), N, N}},
    {59, sizeof(PT_FAIDmaStart), {P(PT_FAIDmaStart, buffer), N, N, N, N, N}, {P(PT_FAIDmaStart, count), N, N}},
    {60, sizeof(PT_FAIDmaScanStart), {P(PT_FAIDmaScanStart, GainList), P(PT_FAIDmaScanStart, buffer), N, N, N, N},
     {P(PT_FAIDmaScanStart, count), N, N}},
    {63, sizeof(PT_FAICheck), {N, N, N, N, N, N}, {N, N, N}},
    {64, sizeof(PT_FAITransfer), {P(PT_FAITransfer, DataBuffer), P(PT_FAITransfer, overrun), N, N, N, N},
     {P(PT_FAITransfer, start), P(PT_FAITransfer, count), N}},
    {72, sizeof(PT_FAOScale), {P(PT_FAOScale, VoltArray), P(PT_FAOScale, BinArray), N, N, N, N},
     {P(PT_FAOScale, count), N, N}},
    {73, sizeof(PT_FAOLoad), {P(PT_FAOLoad, DataBuffer), N, N, N, N, N}, {P(PT_FAOLoad, start), P(PT_FAOLoad, count), N}},
    {74, sizeof(PT_FAOCheck), {N, N, N, N, N, N}, {N, N, N}},
    {77, sizeof(PT_EnableEvent), {N, N, N, N, N, N}, {N, N, N}},
    {78, sizeof(PT_CheckEvent), {N, N, N, N, N, N}, {P(PT_CheckEvent, Milliseconds), N, N}},
    {92, sizeof(PT_AOCurrentOut), {N, N, N, N, N, N}, {N, N, N}},
    {101, sizeof(PT_FAIDmaExStart),
     {P(PT_FAIDmaExStart, GainList), P(PT_FAIDmaExStart, CondList), P(PT_FAIDmaExStart, buffer0),
      P(PT_FAIDmaExStart, buffer1), N, N},
     {P(PT_FAIDmaExStart, count), P(PT_FAIDmaExStart, ulDelayCnt), N}},
    {108, sizeof(PT_DeviceSetParam), {P(PT_DeviceSetParam, pData), N, N, N, N, N}, {P(PT_DeviceSetParam, Length), N, N}},
    {109, sizeof(PT_DeviceGetParam), {P(PT_DeviceGetParam, Length), P(PT_DeviceGetParam, pData), N, N, N, N},
     {N, N, N}},
    {110, sizeof(PT_WritePortDword), {N, N, N, N, N, N}, {N, N, N}},
    {111, sizeof(PT_ReadPortDword), {P(PT_ReadPortDword, DWordData), N, N, N, N, N}, {N, N, N}},
    {128, sizeof(PT_FAODmaExStart), {P(PT_FAODmaExStart, buffer), N, N, N, N, N}, {P(PT_FAODmaExStart, count), N, N}},
    {134, sizeof(lum_struct), {P(lum_struct, buffer), N, N, N, N, N}, {P(lum_struct, portcount), P(lum_struct, portstart), N}},
    {135, sizeof(lum_struct), {P(lum_struct, buffer), N, N, N, N, N}, {P(lum_struct, portcount), P(lum_struct, portstart), N}},
    {136, sizeof(lum_struct), {P(lum_struct, buffer), N, N, N, N, N}, {P(lum_struct, portcount), P(lum_struct, portstart), N}},
    {144, sizeof(PT_AIVoltageIn), {P(PT_AIVoltageIn, voltage), N, N, N, N, N}, {N, N, N}},
    {145, sizeof(PT_MAIVoltageIn), {P(PT_MAIVoltageIn, GainArray), P(PT_MAIVoltageIn, VoltageArray), N, N, N, N},
     {N, N, N}},
};
#undef P

}  // namespace

// The result points into the constant table, so it stays valid and is not to be freed.
const Layout* layout_of(uint32_t fid) {
  // The first match wins, so a second row with the same identifier would have no effect; the order
  // of the rows is otherwise free.
  for (const Layout& l : kLayouts)
    if (l.fid == fid) return &l;
  // Null is an ordinary answer here, which record_for tests before using the layout.
  return nullptr;
}

}  // namespace lumfuzz
