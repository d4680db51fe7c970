/* The symbols drv_fennix exports besides its DLL_* operations, and the operations that its own
 * code calls (all bound inside the plug-in). */
#pragma once

#include "lumdevice.h"

extern "C" {

/* the operations of the FID table */
INT32S DLL_DeviceOpen(INT8S* filename, PTR_T* phandle);
/* Like DLL_DeviceOpen, takes the address of the handle, where the operations below take the handle
   itself. */
INT32S DLL_DeviceClose(PTR_T* phandle);
INT32S DLL_AOConfig(PTR_T handle, PT_AOConfig* lpAOConfig);
INT32S DLL_AOBinaryOut(PTR_T handle, PT_AOBinaryOut* lpAOBinaryOut);
INT32S DLL_AOVoltageOut(PTR_T handle, PT_AOVoltageOut* lpAOVoltageOut);
INT32S DLL_AOScale(PTR_T handle, PT_AOScale* lpAOScale);
INT32S DLL_AOCurrentOut(PTR_T handle, PT_AOCurrentOut* lpAOCurrentOut);
INT32S DLL_WritePortByte(PTR_T handle, PT_WritePortByte* lpWritePortByte);
INT32S DLL_WritePortWord(PTR_T handle, PT_WritePortWord* lpWritePortWord);
INT32S DLL_ReadPortByte(PTR_T handle, PT_ReadPortByte* lpReadPortByte);
INT32S DLL_ReadPortWord(PTR_T handle, PT_ReadPortWord* lpReadPortWord);
INT32S DLL_EnableSyncAO(PTR_T handle, INT16U enable);
INT32S DLL_WriteSyncAO(PTR_T handle);
INT32S DLL_DeviceSetProperty(PTR_T handle, PT_DeviceSetParam* lpDeviceSetParam);
INT32S DLL_DeviceGetProperty(PTR_T handle, PT_DeviceGetParam* lpDeviceGetParam);
INT32S DLL_DioReadDIPorts(PTR_T handle, INT32U portstart, INT32U portcount, INT8U* buffer);
INT32S DLL_DioWriteDOPorts(PTR_T handle, INT32U portstart, INT32U portcount, INT8U* buffer);
INT32S DLL_DioReadDOPorts(PTR_T handle, INT32U portstart, INT32U portcount, INT8U* buffer);
INT32S DLL_DeviceCalibrate(PTR_T handle);

/* analog output helpers */
INT32S AORangeSet(PTR_T handle, INT16U output_type, INT16U channel, INT16U ref_src, FP32 max, FP32 min);
INT32U SerialDataFormatA7A0(INT32U address);
INT32S dio_set_port_dir(PTR_T handle, INT16U port, INT16U dir);

/* serial calibration EEPROM (dll_eeprom.cpp); chip 1 is CS1, any other value CS2 */
INT32S EEP1_CS_High_0(PTR_T handle);
INT32S EEP1_CS_Low_0(PTR_T handle);
INT32S EEP2_CS_High_0(PTR_T handle);
INT32S EEP2_CS_Low_0(PTR_T handle);
INT32S EEP_SDI_High_0(PTR_T handle);
INT32S EEP_SDI_Low_0(PTR_T handle);
INT32S EEP_SCLK_High_0(PTR_T handle);
INT32S EEP_SCLK_Low_0(PTR_T handle);
INT32S EEP1_CS_High(PTR_T handle);
INT32S EEP1_CS_Low(PTR_T handle);
INT32S EEP2_CS_High(PTR_T handle);
INT32S EEP2_CS_Low(PTR_T handle);
INT32S EEP_SDI_High(PTR_T handle);
INT32S EEP_SDI_Low(PTR_T handle);
INT32S EEP_SCLK_High(PTR_T handle);
INT32S EEP_SCLK_Low(PTR_T handle);
INT32U EEP_SDO_Status(PTR_T handle);
INT32U EEP_RDY_Status(PTR_T handle);
INT32S EEP_W_CLK(PTR_T handle, INT32U bit);
INT32S EEP_R_CLK(PTR_T handle);
INT32S EEP_START1(PTR_T handle);
INT32S EEP_START2(PTR_T handle);
INT32S EWEN_EEP(PTR_T handle, INT32U chip);
INT32S EWDS_EEP(PTR_T handle, INT32U chip);
INT16U Read_EEP(PTR_T handle, INT32U chip, INT32U addr);
/* The return value is only the word, with no separate sign of failure; EepReadChecked reports
   success apart from the data. */
INT16U Read_EEP_Check(PTR_T handle, INT32U chip, INT32U addr);
INT32S Write_EEP(PTR_T handle, INT32U chip, INT32U addr, INT16U data);
INT16U Write_EEP_Check(PTR_T handle, INT32U chip, INT32U addr, INT16U data);
INT32S ERASE_EEP(PTR_T handle, INT32U chip, INT32U addr);
INT32S ERAL_EEP(PTR_T handle, INT32U chip);
INT32S WRAL_EEP(PTR_T handle, INT32U chip, INT16U data);
INT32U delayXX(INT32U n);

/* calibration: the Hestrel steps and register routines (hestrel_regs.cpp, hestrel_cal.cpp) */
extern unsigned char DASTOPFlag;
/* This and the routines below take no handle, so the board they act on comes from state held
   outside their parameters. */
INT16U Rd_Calib_Mode();
void Wr_Calib_Mode(INT16U v);
void Set_SYS_SELF();
void Clear_SYS_SELF();
INT32U INIT_Flag();
INT32U RDY_Flag();
void Wr_SYN_Bit(INT16U v);
/* The zero search outputs 0x8000; the gain search outputs 0xFFFF against the +10 V reference, then
   0 against -10 V. */
void Wr_DA_Data(INT16U channel, INT16U data);
/* Strobes the store, so the channel select and the trim value must be written first; CoefStore
   waits 10 ms after each step. */
void Wr_Coef();
void Wr_Calib_Cmd(INT16U v);
void RST51();
void Reload_Par();
void REF_V_n10V();
void REF_V_0V();
void REF_V_10V();
INT16U Rd_SADC_Reg();
void Wr_SADC_Reg(INT16U v);
void Wr_SADC_CLK_L();
void Wr_SADC_CLK_H();
void Wr_SADC_CS_L();
void Wr_SADC_CS_H();
INT32U Rd_SADC_DO();
/* Callers throw away the first conversions after a change: ten after a reference switch, two after
   a new trial value. */
INT32U Test_Hestrel_SADC();
void AOBinaryOut(INT16U channel, INT16U range, INT16U data);
void Clear_Err();
INT16U Offset_Par();
INT16U Gain_Par();
INT16U N_Gain_Par();
/* Must run before the channel searches, because it fills the offset, gain and negative gain
   readings that they use as targets. */
void Get_Calib_Parameter();
/* Returns 1 when the offset readings agree and the gain readings agree. HestrelCal repeats the
   readings until then, or settles for the average of 17 rounds. */
INT32S Burn_OK();
/* The channel indexes eight-entry arrays, so it must be 0 to 7. The results of two passes are
   averaged with integer division: 130 and 133 give 131. */
INT32S CH_Calib_Zero(INT32S channel, INT32S unused);
/* Runs after CH_Calib_Zero, because besides returning the mean gain trim it corrects the stored
   offset trim in place from its two results. */
INT32S CH_Calib_Span(INT32S channel, INT32S unused);
}
