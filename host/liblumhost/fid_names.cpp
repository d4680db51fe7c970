// Operation names of the function identifiers, for messages ("lumdaq: AIVoltageIn: ...").
#include "lumdaq/host.h"

namespace {

// Turns a function identifier into a printable operation name by searching a constant table of
// pairs. The identifier is the key and names may repeat, so a name does not always lead back to
// one identifier. No state is kept and no call has to come first.
struct FidName {
  INT32U fid;
  // A string literal that outlives the call. Identifiers 7 and 144 both carry "AIVoltageIn", for
  // example.
  const char* name;
};

// Built from the constants of the host header, so that a number cannot drift. FID 129 shows
// as FAITerminate, 144 and 145 as the operations they reach.
constexpr FidName kFidNames[] = {
    {LUM_FID_DeviceOpen, "DeviceOpen"},
    {LUM_FID_DeviceClose, "DeviceClose"},
    {LUM_FID_AIConfig, "AIConfig"},
    {LUM_FID_AIBinaryIn, "AIBinaryIn"},
    {LUM_FID_AIScale, "AIScale"},
    {LUM_FID_AIVoltageIn, "AIVoltageIn"},
    {LUM_FID_MAIConfig, "MAIConfig"},
    {LUM_FID_MAIBinaryIn, "MAIBinaryIn"},
    {LUM_FID_MAIVoltageIn, "MAIVoltageIn"},
    {LUM_FID_TCMuxRead, "TCMuxRead"},
    {LUM_FID_AOConfig, "AOConfig"},
    {LUM_FID_AOBinaryOut, "AOBinaryOut"},
    {LUM_FID_AOVoltageOut, "AOVoltageOut"},
    {LUM_FID_AOScale, "AOScale"},
    {LUM_FID_WritePortByte, "WritePortByte"},
    {LUM_FID_WritePortWord, "WritePortWord"},
    {LUM_FID_ReadPortByte, "ReadPortByte"},
    {LUM_FID_ReadPortWord, "ReadPortWord"},
    {LUM_FID_CounterEventStart, "CounterEventStart"},
    {LUM_FID_CounterEventRead, "CounterEventRead"},
    {LUM_FID_CounterFreqStart, "CounterFreqStart"},
    {LUM_FID_CounterFreqRead, "CounterFreqRead"},
    {LUM_FID_CounterPulseStart, "CounterPulseStart"},
    {LUM_FID_CounterReset, "CounterReset"},
    {LUM_FID_FAIIntStart, "FAIIntStart"},
    {LUM_FID_FAIIntScanStart, "FAIIntScanStart"},
    {LUM_FID_FAIDmaStart, "FAIDmaStart"},
    {LUM_FID_FAIDmaScanStart, "FAIDmaScanStart"},
    {LUM_FID_FAICheck, "FAICheck"},
    {LUM_FID_FAITransfer, "FAITransfer"},
    {LUM_FID_FAITerminate, "FAITerminate"},
    {LUM_FID_FAOScale, "FAOScale"},
    {LUM_FID_FAOLoad, "FAOLoad"},
    {LUM_FID_FAOCheck, "FAOCheck"},
    {LUM_FID_EnableEvent, "EnableEvent"},
    {LUM_FID_CheckEvent, "CheckEvent"},
    {LUM_FID_EnableSyncAO, "EnableSyncAO"},
    {LUM_FID_WriteSyncAO, "WriteSyncAO"},
    {LUM_FID_AOCurrentOut, "AOCurrentOut"},
    {LUM_FID_FAIDmaExStart, "FAIDmaExStart"},
    {LUM_FID_DeviceSetProperty, "DeviceSetProperty"},
    {LUM_FID_DeviceGetProperty, "DeviceGetProperty"},
    {LUM_FID_WritePortDword, "WritePortDword"},
    {LUM_FID_ReadPortDword, "ReadPortDword"},
    {LUM_FID_ClearFlag, "ClearFlag"},
    {LUM_FID_FAODmaExStart, "FAODmaExStart"},
    {LUM_FID_FAIStop, "FAITerminate"},
    {LUM_FID_FAOTerminate, "FAOTerminate"},
    {LUM_FID_DioReadDIPorts, "DioReadDIPorts"},
    {LUM_FID_DioWriteDOPorts, "DioWriteDOPorts"},
    {LUM_FID_DioReadDOPorts, "DioReadDOPorts"},
    {LUM_FID_AIVoltageIn2, "AIVoltageIn"},
    {LUM_FID_MAIVoltageIn2, "MAIVoltageIn"},
    {LUM_FID_DeviceCalibrate, "DeviceCalibrate"},
};

}  // namespace

// For 129 the search passes the row of 65, whose number differs, and stops at the LUM_FID_FAIStop
// row, giving "FAITerminate".
extern "C" const char* lum_fid_name(INT32U fid) {
  // Searched rather than indexed because the identifiers have gaps: 1 is followed by 3, and 111 by
  // 118. The identifiers are distinct, so the order of the rows does not affect the result.
  for (const FidName& f : kFidNames)
    if (f.fid == fid) return f.name;
  // An identifier without a row, such as 2, ends here. The caller needs its own fallback, such as
  // printing the number, before passing the result to a %s format.
  return nullptr;
}
