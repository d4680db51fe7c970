// Entry of drv_quorvel: open, close, raw ports, events, properties and digital I/O. The counter
// operations are exported by name and not routed here.
#include "quorvel_ops.h"

namespace lum::quorvel {
namespace {

template <class F>
LumFn Fn(F f) {
  return reinterpret_cast<LumFn>(f);
}

struct FidTable {
  LumFidEntry e[LUM_FID_COUNT];
  FidTable() : e{} {
    e[0] = {LUM_SHAPE_OPEN, Fn(DLL_DeviceOpen)};
    e[1] = {LUM_SHAPE_CLOSE, Fn(DLL_DeviceClose)};
    e[26] = {LUM_SHAPE_RECORD, Fn(DLL_WritePortByte)};
    e[27] = {LUM_SHAPE_RECORD, Fn(DLL_WritePortWord)};
    e[28] = {LUM_SHAPE_RECORD, Fn(DLL_ReadPortByte)};
    e[29] = {LUM_SHAPE_RECORD, Fn(DLL_ReadPortWord)};
    e[77] = {LUM_SHAPE_RECORD, Fn(DLL_EnableEvent)};
    e[78] = {LUM_SHAPE_RECORD, Fn(DLL_CheckEvent)};
    e[108] = {LUM_SHAPE_RECORD, Fn(DLL_DeviceSetProperty)};
    e[109] = {LUM_SHAPE_RECORD, Fn(DLL_DeviceGetProperty)};
    e[134] = {LUM_SHAPE_DIO, Fn(DLL_DioReadDIPorts)};
    e[135] = {LUM_SHAPE_DIO, Fn(DLL_DioWriteDOPorts)};
    e[136] = {LUM_SHAPE_DIO, Fn(DLL_DioReadDOPorts)};
  }
};
const FidTable kFids;

}  // namespace
}  // namespace lum::quorvel

extern "C" DLL_EXPORT INT32S dll_proc_entry(INT32U FID, PTR_T param1, PTR_T param2) {
  return lum_dispatch(lum::quorvel::kFids.e, FID, param1, param2);
}
