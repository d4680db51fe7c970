/*
 * The vendor-request protocol of the Lumetric USB modules: request numbers, and the layout of
 * the SETUP record, the transfer request and the payload records (declared in lumdevice.h) as
 * the kernel driver and the firmware see them. Shared by every USB plug-in.
 */
#ifndef LUM_USBINFO_H
#define LUM_USBINFO_H

#include <stddef.h>

#include "lumdevice.h"

namespace lum {

/* one vendor request: bRequest (group) and wValue (command) */
struct UsbRequest {
  INT8U group;
  INT16U command;
};

/* The request table (group/command). */
namespace usbreq {
// A command number means nothing without its group: 1 is used in groups 1, 2, 3 and 4. The pair
// therefore travels as one UsbRequest until the SETUP record is filled.
constexpr UsbRequest kDoWrite{1, 1}, kDoReadAsk{1, 2}, kDoReadAnswer{1, 3}, kDiAsk{1, 4}, kDiAnswer{1, 5};
constexpr UsbRequest kAiSetGain{2, 1}, kAiConvert{2, 2}, kAiResult{2, 3}, kMaiConvert{2, 4}, kMaiResult{2, 5};
constexpr UsbRequest kMaiSetGain{2, 6}, kFaiIntStart{2, 7}, kFaiStop{2, 8}, kFaiIntScan{2, 9}, kFaiSetPacer{2, 10};
constexpr UsbRequest kFaiDrain{2, 11}, kFaiGo{2, 48};
constexpr UsbRequest kAoConfig{3, 1}, kAoBinaryOut{3, 2};
constexpr UsbRequest kCntEventStart{4, 1}, kCntEventAsk{4, 2}, kCntEventAnswer{4, 3}, kCntReset{4, 4};
constexpr UsbRequest kCntPulseStart{4, 5}, kCntFreqStart{4, 6}, kCntFreqAsk{4, 7}, kCntFreqAnswer{4, 8};
constexpr UsbRequest kBoardClock{4, 9};
// UsbCommand reads kStatus right after its OUT request, as one 32-bit word.
constexpr UsbRequest kStatus{127, 3}, kVersion{127, 5}, kStopFlags{127, 14};
}  // namespace usbreq

// The two request types differ only in bit 7, the direction: 0x40 | 0x80 = 0xC0.
constexpr INT8U kUsbRequestIn = 0xC0;  /* vendor, device-to-host, recipient device */
constexpr INT8U kUsbRequestOut = 0x40; /* vendor, host-to-device, recipient device */
constexpr INT16U kUsbVersionLength = 64;

/* ---------------------------------------------------------------- layouts the firmware relies on */
static_assert(sizeof(SETUP_PACKET) == 8 && offsetof(SETUP_PACKET, wValue) == 2 &&
              offsetof(SETUP_PACKET, wIndex) == 4 && offsetof(SETUP_PACKET, wLength) == 6);
static_assert(offsetof(USB_TRANSFER_INFO, pBuffer) == 8);
#if defined(__i386__)
// The total depends on the pointer width: 8 bytes of SETUP plus a 4-byte pointer make 12 here,
// while an 8-byte pointer would make 16.
static_assert(sizeof(USB_TRANSFER_INFO) == 12);
#endif
// GetDeviceBoardID reads an array of these records, so 180 is also the stride; a wrong size would
// shift each entry after the first. The name runs from 60 to 160, the 100 characters that
// names_node may compare.
static_assert(sizeof(StruDevInfo) == 180 && offsetof(StruDevInfo, device_node_name) == 60 &&
              offsetof(StruDevInfo, board_id) == 160 && offsetof(StruDevInfo, slot) == 176 &&
              offsetof(StruDevInfo, bus) == 178);
// Payloads are sent as raw memory with no field-by-field packing, so a changed field or new
// padding would move what the module reads. These checks turn that into a compile error.
static_assert(sizeof(USB_DO) == 8 && offsetof(USB_DO, ulData) == 4);
static_assert(sizeof(USB_DO_READ_TX) == 4);
static_assert(sizeof(USB_DO_READ_RX) == 12 && offsetof(USB_DO_READ_RX, usSize) == 4 &&
              offsetof(USB_DO_READ_RX, ulData) == 8);
static_assert(sizeof(USB_AI_SETGAIN) == 6 && offsetof(USB_AI_SETGAIN, usChanConfig) == 4);
static_assert(sizeof(USB_AI_BINARYIN_TX) == 4 && sizeof(USB_AI_BINARYIN_RX) == 8);
static_assert(sizeof(USB_MAI_BINARYIN_TX) == 8 && offsetof(USB_MAI_BINARYIN_TX, usStopChan) == 6);
static_assert(sizeof(USB_MAI_BINARYIN_RX) == 68 && offsetof(USB_MAI_BINARYIN_RX, ulData) == 4);
// From the gain array to the end there are 32 bytes both here (40 - 8) and in the _A record (36 -
// 4). Only the part before it differs, so the two records are not interchangeable.
static_assert(sizeof(USB_MAI_SETGAIN) == 40 && offsetof(USB_MAI_SETGAIN, usStopChan) == 6 &&
              offsetof(USB_MAI_SETGAIN, usGainArray) == 8);
static_assert(sizeof(USB_MAI_SETGAIN_A) == 36 && offsetof(USB_MAI_SETGAIN_A, usGainArray) == 4);
static_assert(sizeof(USB_FAI_INTSTART) == 24 && offsetof(USB_FAI_INTSTART, ulConvNum) == 8 &&
              offsetof(USB_FAI_INTSTART, ulSampleRate) == 16 && offsetof(USB_FAI_INTSTART, usChanConfig) == 20);
// The same pattern as the MAI gain records: 56 - 24 and 52 - 20 both leave 32 bytes from the gain
// array on.
static_assert(sizeof(USB_FAI_INTSCAN) == 56 && offsetof(USB_FAI_INTSCAN, usStopChan) == 22 &&
              offsetof(USB_FAI_INTSCAN, usGainArray) == 24);
static_assert(sizeof(USB_FAI_INTSCAN_A) == 52 && offsetof(USB_FAI_INTSCAN_A, usGainArray) == 20);
static_assert(sizeof(USB_FAI_SETPACER) == 8 && offsetof(USB_FAI_SETPACER, ulSampleRate) == 4);
static_assert(sizeof(USB_AO_CONFIG) == 6 && sizeof(USB_AO_BINARYOUT) == 4);
static_assert(sizeof(USB_CNT_EVENTSTART) == 2);
static_assert(sizeof(USB_CNT_EVENTREAD_RX) == 12 && offsetof(USB_CNT_EVENTREAD_RX, usOverflow) == 8);
static_assert(sizeof(USB_CNT_PULSESTART) == 16 && offsetof(USB_CNT_PULSESTART, Context) == 4);
static_assert(sizeof(USB_CNT_FREQ_READ_Rx) == 16 && offsetof(USB_CNT_FREQ_READ_Rx, Context) == 4);
// A size of 10 or 6 is possible only with an alignment of at most 2, so an ordinary 32-bit member
// added to such a record would break the check.
static_assert(sizeof(USB_CAO_READEEP_TX) == 8 && sizeof(USB_CAO_READEEP_RX) == 8 && sizeof(USB_CAO_WRITEEEP) == 10);
static_assert(sizeof(USB_CAO_SETTRIM) == 6 && sizeof(USB_CAI_READEEP_TX) == 4 && sizeof(USB_CAI_WRITEEEP) == 6);
static_assert(sizeof(USB_CAI_SETTRIM) == 4 && sizeof(AORANGESET) == 16);

}  // namespace lum

#endif
