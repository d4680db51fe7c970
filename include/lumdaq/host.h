/*
 * The host header: everything a program in C or C++ needs to drive a board through its plug-in.
 *
 *   #include <lumdaq/host.h>
 *
 *   lum_devinfo info;  lum_probe_device("/dev/lumdaq0", &info);
 *   const lum_board_type* board = lum_board_lookup(info.deviceID);
 *   lum_plugin* plugin = lum_plugin_load(lum_plugin_dir(), board->plugin, err, sizeof err);
 *   lum_entry_fn entry = lum_plugin_entry(plugin);
 *   PTR_T handle;
 *   lum_device_open(entry, "/dev/lumdaq0", &handle);
 *   ... lum_call(entry, LUM_FID_AIVoltageIn, handle, &request) ...
 *   lum_device_close(entry, &handle);
 *
 * Link with liblumhost (pkg-config lumhost, or the CMake target lumdaq::host).
 */
#ifndef LUMDAQ_HOST_H
#define LUMDAQ_HOST_H

#include "lumcpu.h"
#include "lumdevice.h"
#include "lumhost.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The function identifiers of the entry dll_proc_entry(fid, param1, param2). A plug-in answers
 * 27 (not served) to the identifiers it does not serve. */
enum lum_fid {
  LUM_FID_DeviceOpen = 0,        /* see lum_device_open */
  LUM_FID_DeviceClose = 1,       /* see lum_device_close */
  LUM_FID_AIConfig = 3,          /* records below: (handle, PT_* record) */
  LUM_FID_AIBinaryIn = 5,
  LUM_FID_AIScale = 6,
  LUM_FID_AIVoltageIn = 7,
  LUM_FID_MAIConfig = 9,
  LUM_FID_MAIBinaryIn = 10,
  LUM_FID_MAIVoltageIn = 11,
  LUM_FID_TCMuxRead = 13,
  LUM_FID_AOConfig = 14,
  LUM_FID_AOBinaryOut = 15,
  LUM_FID_AOVoltageOut = 16,
  LUM_FID_AOScale = 17,
  LUM_FID_WritePortByte = 26,
  LUM_FID_WritePortWord = 27,
  LUM_FID_ReadPortByte = 28,
  LUM_FID_ReadPortWord = 29,
  LUM_FID_CounterEventStart = 30,
  LUM_FID_CounterEventRead = 31,
  LUM_FID_CounterFreqStart = 32,
  LUM_FID_CounterFreqRead = 33,
  LUM_FID_CounterPulseStart = 34,
  LUM_FID_CounterReset = 35,     /* (handle, counter number) */
  LUM_FID_FAIIntStart = 57,
  LUM_FID_FAIIntScanStart = 58,
  LUM_FID_FAIDmaStart = 59,
  LUM_FID_FAIDmaScanStart = 60,
  LUM_FID_FAICheck = 63,
  LUM_FID_FAITransfer = 64,
  LUM_FID_FAITerminate = 65,     /* (handle) */
  LUM_FID_FAOScale = 72,
  LUM_FID_FAOLoad = 73,
  LUM_FID_FAOCheck = 74,
  LUM_FID_EnableEvent = 77,
  LUM_FID_CheckEvent = 78,
  LUM_FID_EnableSyncAO = 90,
  LUM_FID_WriteSyncAO = 91,
  LUM_FID_AOCurrentOut = 92,
  LUM_FID_FAIDmaExStart = 101,
  LUM_FID_DeviceSetProperty = 108,
  LUM_FID_DeviceGetProperty = 109,
  LUM_FID_WritePortDword = 110,
  LUM_FID_ReadPortDword = 111,
  LUM_FID_ClearFlag = 118,
  LUM_FID_FAODmaExStart = 128,
  LUM_FID_FAIStop = 129,         /* the stop of the scan; some plug-ins serve only this one */
  LUM_FID_FAOTerminate = 130,
  LUM_FID_DioReadDIPorts = 134,  /* (handle, &lum_struct) */
  LUM_FID_DioWriteDOPorts = 135,
  LUM_FID_DioReadDOPorts = 136,
  LUM_FID_AIVoltageIn2 = 144,    /* the same operation as LUM_FID_AIVoltageIn */
  LUM_FID_MAIVoltageIn2 = 145,   /* the same operation as LUM_FID_MAIVoltageIn */
  LUM_FID_DeviceCalibrate = 146
};

/* The plug-in's one entry (dll_proc_entry); lum_entry_fn (lumhost.h) is its pointer type. */
typedef INT32S lum_entry_t(INT32U fid, PTR_T param1, PTR_T param2);

/* Opens the board behind `node` ("/dev/lumdaq0") and stores its handle in *handle. */
static inline INT32S lum_device_open(lum_entry_fn entry, const char* node, PTR_T* handle) {
  return entry(LUM_FID_DeviceOpen, (PTR_T)handle, (PTR_T)node);
}

/* Closes the board and clears *handle. */
static inline INT32S lum_device_close(lum_entry_fn entry, PTR_T* handle) {
  return entry(LUM_FID_DeviceClose, (PTR_T)handle, (PTR_T)0);
}

/* Calls an operation that takes the handle and one request record (most of them). */
static inline INT32S lum_call(lum_entry_fn entry, enum lum_fid fid, PTR_T handle, void* record) {
  return entry((INT32U)fid, handle, (PTR_T)record);
}

#ifdef __cplusplus
}
#endif

#endif /* LUMDAQ_HOST_H */
