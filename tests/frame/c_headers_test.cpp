// The shared headers mean the same to a host in C as to the plug-ins in C++.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "c_headers.h"
#include "lumdevice.h"

namespace {

// Checks that the record sizes computed in C match those computed in C++. The X macro turns each
// listed record into a name and its sizeof, here filling a map, while c_headers.c builds an array
// of the same pairs compiled as C. The first test looks up each array entry in the map by name, so
// the order of the two lists does not matter. The second calls a function compiled as C.
#define X(T) {#T, sizeof(T)},
const std::map<std::string, size_t> kCxxSizes = {
    X(lum_devinfo)
    X(PT_PortOperation)
    X(lum_struct)
    X(lum_int_user)
    X(lum_dma_user)
    X(SETUP_PACKET)
    X(USB_TRANSFER_INFO)
    X(StruDevInfo)
    X(USB_DO)
    X(USB_DO_READ_TX)
    X(USB_DO_READ_RX)
    X(USB_AI_SETGAIN)
    X(USB_AI_BINARYIN_TX)
    X(USB_AI_BINARYIN_RX)
    X(USB_MAI_BINARYIN_TX)
    X(USB_MAI_BINARYIN_RX)
    X(USB_MAI_SETGAIN)
    X(USB_MAI_SETGAIN_A)
    X(USB_FAI_INTSTART)
    X(USB_FAI_INTSCAN)
    X(USB_FAI_INTSCAN_A)
    X(USB_FAI_SETPACER)
    X(CJC_TEMP_READ_STRUCT)
    X(USB_AICHLSTATUS_TX)
    X(USB_AICHLSTATUS_RX)
    X(SET_AICHLSTATUS_STRUCT)
    X(USB_AO_CONFIG)
    X(USB_AO_BINARYOUT)
    X(USB_CNT_EVENTSTART)
    X(USB_CNT_EVENTREAD_RX)
    X(USB_CNT_PULSESTART)
    X(USB_CNT_FREQ_READ_Rx)
    X(USB_CAO_READEEP_TX)
    X(USB_CAO_READEEP_RX)
    X(USB_CAO_WRITEEEP)
    X(USB_CAO_SETTRIM)
    X(USB_CAI_READEEP_TX)
    X(USB_CAI_WRITEEEP)
    X(USB_CAI_SETTRIM)
    X(MC51_EE_READ_STRUCT)
    X(MC51_EE_WRITE_STRUCT)
    X(AORANGESET)
    X(PT_AIConfig)
    X(PT_AIBinaryIn)
    X(PT_AIScale)
    X(PT_AIVoltageIn)
    X(PT_MAIConfig)
    X(PT_MAIBinaryIn)
    X(PT_MAIVoltageIn)
    X(PT_TCMuxRead)
    X(PT_AOConfig)
    X(PT_AOBinaryOut)
    X(PT_AOVoltageOut)
    X(PT_AOScale)
    X(PT_AOCurrentOut)
    X(PT_WritePortByte)
    X(PT_WritePortWord)
    X(PT_ReadPortByte)
    X(PT_ReadPortWord)
    X(PT_WritePortDword)
    X(PT_ReadPortDword)
    X(PT_CounterEventStart)
    X(PT_CounterEventRead)
    X(PT_CounterFreqStart)
    X(PT_CounterFreqRead)
    X(PT_CounterPulseStart)
    X(PT_FAIIntStart)
    X(PT_FAIIntScanStart)
    X(PT_FAIDmaStart)
    X(PT_FAIDmaScanStart)
    X(PT_FAIDmaExStart)
    X(PT_FAICheck)
    X(PT_FAITransfer)
    X(PT_FAOScale)
    X(PT_FAOLoad)
    X(PT_FAOCheck)
    X(PT_FAODmaExStart)
    X(PT_EnableEvent)
    X(PT_CheckEvent)
    X(PT_DeviceGetParam)
    X(PT_DeviceSetParam)
    X(USB_DI_TX)
    X(USB_DI_RX)
    X(USB_CNT_EVENTREAD_TX)
    X(USB_CNT_RESET)
    X(USB_CNT_FREQ_READ_Tx)
    X(USB_CNT_FREQSTART)
    X(USB_CAI_READEEP_RX)
};
#undef X

TEST(CHeaders, GiveEveryRecordTheSizeCxxGivesIt) {
  // Equal counts catch a record added to one list but not the other. The lookup below goes from C
  // to C++ and would not notice an extra name in the map.
  ASSERT_EQ(lum_c_record_count, kCxxSizes.size());
  for (size_t i = 0; i < lum_c_record_count; ++i) {
    const LumCRecordSize& r = lum_c_record_sizes[i];
    auto it = kCxxSizes.find(r.name);
    // This has to stop the test, because the next line dereferences the iterator.
    ASSERT_NE(it, kCxxSizes.end()) << r.name;
    EXPECT_EQ(r.size, it->second) << r.name;
  }
}

// The C function stores 0x12 in PortType and masks it with 0x0F, which leaves 2.
TEST(CHeaders, AreUsableFromCCode) { EXPECT_EQ(lum_c_port_request_width(), 2u); }

}  // namespace
