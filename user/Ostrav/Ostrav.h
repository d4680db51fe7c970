/*
 * The Ostrav USB thermocouple module: eight differential 16-bit inputs for millivolt and volt
 * signals, thermocouples and (through a jumper) 0-20 mA or 4-20 mA loops, a cold-junction sensor,
 * one digital input and one digital output port. Its firmware speaks big-endian and calibrates
 * itself on command.
 */
#ifndef LUM_OSTRAV_H
#define LUM_OSTRAV_H

#include "plugin.h"
#include "thermocouple.h"
#include "usbio.h"

/* the operations the plug-in exports (each defined in its dll_*.cpp) */
extern "C" {
INT32S DLL_DeviceOpen(INT8S* filename, PTR_T* phandle);
INT32S DLL_DeviceClose(PTR_T* phandle);
INT32S DLL_AIConfig(PTR_T, PT_AIConfig*);
INT32S DLL_AIBinaryIn(PTR_T, PT_AIBinaryIn*);
INT32S DLL_AIScale(PTR_T, PT_AIScale*);
INT32S DLL_AIVoltageIn(PTR_T, PT_AIVoltageIn*);
INT32S DLL_MAIConfig(PTR_T, PT_MAIConfig*);
INT32S DLL_MAIBinaryIn(PTR_T, PT_MAIBinaryIn*);
INT32S DLL_MAIVoltageIn(PTR_T, PT_MAIVoltageIn*);
INT32S DLL_TCMuxRead(PTR_T, PT_TCMuxRead*);
INT32S DLL_EnableEvent(PTR_T, PT_EnableEvent*);
INT32S DLL_CheckEvent(PTR_T, PT_CheckEvent*);
INT32S DLL_DeviceSetProperty(PTR_T, PT_DeviceSetParam*);
INT32S DLL_DeviceGetProperty(PTR_T, PT_DeviceGetParam*);
INT32S DLL_DioReadDIPorts(PTR_T, INT32U, INT32U, INT8U*);
INT32S DLL_DioWriteDOPorts(PTR_T, INT32U, INT32U, INT8U*);
INT32S DLL_DioReadDOPorts(PTR_T, INT32U, INT32U, INT8U*);
INT32S DLL_DeviceCalibrate(PTR_T);
}

