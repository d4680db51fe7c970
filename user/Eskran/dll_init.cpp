/* Entry of drv_eskran: the table of served function identifiers. FID 65 is not served (the stop
 * is FID 129 only); the property FIDs unpack the caller's record into separate arguments. */
#include <array>

#include "UEskran.h"

namespace lum::eskran {
namespace {

using FidTable = std::array<LumFidEntry, LUM_FID_COUNT>;

// The index is the function identifier. t{} zeroes the whole table first, so an identifier without
// a line below keeps an empty entry. The macro chosen must fit the target's parameters, since it
// decides how the two untyped dispatch arguments are passed on.
FidTable MakeFids() {
  FidTable t{};
  t[0] = LUM_FID_OPEN(DLL_DeviceOpen);
  t[1] = LUM_FID_CLOSE(DLL_DeviceClose);
  t[3] = LUM_FID_RECORD(DLL_AIConfig);
  t[5] = LUM_FID_RECORD(DLL_AIBinaryIn);
  t[6] = LUM_FID_RECORD(DLL_AIScale);
  t[7] = LUM_FID_RECORD(DLL_AIVoltageIn);
  t[9] = LUM_FID_RECORD(DLL_MAIConfig);
  t[10] = LUM_FID_RECORD(DLL_MAIBinaryIn);
  t[11] = LUM_FID_RECORD(DLL_MAIVoltageIn);
  t[14] = LUM_FID_RECORD(DLL_AOConfig);
  t[15] = LUM_FID_RECORD(DLL_AOBinaryOut);
  t[16] = LUM_FID_RECORD(DLL_AOVoltageOut);
  t[17] = LUM_FID_RECORD(DLL_AOScale);
  t[26] = LUM_FID_RECORD(DLL_WritePortByte);
  t[27] = LUM_FID_RECORD(DLL_WritePortWord);
  t[28] = LUM_FID_RECORD(DLL_ReadPortByte);
  t[29] = LUM_FID_RECORD(DLL_ReadPortWord);
  t[30] = LUM_FID_RECORD(DLL_CounterEventStart);
  t[31] = LUM_FID_RECORD(DLL_CounterEventRead);
  t[32] = LUM_FID_RECORD(DLL_CounterFreqStart);
  t[33] = LUM_FID_RECORD(DLL_CounterFreqRead);
  t[34] = LUM_FID_RECORD(DLL_CounterPulseStart);
  t[35] = LUM_FID_VALUE32(DLL_CounterReset);
  t[57] = LUM_FID_RECORD(DLL_FAIIntStart);
  t[58] = LUM_FID_RECORD(DLL_FAIIntScanStart);
  t[63] = LUM_FID_RECORD(DLL_FAICheck);
  t[64] = LUM_FID_RECORD(DLL_FAITransfer);
  t[77] = LUM_FID_RECORD(DLL_EnableEvent);
  t[78] = LUM_FID_RECORD(DLL_CheckEvent);
  // These two go through wrappers because the exported property functions take four arguments,
  // while a table entry receives a handle and one record.
  t[108] = LUM_FID_RECORD(SetPropertyEntry);
  t[109] = LUM_FID_RECORD(GetPropertyEntry);
  t[110] = LUM_FID_RECORD(DLL_WritePortDword);
  t[111] = LUM_FID_RECORD(DLL_ReadPortDword);
  // The second argument is the flag's ID itself, not a pointer to a record.
  t[118] = LUM_FID_VALUE32(DLL_ClearFlag);
  t[129] = LUM_FID_NOARG(DLL_FAITerminate);
  t[134] = LUM_FID_DIO(DLL_DioReadDIPorts);
  t[135] = LUM_FID_DIO(DLL_DioWriteDOPorts);
  t[136] = LUM_FID_DIO(DLL_DioReadDOPorts);
  t[146] = LUM_FID_NOARG(DLL_DeviceCalibrate);
  return t;
}

// Built once during static initialisation and const afterwards, so calls only read it.
const FidTable kFids = MakeFids();

}  // namespace
}  // namespace lum::eskran

// Stands outside the namespace with C linkage, so a host can look it up by its plain name. Only
// the table's address is passed, so its length must stay LUM_FID_COUNT.
extern "C" DLL_EXPORT INT32S dll_proc_entry(INT32U FID, PTR_T param1, PTR_T param2) {
  return lum_dispatch(lum::eskran::kFids.data(), FID, param1, param2);
}
