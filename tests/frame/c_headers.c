/*
 * The shared headers as a host written in C sees them: this file is compiled as C11. On i386
 * the binding layout checks inside lumdevice.h run here too, in C. The table gives the size C
 * lays out for every record, for the test to compare with what C++ lays out.
 */
#include "lumcpu.h"
#include "lumdevice.h"

#include "c_headers.h"

#define LUM_RECORDS(X) \
  X(lum_devinfo) \
  X(PT_PortOperation) \
  X(lum_struct) \
  X(lum_int_user) \
  X(lum_dma_user) \
  X(SETUP_PACKET) \
  X(USB_TRANSFER_INFO) \
  X(StruDevInfo) \
  X(USB_DO) \
  X(USB_DO_READ_TX) \
  X(USB_DO_READ_RX) \
  X(USB_AI_SETGAIN) \
  X(USB_AI_BINARYIN_TX) \
  X(USB_AI_BINARYIN_RX) \
  X(USB_MAI_BINARYIN_TX) \
  X(USB_MAI_BINARYIN_RX) \
  X(USB_MAI_SETGAIN) \
  X(USB_MAI_SETGAIN_A) \
  X(USB_FAI_INTSTART) \
  X(USB_FAI_INTSCAN) \
  X(USB_FAI_INTSCAN_A) \
  X(USB_FAI_SETPACER) \
  X(CJC_TEMP_READ_STRUCT) \
  X(USB_AICHLSTATUS_TX) \
  X(USB_AICHLSTATUS_RX) \
  X(SET_AICHLSTATUS_STRUCT) \
  X(USB_AO_CONFIG) \
  X(USB_AO_BINARYOUT) \
  X(USB_CNT_EVENTSTART) \
  X(USB_CNT_EVENTREAD_RX) \
  X(USB_CNT_PULSESTART) \
  X(USB_CNT_FREQ_READ_Rx) \
  X(USB_CAO_READEEP_TX) \
  X(USB_CAO_READEEP_RX) \
  X(USB_CAO_WRITEEEP) \
  X(USB_CAO_SETTRIM) \
  X(USB_CAI_READEEP_TX) \
  X(USB_CAI_WRITEEEP) \
  X(USB_CAI_SETTRIM) \
  X(MC51_EE_READ_STRUCT) \
  X(MC51_EE_WRITE_STRUCT) \
  X(AORANGESET) \
  X(PT_AIConfig) \
  X(PT_AIBinaryIn) \
  X(PT_AIScale) \
  X(PT_AIVoltageIn) \
  X(PT_MAIConfig) \
  X(PT_MAIBinaryIn) \
  X(PT_MAIVoltageIn) \
  X(PT_TCMuxRead) \
  X(PT_AOConfig) \
  X(PT_AOBinaryOut) \
  X(PT_AOVoltageOut) \
  X(PT_AOScale) \
  X(PT_AOCurrentOut) \
  X(PT_WritePortByte) \
  X(PT_WritePortWord) \
  X(PT_ReadPortByte) \
  X(PT_ReadPortWord) \
  X(PT_WritePortDword) \
  X(PT_ReadPortDword) \
  X(PT_CounterEventStart) \
  X(PT_CounterEventRead) \
  X(PT_CounterFreqStart) \
  X(PT_CounterFreqRead) \
  X(PT_CounterPulseStart) \
  X(PT_FAIIntStart) \
  X(PT_FAIIntScanStart) \
  X(PT_FAIDmaStart) \
  X(PT_FAIDmaScanStart) \
  X(PT_FAIDmaExStart) \
  X(PT_FAICheck) \
  X(PT_FAITransfer) \
  X(PT_FAOScale) \
  X(PT_FAOLoad) \
  X(PT_FAOCheck) \
  X(PT_FAODmaExStart) \
  X(PT_EnableEvent) \
  X(PT_CheckEvent) \
  X(PT_DeviceGetParam) \
  X(PT_DeviceSetParam) \
  X(USB_DI_TX) \
  X(USB_DI_RX) \
  X(USB_CNT_EVENTREAD_TX) \
  X(USB_CNT_RESET) \
  X(USB_CNT_FREQ_READ_Tx) \
  X(USB_CNT_FREQSTART) \
  X(USB_CAI_READEEP_RX)

#define X(T) {#T, sizeof(T)},
const LumCRecordSize lum_c_record_sizes[] = {LUM_RECORDS(X)};
#undef X
const size_t lum_c_record_count = sizeof lum_c_record_sizes / sizeof lum_c_record_sizes[0];

/* a host in C fills and reads the records like this */
unsigned lum_c_port_request_width(void) {
  PT_PortOperation op = {0};
  op.PortType = 0x12;
  return (unsigned)(op.PortType & 0x0F);
}
