/* The programmed scan: logical channels, scan programming (AIRangeSet) and the pacer limit of
 * the high-gain boards. */
#include "taviro_core.h"

#include <string.h>
#include <unistd.h>

#include "scope.h"
#include "taviro_ai.h"

namespace lum::taviro {

#define TAV_SETTLE_USEC 100000u /* settling time after a scan is programmed */

INT16U TavLogicalCount(const DEVICE_DATA* dev, INT16U phys) {
  INT16U n = 0;
  for (INT16U c = 0; c < phys; c += TavIsDiff(dev, c) ? 2 : 1) n++;
  return n;
}

INT16U TavFirstChannel(const DEVICE_DATA* dev, INT16U start) {
  return ((start & 1u) && TavIsDiff(dev, start)) ? (INT16U)(start - 1u) : start;
}

VOID TavWalk(const DEVICE_DATA* dev, INT16U phys, INT16U start, INT16U num, INT16U* chans) {
  INT16U first = TavFirstChannel(dev, start);
  INT32U taken = 0;
  /* a logical walk of at most P channels visits at most P + 1 physical ones */
  for (INT32U k = 0; taken < num && k <= 2u * phys; k++) {
    INT32U c = first + k;
    while (c >= phys) c -= phys;
    if ((c & 1u) && TavIsDiff(dev, c)) continue; /* negative input of a pair */
    chans[taken++] = (INT16U)c;
  }
}

INT32S AIRangeSet(PTR_T phandle, INT16U start, INT16U num, INT16U* gain_list, INT16U gain_range) {
  DEVICE_DATA* dev = (DEVICE_DATA*)phandle;
  (void)gain_range; /* the gain tables decide */
  const TaviroVariant* v = FindVariant(dev->device_type);
  if (v == NULL) return ERR_BOARD_NOT_SUPPORTED;
  const INT16U phys = v->phys_chans;
  if (start > phys - 1 || num == 0 || num > phys) return ERR_INVALID_CHANNEL;
  if (gain_list == NULL) return ERR_NULL_POINTER;

  WorkArray<INT16U> list(num);
  if (!list) return ERR_MEMORY_ALLOC;
  memcpy(list.get(), gain_list, (size_t)num * sizeof(INT16U));
  if (num > TavLogicalCount(dev, phys)) return ERR_INVALID_CHANNEL;

  const INT32S fd = (INT32S)dev->fd;
  dev->num_chan = num;
  uOutp(fd, TAV_REG_CONTROL, (INT8U)(uInp(fd, TAV_REG_CONTROL) & 0xE0u));

  const INT16U first = TavFirstChannel(dev, start);
  INT32U n = num, idx = 0, c = first;
  for (INT32U k = 0; k < n && idx < num; k++) {
    c = first + k;
    if (c > phys - 1u) c -= phys;
    if ((c & 1u) && TavIsDiff(dev, c)) {
      /* the negative input of a pair: it takes the pair's code but uses no list entry; the
       * code is checked first so that the table never holds one it cannot scale */
      const INT32S rc = CheckGain(phandle, list[idx]);
      if (rc != ERR_NONE) return rc;
      dev->gain_array[c] = list[idx];
      n++;
      continue;
    }
    const INT16U code = list[idx];
    const INT32S rc = CheckGain(phandle, code);
    if (rc != ERR_NONE) return rc;
    dev->gain_array[c] = code;
    INT8U range = (INT8U)(code & 7u);
    if (TavIsDiff(dev, c)) range |= 0x20u;
    if (code > 15u) range |= 0x10u;
    uOutp(fd, TAV_REG_MUX_START, (INT8U)c);
    uOutp(fd, TAV_REG_MUX_STOP, (INT8U)c);
    uOutp(fd, TAV_REG_RANGE, range);
    dev->scan_list[idx] = (INT16U)c;
    idx++;
  }

  const INT16U stop = (INT16U)(TavIsDiff(dev, c) ? c + 1u : c);
  uOutp(fd, TAV_REG_MUX_START, (INT8U)first);
  uOutp(fd, TAV_REG_MUX_STOP, (INT8U)stop);
  usleep(TAV_SETTLE_USEC);
  uOutp(fd, TAV_REG_FIFO_CLEAR, 0);
  uOutp(fd, TAV_REG_FIFO_CLEAR2, 0);
  dev->start_chan = first;
  dev->stop_chan = stop;
  return ERR_NONE;
}

/* rate classes of the high-gain gain codes (gain_box rows, rate_dic values) */
static const INT16U gain_box[4][3] = {{0, 4, 16}, {5, 1, 17}, {6, 2, 18}, {7, 3, 19}};
static const INT32U rate_dic[4] = {100000, 35000, 7000, 770};

/* the rate of the slowest class among the codes of channels 0 to 15 (also codes left from
 * earlier scans: the table is not cleared) */
INT32U GetMaxRate(PTR_T phandle) {
  const DEVICE_DATA* dev = (const DEVICE_DATA*)phandle;
  INT32U rate = 100000;
  for (INT32U row = 0; row < 4; row++) {
    for (INT32U ch = 0; ch < 16; ch++) {
      const INT16U g = dev->gain_array[ch];
      if ((g == gain_box[row][0] || g == gain_box[row][1] || g == gain_box[row][2]) && rate_dic[row] < rate)
        rate = rate_dic[row];
    }
  }
  return rate;
}

}  // namespace lum::taviro