namespace lum::ostrav {

constexpr INT16U kInputs = 8;          /* differential inputs */
constexpr INT16U kUserRanges = 8;      /* usNumGain: the first eight entries of glGainList */
constexpr INT32U kFullCount = 65536;   /* 2^16, the converter's span */
constexpr key_t kSemaKey = 0x10D50808; /* one lock for every Ostrav module (0x10D508 | 0xD508 & 0xF) */
constexpr INT16U kSkipGain = 255;      /* a configuration position that keeps the input's range */
constexpr INT16U kCurrent0to20 = 0x8000, kCurrent4to20 = 0x8001;

/* channel status codes (2/64, 2/66) */
constexpr INT16U CHL_STATUS_GAIN_INDEX = 0x210, CHL_STATUS_BURNOUT_ENABLE = 0x220, CHL_STATUS_BURNOUT = 0x230,
                 CHL_STATUS_DISCONNECT_ACTION = 0x240;

/* the Ostrav requests the shared table does not name */
namespace ostreq {
constexpr UsbRequest kCjcRead{2, 35}, kCjcReset{2, 36}, kCjcStore{2, 37}, kConvStart{2, 48}, kConvReset{2, 49};
constexpr UsbRequest kChlStatusAsk{2, 64}, kChlStatusAnswer{2, 65}, kChlStatusSet{2, 66};
constexpr UsbRequest kCalRestore{5, 33}, kCalFull{5, 34}, kCalZero{5, 35}, kCalFinish{5, 38};
constexpr UsbRequest kEeAsk{16, 16}, kEeAnswer{16, 17}, kEeWrite{16, 18};
}  // namespace ostreq

/* One entry of the internal range list. */
struct INTERNALGAINLIST {
  INT16U usGainCde;
  FP32 fMaxGainVal, fMinGainVal;
  char szGainStr[16];
  INT32S lParam; /* 0x80 + type: the type's range; 0x100 the cold-junction range; 0x1F the code sent */
  INT32S lCali;
};
constexpr INT32U kGainListSize = 18;
extern LUM_HIDDEN const INTERNALGAINLIST glGainList[kGainListSize];

/* The private device record. */
struct DEVICE_DATA {
  LUM_DEVICE_HEAD_FIELDS
  UsbChannel usb;                  /* descriptor, the Ostrav lock, big-endian wire */
  INT32S semid;
  INT8U do_prestate[1];            /* last byte written to the digital output port */
  INT16U LittleEndian;             /* 0: the module is big-endian */
  INT32U dwAIGainIndex[kInputs];   /* per configured position: glGainList index, or the thermocouple mark */
  INT32U dwCurrentDisAction[kInputs]; /* per input: 0 20 mA, 1 4 mA, else the last current */
  INT16U usThermoCouple[16];       /* per input: nonzero (usNumGain + type) while read as a thermocouple */
  INT16U usCJCErrorCali;           /* 1 while a cold-junction correction is measured */
  INT16U GainArray[kInputs];       /* per input: the gain code it was last configured with */
  INT32U dwBurnOutEnable[kInputs]; /* per input: burn-out setting 0..4 */
  FP32 last_current[kInputs];      /* per input: the last valid 4-20 mA loop current, mA */
  /* the calibration utility */
  INT16U calib_type;               /* 0 zero, 1 full scale */
  INT16U calib_gain;               /* the range being calibrated */
  INT16U CJCcalib_type, CJCcalib_chan; /* thermocouple type and input of the cold-junction measurement */
  INT16U zerostate, fullstate;     /* 1 after a successful zero or full-scale calibration */
  FP32 CJCError;                   /* the last measured correction, degrees */
};

inline DEVICE_DATA* device_of(PTR_T handle) { return reinterpret_cast<DEVICE_DATA*>(handle); }

/* ---------------------------------------------------------------- ranges and scaling (ostrav_ranges.cpp) */
/* index in glGainList, or -1 */
INT32S GetGainIndex(INT16U usGain);
/* index in the user ranges, or -1 */
INT32S CheckGainIndex(INT16U usGain);
/* the gain code of a thermocouple type's range: 0, or -1 when the type has none */
INT32S FindBestGain(INT16U TCType, INT16U* GainCode);
/* the full scale and the zero code of a range; -1 for a code not in the list */
INT32S GetScaleInfo(INT16U gain, FP32* MaxVolt, FP32* offset);
/* code of a value on [min, max] (clamped to 0..65535) */
INT32U UnScaleData(FP32 ScaleData, FP32 Max, FP32 Min);
/* volts (or mA) of a reading: 0, or ERR_INVALID_SCALE for a zero denominator */
INT32S ScaleReading(INT16U reading, FP32 MaxVolt, INT16U MaxCount, INT16U offset, FP32* value);
/* the code a 4-20 mA reading is delivered as; `last` holds the input's last valid current */
INT16U CurrentLoopCode(INT16U reading, INT32U action, FP32* last);

/* ---------------------------------------------------------------- module conversations (ostrav_usb.cpp) */
inline INT16U LE2BE_Word(INT16U v) { return static_cast<INT16U>((v >> 8) | (v << 8)); }
inline INT32U LE2BE_DWord(INT32U v) { return __builtin_bswap32(v); }
/* a command with status, under the lock when `locked`: 501 for a failed transfer, 101 when the
 * lock cannot be taken, else the status word in host order */
INT32S OstravCommand(DEVICE_DATA* dev, UsbRequest out, const VOID* payload, INT16U length, bool locked);
/* one 16-bit big-endian word as the payload */
INT32S OstravCommandWord(DEVICE_DATA* dev, UsbRequest out, INT16U word, bool locked);
INT32S StartAIConversion(DEVICE_DATA* dev);
INT32S ResetAIConversion(DEVICE_DATA* dev);
INT32S ResetCJCError(DEVICE_DATA* dev);
/* channel status words of inputs StartChl.. (ChlNum <= 8): 0, -1 failed transfer or return
 * code, -101 a nonzero status, 101 the lock */
INT32S SetChannelStatus(DEVICE_DATA* dev, INT16U ChlSetCode, INT16U StartChl, INT16U ChlNum, const INT32U* Status);
INT32S GetChannelStatus(DEVICE_DATA* dev, INT16U ChlSetCode, INT16U StartChl, INT16U ChlNum, INT32U* Status);
INT32S DirectReadEEData(DEVICE_DATA* dev, INT16U usAddr, INT32U* pulData);
INT32S DirectWriteEEData(DEVICE_DATA* dev, INT16U usAddr, INT32U ulData);
/* the firmware's own calibration: 501 for a failed transfer, 101 for the lock, else its status */
INT32S CAI_ZeroCalibration(DEVICE_DATA* dev, INT16U usGain);
INT32S CAI_FullCalibration(DEVICE_DATA* dev, INT16U usGain);
INT32S CAI_RestoreCalibration(DEVICE_DATA* dev);
INT32S Complete_Calibration(DEVICE_DATA* dev);

/* ---------------------------------------------------------------- readings (dll_ai.cpp) */
INT32S ConfigInputs(DEVICE_DATA* dev, INT16U start, INT16U num, const INT16U* gains);
INT32S ReadInputs(DEVICE_DATA* dev, INT16U start, INT16U num, INT16U* readings);
INT32S VoltsOfInputs(DEVICE_DATA* dev, INT16U start, INT16U num, const INT16U* gains, FP32* volts);

/* ---------------------------------------------------------------- thermocouples (dll_temperature.cpp) */
INT32S ReadCjCTemperature(DEVICE_DATA* dev, FP32* fCjcTemperature);
/* the cold-junction correction with input DasChan at the type's standard temperature: 0, or the
 * failing step (1..8), -1 for a bad type or input */
INT32S MeasureCJCError(DEVICE_DATA* dev, INT16U ThermoType, INT16U DasChan, FP32* fCjcErrorTemp);

extern LUM_HIDDEN const LumUsbPorts ostrav_ports;

}  // namespace lum::ostrav

#endif
