/*
 * Hestrel calibration registers and the bit-serial measuring ADC. The routines take no handle:
 * they work on the device being calibrated (g_cal_fd).
 */
#include "calib.h"

/* exported function names that are also common macros */
#undef MAX
#undef MIN

using namespace lum;
using namespace lum::fennix;
namespace hr = lum::fennix::hestrel_reg;

namespace {

constexpr INT16U kSadcClk = 0x1, kSadcDo = 0x2, kSadcCs = 0x4;

INT16U Rd(INT16U reg) { return uInpw(g_cal_fd, reg); }
void Wr(INT16U reg, INT16U v) { uOutpw(g_cal_fd, reg, v); }

}  // namespace

extern "C" {

DLL_EXPORT INT16U Rd_Calib_Mode() { return Rd(hr::kSelect); }
DLL_EXPORT void Wr_Calib_Mode(INT16U v) { Wr(hr::kSelect, v); }
DLL_EXPORT void Set_SYS_SELF() { Wr(hr::kSelect, static_cast<INT16U>(Rd(hr::kSelect) | hr::kSelSelf)); }
DLL_EXPORT void Clear_SYS_SELF() { Wr(hr::kSelect, static_cast<INT16U>(Rd(hr::kSelect) & ~hr::kSelSelf)); }
DLL_EXPORT INT32U INIT_Flag() { return (Rd(hr::kSelect) & hr::kSelInit) ? 1 : 0; }
DLL_EXPORT INT32U RDY_Flag() { return (Rd(hr::kSelect) & hr::kSelReady) ? 1 : 0; }
DLL_EXPORT void Wr_SYN_Bit(INT16U v) { Wr(hr::kSyncEnable, v); }
DLL_EXPORT void Wr_DA_Data(INT16U channel, INT16U data) {
  Wr(static_cast<INT16U>(hr::kData0 + 2 * (channel & 7)), data);
}
DLL_EXPORT void Wr_Coef() { Wr(hr::kStore, 0); }
DLL_EXPORT void Wr_Calib_Cmd(INT16U v) { Wr(hr::kTrim, static_cast<INT16U>(v & 0xFF)); }
DLL_EXPORT void RST51() { Wr(hr::kReset, 0); }
DLL_EXPORT void Reload_Par() { Wr(hr::kReload, 0); }
DLL_EXPORT void REF_V_n10V() { Wr(hr::kReference, 0); }
DLL_EXPORT void REF_V_0V() { Wr(hr::kReference, 1); }
DLL_EXPORT void REF_V_10V() { Wr(hr::kReference, 3); }

/* the ADC lines: only bits 2-0 are read and written */
DLL_EXPORT INT16U Rd_SADC_Reg() { return static_cast<INT16U>(Rd(hr::kSadc) & 0x7); }
DLL_EXPORT void Wr_SADC_Reg(INT16U v) { Wr(hr::kSadc, static_cast<INT16U>(v & 0x7)); }
DLL_EXPORT void Wr_SADC_CLK_L() { Wr_SADC_Reg(static_cast<INT16U>(Rd_SADC_Reg() & ~kSadcClk)); }
DLL_EXPORT void Wr_SADC_CLK_H() { Wr_SADC_Reg(static_cast<INT16U>(Rd_SADC_Reg() | kSadcClk)); }
DLL_EXPORT void Wr_SADC_CS_L() { Wr_SADC_Reg(static_cast<INT16U>(Rd_SADC_Reg() & ~kSadcCs)); }
DLL_EXPORT void Wr_SADC_CS_H() { Wr_SADC_Reg(static_cast<INT16U>(Rd_SADC_Reg() | kSadcCs)); }
DLL_EXPORT INT32U Rd_SADC_DO() { return (Rd_SADC_Reg() & kSadcDo) ? 1 : 0; }

/* one conversion: three clocks without data, then twelve bits, the first most significant */
DLL_EXPORT INT32U Test_Hestrel_SADC() {
  Wr_SADC_CLK_L();
  Wr_SADC_CS_L();
  for (int i = 0; i < 3; ++i) {
    Wr_SADC_CLK_H();
    Wr_SADC_CLK_L();
  }
  INT32U result = 0;
  for (int i = 0; i < 12; ++i) {
    Wr_SADC_CLK_H();
    const INT32U bit = Rd_SADC_DO();
    Wr_SADC_CLK_L();
    result = result * 2 + bit;
  }
  Wr_SADC_CS_H();
  return result;
}

/* an output through the calibration controller: channel and range selected, parameters reloaded */
DLL_EXPORT void AOBinaryOut(INT16U channel, INT16U range, INT16U data) {
  Wr(hr::kSelect, static_cast<INT16U>((Rd(hr::kSelect) & hr::kSelSelf) + ((range & 3) << 4) + (channel & 7)));
  Reload_Par();
  usleep(5000);
  Wr_DA_Data(channel, data);
  usleep(5000);
}

DLL_EXPORT INT16U MAX(INT16U x, INT16U y) { return x > y ? x : y; }
DLL_EXPORT INT16U MIN(INT16U x, INT16U y) { return x < y ? x : y; }

}  // extern "C"
