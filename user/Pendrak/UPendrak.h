// drv_pendrak: the device record, the registers and the variant table of the Pendrak modules.
#pragma once

#include <sys/time.h>

#include <cstddef>
#include <span>

#include "plugin.h"

namespace lum::pendrak {

// ---------------------------------------------------------------- registers (offsets from the base)
inline constexpr INT16U REG_AD_LOW = 0x00;   // read: low byte of a sample; write: software trigger
inline constexpr INT16U REG_AD_HIGH = 0x01;  // read: high data bits; write: range code
inline constexpr INT16U REG_MUX = 0x02;      // start channel bits 0-3, stop channel bits 4-7
inline constexpr INT16U REG_DIO0 = 0x03;     // digital port 0 (in and out)
inline constexpr INT16U REG_DA0_LOW = 0x04;  // output n: 0x04 + 2n low nibble in bits 4-7, 0x05 + 2n high byte
inline constexpr INT16U REG_STATUS = 0x08;   // bit 7 busy; a write clears the interrupt request
inline constexpr INT16U REG_TRIGGER = 0x09;  // 0: software triggering
inline constexpr INT16U REG_CONTROL = 0x0A;  // bit 0 pacer and DMA request, bit 1 counter clock; read: sync strobe
inline constexpr INT16U REG_DIO1 = 0x0B;     // digital port 1
inline constexpr INT16U REG_COUNTER0 = 0x0C; // 8254 counter n at 0x0C + n
inline constexpr INT16U REG_COUNTER1 = 0x0D; // pacer: divisor2
inline constexpr INT16U REG_COUNTER2 = 0x0E; // pacer: divisor1
inline constexpr INT16U REG_TIMER_CTRL = 0x0F;

inline constexpr INT8U STATUS_BUSY = 0x80;
inline constexpr INT16U CONTROL_PACER_DMA = 0x01;
inline constexpr INT16U CONTROL_PULSE_CLOCK = 0x02;

inline constexpr INT32U kBusyPolls = 2048;      // status polls before a conversion times out
inline constexpr INT16U kSettleReads = 30;      // settling reads outside the HG ranges
inline constexpr INT16U kDmaHalfFifo = 512;
inline constexpr INT32U kMaxRate = 100000;
inline constexpr INT32U kMaxBlockCount = 50000; // largest scan and DMA buffer (samples)
inline constexpr INT32U kMinDmaCount = 2048;
inline constexpr INT16U kPacerParkRate = 255;   // the rate the starts program before parking

// ---------------------------------------------------------------- board variants (BOARD_PENDRAK_*: lumdevice.h)
enum class RateLimit { None, Fixed, ByRange };

struct Variant {
  INT32U type;
  INT16U highest_code;            // range codes 0 .. highest_code
  std::span<const FP32> ranges;   // full scale per range code (codes 4-7 unipolar)
  std::span<const FP32> ranges_alt; // second range set selected by DevCfg.usDasGain (L), or empty
  bool high_gain;                 // settling reads and rate limits by (code AND 3)
  INT16U ao_channels;
  bool interrupt_acq;             // served by the interrupt starts
  bool dma;                       // served by DLL_FAIDmaStart
  bool dma_scan;                  // served by DLL_FAIDmaScanStart
  bool sync_ao;                   // the synchronous output update (tested on device_type)
  RateLimit rate_limit;           // interrupt single-channel start
};

// the row of a variant value, nullptr for a value outside the family
const Variant* FindVariant(INT32U type);
// the variant whose PROP_BOARD_TYPE nibble this is, nullptr when none
const Variant* VariantOfNibble(INT8U nibble);
extern const INT16U wDelayPendrakHG[4];

// ---------------------------------------------------------------- device record
struct AOSET {
  INT16U usAOSource;
  INT16U usAOType;
  FP32 fAOMaxVol;
  FP32 fAOMinVol;
  FP32 fAOMaxCur;
  FP32 fAOMinCur;
};

struct DEVCONFIG_Pendrak {
  INT32U dwBoardID;      // variant as the range and rate look-ups see it
  INT16U usBaseAddress, usInterrupt, usDMA, usTimerClock, usIoPortCount, usAllowConflicts;
  INT32U usChanConfig;   // 0 single-ended, 0xFFFF differential
  INT16U usGainCtrMode, usPolarity, usDasGain, usNumExpChan, usCjcChannel;
  AOSET AoSettings[16];
};

struct DEVICE_DATA {
  LUM_DEVICE_HEAD_FIELDS     // devinfo, device_type (variant as DIO, DMA and outputs see it), card_id, fd
  INT16U cnt_mode, load_val, hold_val, divisor;
  INT32U ulDeviceNum;        // forms the device-numbered codes; never set
  INT16U evt_cnt;
  INT8U do_prestate[2];      // last bytes written to the digital ports
  INT16U GainArray[16];      // range code per scan position
  INT16U usHighGain;         // settling reads after each conversion
  INT16U usMuxChanCount;     // 16, or 8 in differential mode
  VOID* hKernel;
  INT32U usFirstCount[3], usPreCount[3], usErrCount[3], ulOverFlow[3];
  INT16U cnt_src[3], cnt_cfg_flag[3], freq_src[3];
  INT32U freq_precount[3], freq_overflow[3], freq_predata[3];
  struct timeval freq_pretick[3];
  INT8U output_type[16];
  AOSET AOSettings[16];      // written only by user_ao_range_set
  INT16U sync_flag;
  INT16U gain_array[16];     // range code per channel number
  INT16U sd_mask, start_chan, stop_chan, trig_mode, clk_src, trig_src, cyclic, fifo_size, half_fifo_size,
      fifo_enable, int_cnt;
  INT32U conv_num, sample_rate;
  INT16U divisor1, divisor2, overrun_flag, num_chan, dmaflag;
  INT16U OperationMode, StartChan, StopChan, GainArraySize, GainCode;
  INT16U* Buffer;
  INT32U ConvNum;
  INT16U IntrCount;
  DEVCONFIG_Pendrak DevCfg;
  INT16U* locked_buf;        // buffer an interrupt start locked for the kernel
  INT32U locked_samples;
  INT32U locked;             // 1 while that lock is held (fai_request.h)
};

inline DEVICE_DATA* Dev(PTR_T handle) { return reinterpret_cast<DEVICE_DATA*>(handle); }
inline INT32S Fd(const DEVICE_DATA* d) { return static_cast<INT32S>(d->fd); }

// ---------------------------------------------------------------- shared helpers
// the kernel's last error number negated, -1 when the query fails or reports none
INT32S NegatedLastError(const DEVICE_DATA* d);
// (ulDeviceNum + 1) * 4096 + code
inline INT32S DeviceCode(const DEVICE_DATA* d, INT32S code) { return static_cast<INT32S>((d->ulDeviceNum + 1u) * 4096u) + code; }
// the settling reads of a range code
INT16U SettleReads(const Variant* v, INT16U code);
// the full scale and offset of a range code, as the range look-up (dwBoardID) sees it; false when
// the code lies outside the table
bool GetScaleInfo(const DEVICE_DATA* d, INT16U code, FP32* full_scale, INT16U* offset);
// a 12-bit reading of a sample word as volts: ((word >> 4) - offset) * fs / (MaxCount - offset + 1)
FP32 ScaleSample(INT16U word, FP32 full_scale, INT16U offset, INT16U max_count);
// the channel k places after `start` on a board with `inputs` inputs
inline INT16U WrapChannel(INT16U start, INT32U k, INT16U inputs) { return static_cast<INT16U>((start + k) % inputs); }
// gives back the lock of the last interrupt start's buffer, once
VOID ReleaseLockedBuffer(DEVICE_DATA* d);

// operations called inside the plug-in
extern "C" {
INT32S DLL_AIBinaryIn(PTR_T phandle, PT_AIBinaryIn* lpAIBinaryIn);
INT32S DLL_AIVoltageIn(PTR_T phandle, PT_AIVoltageIn* lpAIVoltageIn);
INT32S DLL_AOBinaryOut(PTR_T phandle, PT_AOBinaryOut* lpAOBinaryOut);
INT32S DLL_AOScale(PTR_T phandle, PT_AOScale* lpAOScale);
INT32S DLL_FAIStop(PTR_T phandle);
}

}  // namespace lum::pendrak
