/* Polled analog input: the host operations. */
#include "taviro_core.h"

#include <string.h>

#include "scope.h"
#include "taviro_ai.h"

namespace lum::taviro {

// Only modes 0 and 1 pass; the type is unsigned, so no lower bound is needed.
static INT32S CheckTrigMode(INT16U mode) { return mode <= 1 ? ERR_NONE : ERR_INVALID_TRIGGER_MODE; }

/* NumChan logical channels from StartChan exist on the board */
static INT32S CheckScan(const DEVICE_DATA* dev, const TaviroVariant* v, INT16U start, INT16U num) {
  // The start is held against the physical inputs but the count against the logical channels,
  // which depend on the device record. The sum of the two is not limited here: TavWalk turns the
  // pair into a channel list. Refusing 0 means the callers' loops run at least once.
  if (num == 0 || start > v->phys_chans - 1 || num > TavLogicalCount(dev, v->phys_chans)) return ERR_INVALID_CHANNEL;
  return ERR_NONE;
}

DLL_EXPORT INT32S DLL_AIConfig(PTR_T phandle, PT_AIConfig* lpAIConfig) {
  DEVICE_DATA* dev = (DEVICE_DATA*)phandle;
  if (dev == NULL) return ERR_INVALID_HANDLE;
  if (lpAIConfig == NULL) return ERR_INVALID_PARAM;
  if (FindVariant(dev->device_type) == NULL) return ERR_BOARD_NOT_SUPPORTED;
  // AIRangeSet takes a list of gains, so a single channel is passed as a list of one held in this
  // local.
  INT16U gain = lpAIConfig->DasGain;
  return AIRangeSet(phandle, lpAIConfig->DasChan, 1, &gain, 0);
}

DLL_EXPORT INT32S DLL_MAIConfig(PTR_T phandle, PT_MAIConfig* lpMAIConfig) {
  DEVICE_DATA* dev = (DEVICE_DATA*)phandle;
  if (dev == NULL) return ERR_INVALID_HANDLE;
  if (lpMAIConfig == NULL) return ERR_INVALID_PARAM;
  if (FindVariant(dev->device_type) == NULL) return ERR_BOARD_NOT_SUPPORTED;
  // Start, count and gain list go on exactly as the caller gave them; only the handle, the record
  // and the board type are tested in this function.
  return AIRangeSet(phandle, lpMAIConfig->StartChan, lpMAIConfig->NumChan, lpMAIConfig->GainArray, 0);
}

DLL_EXPORT INT32S DLL_AIBinaryIn(PTR_T phandle, PT_AIBinaryIn* lpAIBinaryIn) {
  DEVICE_DATA* dev = (DEVICE_DATA*)phandle;
  if (dev == NULL) return ERR_INVALID_HANDLE;
  if (lpAIBinaryIn == NULL || lpAIBinaryIn->reading == NULL) return ERR_INVALID_PARAM;
  const TaviroVariant* v = FindVariant(dev->device_type);
  if (v == NULL) return ERR_BOARD_NOT_SUPPORTED;
  // A single read addresses a physical input directly, without the logical channel walk that the
  // multi-channel calls use.
  if (lpAIBinaryIn->chan >= v->phys_chans) return ERR_INVALID_CHANNEL;
  INT32S rc = CheckTrigMode(lpAIBinaryIn->TrigMode);
  if (rc != ERR_NONE) return rc;
  /* the raw word is handed out whole: bits above the sample are the caller's to mask */
  return AIBinaryIn(phandle, lpAIBinaryIn->TrigMode, lpAIBinaryIn->chan, lpAIBinaryIn->reading);
}

DLL_EXPORT INT32S DLL_AIScale(PTR_T phandle, PT_AIScale* lpAIScale) {
  // The board type is not looked up here, so this call does not itself refuse an unknown type as
  // the other operations do.
  if (phandle == 0) return ERR_INVALID_HANDLE;
  if (lpAIScale == NULL) return ERR_INVALID_PARAM;
  if (lpAIScale->voltage == NULL) return ERR_NULL_POINTER;
  /* MaxCount is not used: the converter's full scale decides */
  return AIScale((DEVICE_DATA*)phandle, lpAIScale->reading, lpAIScale->MaxVolt, lpAIScale->offset,
                 lpAIScale->voltage);
}

DLL_EXPORT INT32S DLL_AIVoltageIn(PTR_T phandle, PT_AIVoltageIn* lpAIVoltageIn) {
  DEVICE_DATA* dev = (DEVICE_DATA*)phandle;
  if (dev == NULL) return ERR_INVALID_HANDLE;
  if (lpAIVoltageIn == NULL) return ERR_INVALID_PARAM;
  const TaviroVariant* v = FindVariant(dev->device_type);
  if (v == NULL) return ERR_BOARD_NOT_SUPPORTED;
  if (lpAIVoltageIn->chan >= v->phys_chans) return ERR_INVALID_CHANNEL;
  // The gain must pass before GetScaleInfo is asked about it below, since that function returns
  // nothing and could not report a bad one.
  INT32S rc = CheckGain(phandle, lpAIVoltageIn->gain);
  if (rc != ERR_NONE) return rc;
  rc = CheckTrigMode(lpAIVoltageIn->TrigMode);
  if (rc != ERR_NONE) return rc;
  /* before the conversion: a refused call must not move the scan on */
  if (lpAIVoltageIn->voltage == NULL) return ERR_NULL_POINTER;
  INT16U raw = 0;
  rc = AIBinaryIn(phandle, lpAIVoltageIn->TrigMode, lpAIVoltageIn->chan, &raw);
  if (rc != ERR_NONE) return rc;
  FP32 max_volt = 0.0f, offset = 0.0f;
  GetScaleInfo(phandle, lpAIVoltageIn->gain, &max_volt, &offset);
  // The offset arrives as a float but AIScale takes an integer, so the cast drops any fraction; a
  // whole value such as 2048.0f becomes 2048 unchanged.
  return AIScale(dev, raw, max_volt, (INT16U)offset, lpAIVoltageIn->voltage);
}

DLL_EXPORT INT32S DLL_MAIBinaryIn(PTR_T phandle, PT_MAIBinaryIn* lpMAIBinaryIn) {
  DEVICE_DATA* dev = (DEVICE_DATA*)phandle;
  if (dev == NULL) return ERR_INVALID_HANDLE;
  if (lpMAIBinaryIn == NULL || lpMAIBinaryIn->ReadingArray == NULL) return ERR_INVALID_PARAM;
  const TaviroVariant* v = FindVariant(dev->device_type);
  if (v == NULL) return ERR_BOARD_NOT_SUPPORTED;
  INT32S rc = CheckScan(dev, v, lpMAIBinaryIn->StartChan, lpMAIBinaryIn->NumChan);
  if (rc != ERR_NONE) return rc;
  rc = CheckTrigMode(lpMAIBinaryIn->TrigMode);
  if (rc != ERR_NONE) return rc;

  // The list has a fixed size, so the logical count that CheckScan allows must never exceed
  // TAV_MAX_CHANS.
  INT16U chans[TAV_MAX_CHANS];
  TavWalk(dev, v->phys_chans, lpMAIBinaryIn->StartChan, lpMAIBinaryIn->NumChan, chans);
  for (INT16U i = 0; i < lpMAIBinaryIn->NumChan; i++) {
    // Entry i of the result belongs to the i-th channel of the walk, not to channel i. A failure
    // ends the scan at once and leaves the earlier readings in the caller's array.
    rc = AIBinaryIn(phandle, lpMAIBinaryIn->TrigMode, chans[i], &lpMAIBinaryIn->ReadingArray[i]);
    if (rc != ERR_NONE) return rc;
  }
  return ERR_NONE;
}

DLL_EXPORT INT32S DLL_MAIVoltageIn(PTR_T phandle, PT_MAIVoltageIn* lpMAIVoltageIn) {
  DEVICE_DATA* dev = (DEVICE_DATA*)phandle;
  if (dev == NULL) return ERR_INVALID_HANDLE;
  if (lpMAIVoltageIn == NULL) return ERR_INVALID_PARAM;
  const TaviroVariant* v = FindVariant(dev->device_type);
  if (v == NULL) return ERR_BOARD_NOT_SUPPORTED;
  // Taken once, so that the check, the allocations, the copy and the loop all work with the same
  // count.
  const INT16U num = lpMAIVoltageIn->NumChan;
  INT32S rc = CheckScan(dev, v, lpMAIVoltageIn->StartChan, num);
  if (rc != ERR_NONE) return rc;
  // The two missing arrays give different codes: no gains is ERR_INVALID_GAIN, no voltages is
  // ERR_INVALID_PARAM. Both are tested after the channels, so a bad scan is reported first.
  if (lpMAIVoltageIn->GainArray == NULL) return ERR_INVALID_GAIN;
  if (lpMAIVoltageIn->VoltageArray == NULL) return ERR_INVALID_PARAM;
  rc = CheckTrigMode(lpMAIVoltageIn->TrigMode);
  if (rc != ERR_NONE) return rc;

  WorkArray<INT16U> gains(num);
  WorkArray<INT16U> raw(num);
  if (!gains || !raw) return ERR_MEMORY_ALLOC;
  // The loop writes voltages while it still needs gains. Working from a copy keeps the gains as
  // they were on entry, even if the caller's two arrays overlap.
  memcpy(gains.get(), lpMAIVoltageIn->GainArray, (size_t)num * sizeof(INT16U));

  INT16U chans[TAV_MAX_CHANS];
  TavWalk(dev, v->phys_chans, lpMAIVoltageIn->StartChan, num, chans);
  for (INT16U i = 0; i < num; i++) {
    const INT16U g = gains[i];
    // Gains are checked one by one as the scan proceeds, not up front. With a bad third gain, the
    // first two channels have already been converted and their voltages stored when the call
    // returns the error.
    rc = CheckGain(phandle, g);
    if (rc != ERR_NONE) break;
    rc = AIBinaryIn(phandle, lpMAIVoltageIn->TrigMode, chans[i], &raw[i]);
    if (rc != ERR_NONE) break;
    FP32 max_volt = 0.0f, offset = 0.0f;
    GetScaleInfo(phandle, g, &max_volt, &offset);
    rc = AIScale(dev, raw[i], max_volt, (INT16U)offset, &lpMAIVoltageIn->VoltageArray[i]);
    if (rc != ERR_NONE) break;
  }
  // Holds ERR_NONE after a full scan, otherwise the first failure, which left the loop by break.
  return rc;
}

/* exported for hosts that look it up; these boards have no thermocouple multiplexer */
DLL_EXPORT INT32S DLL_TCMuxRead(PTR_T phandle, PT_TCMuxRead* lpTCMuxRead) {
  const DEVICE_DATA* dev = (const DEVICE_DATA*)phandle;
  if (dev == NULL) return ERR_INVALID_HANDLE;
  if (lpTCMuxRead == NULL) return ERR_INVALID_PARAM;
  // Success here only says that the type is known: nothing is read and the caller's record is left
  // untouched. With tcmux_known_ok at 0, known types would get ERR_BOARD_NOT_SUPPORTED as well.
  if (kBoard.tcmux_known_ok && FindVariant(dev->device_type) != NULL) return ERR_NONE;
  return ERR_BOARD_NOT_SUPPORTED;
}

}  // namespace lum::taviro
