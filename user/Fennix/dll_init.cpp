/* Entry of drv_fennix: the table of served function identifiers. */
#include "fennix_core.h"

extern "C" {
INT32S DLL_DeviceOpen(INT8S* filename, PTR_T* phandle);
INT32S DLL_DeviceClose(PTR_T* phandle);
INT32S DLL_AOConfig(PTR_T, PT_AOConfig*);
INT32S DLL_AOVoltageOut(PTR_T, PT_AOVoltageOut*);
INT32S DLL_AOScale(PTR_T, PT_AOScale*);
INT32S DLL_AOCurrentOut(PTR_T, PT_AOCurrentOut*);
INT32S DLL_WritePortByte(PTR_T, PT_WritePortByte*);
INT32S DLL_WritePortWord(PTR_T, PT_WritePortWord*);
INT32S DLL_ReadPortByte(PTR_T, PT_ReadPortByte*);
INT32S DLL_ReadPortWord(PTR_T, PT_ReadPortWord*);
INT32S DLL_EnableSyncAO(PTR_T, INT16U);
INT32S DLL_WriteSyncAO(PTR_T);
INT32S DLL_DeviceSetProperty(PTR_T, PT_DeviceSetParam*);
INT32S DLL_DeviceGetProperty(PTR_T, PT_DeviceGetParam*);
INT32S DLL_DioReadDIPorts(PTR_T, INT32U, INT32U, INT8U*);
INT32S DLL_DioWriteDOPorts(PTR_T, INT32U, INT32U, INT8U*);
INT32S DLL_DioReadDOPorts(PTR_T, INT32U, INT32U, INT8U*);
INT32S DLL_DeviceCalibrate(PTR_T);
}

namespace {

constexpr LumFidEntry Fid(LumFidShape shape, LumFn fn) { return LumFidEntry{shape, fn}; }

template <class F>
LumFn Fn(F* f) {
  return reinterpret_cast<LumFn>(f);
}

struct FidTable {
  LumFidEntry e[LUM_FID_COUNT] = {};
};

const FidTable kFids = [] {
  FidTable t;
  t.e[0] = Fid(LUM_SHAPE_OPEN, Fn(DLL_DeviceOpen));
  t.e[1] = Fid(LUM_SHAPE_CLOSE, Fn(DLL_DeviceClose));
  t.e[14] = Fid(LUM_SHAPE_RECORD, Fn(DLL_AOConfig));
  t.e[15] = Fid(LUM_SHAPE_RECORD, Fn(DLL_AOBinaryOut));
  t.e[16] = Fid(LUM_SHAPE_RECORD, Fn(DLL_AOVoltageOut));
  t.e[17] = Fid(LUM_SHAPE_RECORD, Fn(DLL_AOScale));
  t.e[26] = Fid(LUM_SHAPE_RECORD, Fn(DLL_WritePortByte));
  t.e[27] = Fid(LUM_SHAPE_RECORD, Fn(DLL_WritePortWord));
  t.e[28] = Fid(LUM_SHAPE_RECORD, Fn(DLL_ReadPortByte));
  t.e[29] = Fid(LUM_SHAPE_RECORD, Fn(DLL_ReadPortWord));
  t.e[90] = Fid(LUM_SHAPE_VALUE16, Fn(DLL_EnableSyncAO));
  t.e[91] = Fid(LUM_SHAPE_NOARG, Fn(DLL_WriteSyncAO));
  t.e[92] = Fid(LUM_SHAPE_RECORD, Fn(DLL_AOCurrentOut));
  t.e[108] = Fid(LUM_SHAPE_RECORD, Fn(DLL_DeviceSetProperty));
  t.e[109] = Fid(LUM_SHAPE_RECORD, Fn(DLL_DeviceGetProperty));
  t.e[134] = Fid(LUM_SHAPE_DIO, Fn(DLL_DioReadDIPorts));
  t.e[135] = Fid(LUM_SHAPE_DIO, Fn(DLL_DioWriteDOPorts));
  t.e[136] = Fid(LUM_SHAPE_DIO, Fn(DLL_DioReadDOPorts));
  t.e[146] = Fid(LUM_SHAPE_NOARG, Fn(DLL_DeviceCalibrate));
  return t;
}();

}  // namespace

extern "C" DLL_EXPORT INT32S dll_proc_entry(INT32U FID, PTR_T param1, PTR_T param2) {
  return lum_dispatch(kFids.e, FID, param1, param2);
}
