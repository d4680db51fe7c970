/* One conversion of the programmed scan: software or external trigger. */
#include "taviro_core.h"

#include "taviro_ai.h"

namespace lum::taviro {

#define TAV_CTRL_SOFTWARE 0x01u
#define TAV_CTRL_EXTERNAL 0x0Cu
#define TAV_STATUS_EMPTY 0x01u
#define TAV_HG_DELAY 500u /* high-gain amplifiers settle for this many dummy reads */

INT32S GetOneSample(DEVICE_DATA* privdata, INT16U delaytime, INT16U* pbuf) {
  const TaviroVariant* v = FindVariant(privdata->device_type);
  if (v == NULL) return ERR_BOARD_NOT_SUPPORTED;
  const INT32S fd = (INT32S)privdata->fd;
  if (v->high_gain) delaytime = TAV_HG_DELAY;
  if (v->corvix) uOutp(fd, TAV_REG_FIFO_CLEAR2, 1);

  uOutp(fd, TAV_REG_AD_DATA, 1);
  for (INT32U polls = 0; uInp(fd, TAV_REG_STATUS) & TAV_STATUS_EMPTY; polls++) {
    if (polls == kBoard.soft_polls) return ERR_TIMEOUT;
  }
  for (INT32U i = 1; i < delaytime; i++) (void)uInp(fd, TAV_REG_FIFO_CLEAR);
  *pbuf = uInpw(fd, TAV_REG_AD_DATA);
  return ERR_NONE;
}

INT32S TavConvert(DEVICE_DATA* dev, INT16U trigmode, INT16U* reading) {
  const INT32S fd = (INT32S)dev->fd;
  if (trigmode == 0) {
    uOutpw(fd, TAV_REG_CONTROL, (INT16U)((uInpw(fd, TAV_REG_CONTROL) & TAV_CTRL_COUNTER_EXT) | TAV_CTRL_SOFTWARE));
    INT32S rc = GetOneSample(dev, 0, reading);
    if (rc != ERR_NONE) return rc; /* the converter stays in software mode */
    uOutpw(fd, TAV_REG_CONTROL, (INT16U)(uInpw(fd, TAV_REG_CONTROL) & TAV_CTRL_COUNTER_EXT));
    return ERR_NONE;
  }
  uOutpw(fd, TAV_REG_CONTROL, (INT16U)((uInpw(fd, TAV_REG_CONTROL) & TAV_CTRL_COUNTER_EXT) | TAV_CTRL_EXTERNAL));
  INT8U got = 0;
  for (INT32U i = 0; i < kBoard.ext_polls; i++) {
    if (!(uInp(fd, TAV_REG_STATUS) & TAV_STATUS_EMPTY)) {
      *reading = uInpw(fd, TAV_REG_AD_DATA);
      got = 1;
      break;
    }
  }
  uOutpw(fd, TAV_REG_CONTROL, (INT16U)(uInpw(fd, TAV_REG_CONTROL) & TAV_CTRL_COUNTER_EXT));
  return got ? ERR_NONE : ERR_TIMEOUT;
}

INT32S AIBinaryIn(PTR_T phandle, INT16U trigmode, INT16U channel, INT16U* reading) {
  DEVICE_DATA* dev = (DEVICE_DATA*)phandle;
  (void)channel; /* the sample is the next one of the programmed scan */
  INT32S rc = TavConvert(dev, trigmode, reading);
  if (rc != ERR_TIMEOUT || trigmode == 0) return rc;

  /* No trigger came: program the scan again so the next conversion starts at its first
   * channel, each channel keeping its own code. */
  const TaviroVariant* v = FindVariant(dev->device_type);
  if (v == NULL) return ERR_BOARD_NOT_SUPPORTED;
  INT16U chans[TAV_MAX_CHANS] = {0};
  INT16U gains[TAV_MAX_CHANS] = {0};
  INT16U num = dev->num_chan <= v->phys_chans ? dev->num_chan : v->phys_chans;
  TavWalk(dev, v->phys_chans, dev->start_chan, num, chans);
  for (INT16U i = 0; i < num; i++) gains[i] = dev->gain_array[chans[i]];
  rc = AIRangeSet(phandle, dev->start_chan, dev->num_chan, gains, v->belvane ? 16 : 32);
  return rc != ERR_NONE ? rc : ERR_TIMEOUT;
}

}  // namespace lum::taviro
