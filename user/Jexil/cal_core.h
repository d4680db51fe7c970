/*
 * The Jexil automatic calibration: its records, the board access of the worker thread and the
 * steps. The screens (dll_calib.cpp) run on the caller's thread; at most one worker runs a
 * stage's steps and is then the only one to touch the board.
 */
#ifndef JEXIL_CAL_CORE_H
#define JEXIL_CAL_CORE_H

#include <pthread.h>

#include <atomic>

#include "taviro_core.h"

namespace lum::taviro {

/* registers of the calibration (word access, the busy read one byte) */
inline constexpr INT16U JEX_REG_CONVERT = 0;   /* write 0: one conversion; read: the sample */
inline constexpr INT16U JEX_REG_GAIN = 2;      /* a gain code */
inline constexpr INT16U JEX_REG_MUX = 4;       /* start channel (low byte), stop channel (high byte) */
inline constexpr INT16U JEX_REG_CONTROL = 6;   /* write: control; read: bit 8 set while no sample */
inline constexpr INT16U JEX_REG_CLEAR = 8;
inline constexpr INT16U JEX_REG_AO0 = 10;
inline constexpr INT16U JEX_REG_AO_RANGE = 14; /* output range code in both bytes */
inline constexpr INT16U JEX_REG_TRIM = 18;     /* write: selector * 256 + value; read byte: bit 7 busy */

inline constexpr INT16U JEX_CTRL_CALIBRATE = 0x8001; /* software trigger, calibration sources */
inline constexpr INT16U JEX_NO_SAMPLE = 0x0100;
inline constexpr INT8U JEX_TRIM_BUSY = 0x80;

inline constexpr INT16U JEX_MUX_CH0 = 0x0000; /* 0 V */
inline constexpr INT16U JEX_MUX_CH2 = 0x0202; /* the on-board 5 V reference */
inline constexpr INT16U JEX_MUX_CH4 = 0x0404; /* output channel 0 */

/* the board's wait loops are bounded: a stuck bit ends the search it belongs to as failed */
inline constexpr INT32U JEX_MAX_POLLS = 10000;

inline constexpr int kCalSlots = 5;
inline constexpr int kCalRecords = 12; /* record n (1 to 11) belongs to step n + 1 */
inline constexpr int kCalStateLen = 20;

/* the record of one step */
struct CAL_DATA {
  PTR_T phandle;
  INT16U trim_data[kCalSlots];
  FP32 bin_data[kCalSlots];
  FP32 voltage[kCalSlots];
  char state[kCalSlots][kCalStateLen]; /* state0 .. state4 */
};

/* One call of AD_DeviceCalibrate: the records, the worker and how the two threads meet.
 * `work` belongs to the running worker alone; it publishes a record into `shown` under `lock`
 * after each change, and the screen draws from a copy of `shown` taken under the same lock. */
struct CalSession {
  PTR_T phandle;
  CAL_DATA work[kCalRecords];
  CAL_DATA shown[kCalRecords];
  pthread_mutex_t lock;
  pthread_t worker;
  bool running;
  std::atomic<bool> stop;
  int first_record, last_record; /* the records of the running stage */
};

/* The worker's access to the board: every register access first looks at the stop request,
 * sleeps are cut into slices that do too. A false result means the worker was told to stop or
 * the board did not answer within JEX_MAX_POLLS. */
struct CalIo {
  CalSession* session;
  INT32S fd;
  bool stopped() const { return session->stop.load(std::memory_order_relaxed); }
  bool out(INT16U reg, INT16U value) const;
  bool convert(INT16U* sample) const;
  bool check_busy(INT32U* reads) const; /* CheckBusy: reads until bit 7 is clear */
  bool trim(INT16U selector, INT16U value) const;
  bool sleep_us(INT32U usec) const;
  void publish(int record) const; /* the record as the screen is to show it */
};

/* the steps, on the worker's records; each returns early when the worker is stopped */
VOID CalStep2(const CalIo& io, int record);
VOID CalStep5(const CalIo& io, int record);
VOID CalStepTwoSearch(const CalIo& io, int step, int record);

/* one trim search on the current source: 0, or 71 */
INT32U AdCal(const CalIo& io, int record, INT16U cmd, INT16U range, FP32 ref_code, INT16U* cal_ret, int slot);
/* one output calibration type into `slot`: AdCal's result */
INT32S DaCal(const CalIo& io, int record, INT16U cal_type, int slot);

/* the worker bodies: `arg` is the session */
VOID* AD_CalDataStage1(VOID* arg);
VOID* AD_CalDataStage2(VOID* arg);

/* a stage's worker: reset its records, start it (false when it cannot be created); stop: request,
 * join, so that nothing touches the records or the board afterwards */
bool CalStartStage(CalSession* s, int stage);
VOID CalStopWorker(CalSession* s);
/* the procedure (0 when the user leaves it, 101 when no worker can be started) and Exit: the
 * worker joined, the control register cleared, the cursor shown, the process ended */
INT32S AD_DeviceCalibrate(PTR_T phandle);
__attribute__((noreturn)) VOID CalStop(PTR_T phandle);

/* a copy of the records as published */
VOID CalSnapshot(CalSession* s, CAL_DATA* out);

}  // namespace lum::taviro

#endif
