/* Conversations with the Ostrav firmware: commands with status, channel status words, memory words. */
#include <string.h>

#include "Ostrav.h"

namespace lum::ostrav {

// Sends the command, then fetches the module's status word. Transfer failure and module status
// share one return value, so callers compare with ERR_USB_TRANSFER first and treat what remains as
// status, 0 meaning success.
static INT32S command_unlocked(DEVICE_DATA* dev, UsbRequest out, const VOID* payload, INT16U length) {
  INT8U* buf = static_cast<INT8U*>(const_cast<VOID*>(payload));
  if (USBCtrlOut(&dev->usb, out.group, out.command, 0, buf, length) != ERR_NONE) return ERR_USB_TRANSFER;
  INT32U status = 0;
  if (USBCtrlIn(&dev->usb, usbreq::kStatus.group, usbreq::kStatus.command, 0, reinterpret_cast<INT8U*>(&status),
                sizeof status) != ERR_NONE)
    return ERR_USB_TRANSFER;
  return static_cast<INT32S>(LE2BE_DWord(status));
}

// With locked true this function takes the board lock itself; it does not mean that the caller
// already holds it. The lock spans both the command and its status read, so another process using
// the lock cannot collect the wrong status. ERR_DRIVER_IO reports that the lock was not obtained.
INT32S OstravCommand(DEVICE_DATA* dev, UsbRequest out, const VOID* payload, INT16U length, bool locked) {
  if (!locked) return command_unlocked(dev, out, payload, length);
  SemaHold lock(dev->usb.semid);
  if (!lock.held()) return ERR_DRIVER_IO;
  return command_unlocked(dev, out, payload, length);
}

// The module expects big-endian words: on a little-endian host, gain 0x000A leaves as the bytes 00
// 0A.
INT32S OstravCommandWord(DEVICE_DATA* dev, UsbRequest out, INT16U word, bool locked) {
  const INT16U wire = LE2BE_Word(word);
  return OstravCommand(dev, out, &wire, sizeof wire, locked);
}

static INT32S command_dword(DEVICE_DATA* dev, UsbRequest out, INT32U value) {
  const INT32U wire = LE2BE_DWord(value);
  return OstravCommand(dev, out, &wire, sizeof wire, false);
}

// MeasureCJCError brackets its work with these: reset, start, measure, reset. They take no lock.
INT32S StartAIConversion(DEVICE_DATA* dev) { return command_dword(dev, ostreq::kConvStart, 0); }
INT32S ResetAIConversion(DEVICE_DATA* dev) { return command_dword(dev, ostreq::kConvReset, 0); }
INT32S ResetCJCError(DEVICE_DATA* dev) { return command_dword(dev, ostreq::kCjcReset, 0); }

INT32S SetChannelStatus(DEVICE_DATA* dev, INT16U ChlSetCode, INT16U StartChl, INT16U ChlNum, const INT32U* Status) {
  if (ChlNum > kInputs) return -1; /* the record holds eight words */
  SET_AICHLSTATUS_STRUCT rec;
  memset(&rec, 0, sizeof rec);
  // Values fill the record from slot 0 whatever the first channel is: StartChl 3 with ChlNum 1
  // puts Status[0] into ulStatus[0]. Unused slots stay zero.
  for (INT16U i = 0; i < ChlNum; ++i) rec.ulStatus[i] = LE2BE_DWord(Status[i]);
  rec.usChlStatusCode = LE2BE_Word(ChlSetCode);
  rec.usStartChan = LE2BE_Word(StartChl);
  rec.usChanNum = LE2BE_Word(ChlNum);
  const INT32S rc = OstravCommand(dev, ostreq::kChlStatusSet, &rec, sizeof rec, true);
  if (rc == ERR_DRIVER_IO) return rc; /* the lock */
  if (rc == ERR_USB_TRANSFER) return -1;
  // Only the low 16 bits of the status decide, so 0x00010000 counts as success and 0x00000001 as
  // failure.
  return (rc & 0xFFFF) != 0 ? -ERR_DRIVER_IO : 0;
}

INT32S GetChannelStatus(DEVICE_DATA* dev, INT16U ChlSetCode, INT16U StartChl, INT16U ChlNum, INT32U* Status) {
  if (ChlNum > kInputs) return -1;
  USB_AICHLSTATUS_TX tx{LE2BE_Word(ChlSetCode), LE2BE_Word(StartChl), LE2BE_Word(ChlNum)};
  USB_AICHLSTATUS_RX rx;
  memset(&rx, 0, sizeof rx);
  if (USBCtrlOut(&dev->usb, ostreq::kChlStatusAsk.group, ostreq::kChlStatusAsk.command, 0,
                 reinterpret_cast<INT8U*>(&tx), sizeof tx) != ERR_NONE)
    return -1;
  if (USBCtrlIn(&dev->usb, ostreq::kChlStatusAnswer.group, ostreq::kChlStatusAnswer.command, 0,
                reinterpret_cast<INT8U*>(&rx), sizeof rx) != ERR_NONE)
    return -1;
  // Zero reads the same in either byte order, so no swap is needed. Status is written only after
  // this test, which is why callers can pass the handle's cached settings directly.
  if (rx.ulRetCode != 0) return -1;
  for (INT16U i = 0; i < ChlNum; ++i) Status[i] = LE2BE_DWord(rx.ulStatus[i]);
  return 0;
}

// The address and its answer are two transfers; one lock over both keeps another lock holder's
// request from coming between them.
INT32S DirectReadEEData(DEVICE_DATA* dev, INT16U usAddr, INT32U* pulData) {
  SemaHold lock(dev->usb.semid);
  if (!lock.held()) return ERR_DRIVER_IO;
  INT16U addr = LE2BE_Word(usAddr);
  if (USBCtrlOut(&dev->usb, ostreq::kEeAsk.group, ostreq::kEeAsk.command, 0, reinterpret_cast<INT8U*>(&addr),
                 sizeof addr) != ERR_NONE)
    return ERR_USB_TRANSFER;
  MC51_EE_READ_STRUCT rx{};
  if (USBCtrlIn(&dev->usb, ostreq::kEeAnswer.group, ostreq::kEeAnswer.command, 0, reinterpret_cast<INT8U*>(&rx),
                sizeof rx) != ERR_NONE)
    return ERR_USB_TRANSFER;
  if (rx.ulLastError != 0) return ERR_USB_TRANSFER;
  *pulData = LE2BE_DWord(rx.ulEEData);
  return ERR_NONE;
}

INT32S DirectWriteEEData(DEVICE_DATA* dev, INT16U usAddr, INT32U ulData) {
  // The initialisers follow the record's field order: data first, then address.
  MC51_EE_WRITE_STRUCT rec{LE2BE_DWord(ulData), LE2BE_Word(usAddr), 0};
  const INT32S rc = OstravCommand(dev, ostreq::kEeWrite, &rec, sizeof rec, true);
  if (rc == ERR_DRIVER_IO) return rc;
  return rc != 0 ? ERR_USB_TRANSFER : ERR_NONE;
}

INT32S CAI_ZeroCalibration(DEVICE_DATA* dev, INT16U usGain) { return OstravCommandWord(dev, ostreq::kCalZero, usGain, true); }
INT32S CAI_FullCalibration(DEVICE_DATA* dev, INT16U usGain) { return OstravCommandWord(dev, ostreq::kCalFull, usGain, true); }
INT32S CAI_RestoreCalibration(DEVICE_DATA* dev) { return OstravCommandWord(dev, ostreq::kCalRestore, 0, false); }

// The restore command is sent even when the finish command returned a non-zero module status. That
// first status is the result; from the restore, only a transfer failure matters. A lock failure on
// finishing is reported as ERR_USB_TRANSFER and skips the restore.
INT32S Complete_Calibration(DEVICE_DATA* dev) {
  const INT32S status = OstravCommandWord(dev, ostreq::kCalFinish, 0, true);
  if (status == ERR_USB_TRANSFER || status == ERR_DRIVER_IO) return ERR_USB_TRANSFER;
  if (CAI_RestoreCalibration(dev) == ERR_USB_TRANSFER) return ERR_USB_TRANSFER;
  return status;
}

}  // namespace lum::ostrav
