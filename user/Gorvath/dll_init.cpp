/* Entry of drv_gorvath: the table of served function identifiers. */
#include <array>
#include "gorvath_ops.h"

namespace lum::gorvath {
namespace {

template <class F>
constexpr LumFidEntry Fid(LumFidShape shape, F* fn) {
  return LumFidEntry{shape, reinterpret_cast<LumFn>(fn)};
}

const std::array<LumFidEntry, LUM_FID_COUNT> kFids = [] {
  std::array<LumFidEntry, LUM_FID_COUNT> t{};
  t[0] = Fid(LUM_SHAPE_OPEN, DLL_DeviceOpen);
  t[1] = Fid(LUM_SHAPE_CLOSE, DLL_DeviceClose);
  t[14] = Fid(LUM_SHAPE_RECORD, DLL_AOConfig);
  t[15] = Fid(LUM_SHAPE_RECORD, DLL_AOBinaryOut);
  t[16] = Fid(LUM_SHAPE_RECORD, DLL_AOVoltageOut);
  t[17] = Fid(LUM_SHAPE_RECORD, DLL_AOScale);
  t[26] = Fid(LUM_SHAPE_RECORD, DLL_WritePortByte);
  t[27] = Fid(LUM_SHAPE_RECORD, DLL_WritePortWord);
  t[28] = Fid(LUM_SHAPE_RECORD, DLL_ReadPortByte);
  t[29] = Fid(LUM_SHAPE_RECORD, DLL_ReadPortWord);
  t[30] = Fid(LUM_SHAPE_RECORD, DLL_CounterEventStart);
  t[31] = Fid(LUM_SHAPE_RECORD, DLL_CounterEventRead);
  t[34] = Fid(LUM_SHAPE_RECORD, DLL_CounterPulseStart);
  t[35] = Fid(LUM_SHAPE_VALUE32, DLL_CounterReset);
  t[72] = Fid(LUM_SHAPE_RECORD, DLL_FAOScale);
  t[73] = Fid(LUM_SHAPE_RECORD, DLL_FAOLoad);
  t[74] = Fid(LUM_SHAPE_RECORD, DLL_FAOCheck);
  t[77] = Fid(LUM_SHAPE_RECORD, DLL_EnableEvent);
  t[78] = Fid(LUM_SHAPE_RECORD, DLL_CheckEvent);
  t[90] = Fid(LUM_SHAPE_VALUE16, DLL_EnableSyncAO);
  t[91] = Fid(LUM_SHAPE_NOARG, DLL_WriteSyncAO);
  t[92] = Fid(LUM_SHAPE_RECORD, DLL_AOCurrentOut);
  t[108] = Fid(LUM_SHAPE_RECORD, DLL_DeviceSetProperty);
  t[109] = Fid(LUM_SHAPE_RECORD, DLL_DeviceGetProperty);
  t[118] = Fid(LUM_SHAPE_VALUE32, DLL_ClearFlag);
  t[128] = Fid(LUM_SHAPE_RECORD, DLL_FAODmaExStart);
  t[130] = Fid(LUM_SHAPE_NOARG, DLL_FAOTerminate);
  t[134] = Fid(LUM_SHAPE_DIO, DLL_DioReadDIPorts);
  t[135] = Fid(LUM_SHAPE_DIO, DLL_DioWriteDOPorts);
  t[136] = Fid(LUM_SHAPE_DIO, DLL_DioReadDOPorts);
  t[146] = Fid(LUM_SHAPE_NOARG, DLL_DeviceCalibrate);
  return t;
}();

}  // namespace

extern "C" DLL_EXPORT INT32S dll_proc_entry(INT32U FID, PTR_T param1, PTR_T param2) {
  return lum_dispatch(kFids.data(), FID, param1, param2);
}

}  // namespace lum::gorvath
