/* The symbols drv_fennix exports besides its DLL_* operations, and the operations that its own
 * code calls (all bound inside the plug-in). */
#pragma once

#include "lumdevice.h"

extern "C" {

/* analog output */
INT32S AORangeSet(PTR_T handle, INT16U output_type, INT16U channel, INT16U ref_src, FP32 max, FP32 min);
INT32U SerialDataFormatA7A0(INT32U address);
INT32S dio_set_port_dir(PTR_T handle, INT16U port, INT16U dir);
INT32S DLL_AOBinaryOut(PTR_T handle, PT_AOBinaryOut* lpAOBinaryOut);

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
INT16U Read_EEP_Check(PTR_T handle, INT32U chip, INT32U addr);
INT32S Write_EEP(PTR_T handle, INT32U chip, INT32U addr, INT16U data);
INT16U Write_EEP_Check(PTR_T handle, INT32U chip, INT32U addr, INT16U data);
INT32S ERASE_EEP(PTR_T handle, INT32U chip, INT32U addr);
INT32S ERAL_EEP(PTR_T handle, INT32U chip);
INT32S WRAL_EEP(PTR_T handle, INT32U chip, INT16U data);
INT32U delayXX(INT32U n);

/* calibration */
extern unsigned char DASTOPFlag;
}
