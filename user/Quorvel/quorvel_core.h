// drv_quorvel: the device record, the counter block's registers and the workers shared by the
// plug-in's sources.
//
// The board is a digital I/O module (one input port at 0x01, one output port at 0x00) with an
// eight-counter block. Counter n occupies 8 bytes from 8n (mode word, load word, hold word,
// command byte); 0x20 is the command strobe (a byte; the word at 0x20 is counter 4's mode);
// 0x50 + 2k is frequency output k. Frequency is measured on counter pairs (c even, c + 1), by
// the caller and by up to four background threads per pair.
//
// Threads and the record: a measurement thread gets its slot (device, counter, role) as its
// argument; everything it reads was prepared before it was created. It publishes freq_record
// and err_num atomically and sets its finished flag last (release). It changes the frequency
// outputs and freq_src only under `out_mu`. Cancellation is deferred and enabled only while
// the thread sleeps, so a cancelled thread never leaves a register sequence half issued.
// Whoever ends a thread (reset, a new start, PWM input, close) joins it.
#ifndef QUORVEL_CORE_H
#define QUORVEL_CORE_H

#include <pthread.h>

#include <atomic>

#include "plugin.h"
#include "quorvel_tables.h"

namespace lum::quorvel {

inline constexpr unsigned kCounters = 8;
inline constexpr INT32U kEventType = 114;  // the board's one event

// ---------------------------------------------------------------- registers
inline constexpr INT16U kRegDo = 0x00, kRegDi = 0x01, kRegStrobe = 0x20, kRegFreqOut0 = 0x50;
inline constexpr INT16U RegMode(unsigned c) { return static_cast<INT16U>(8 * c); }
inline constexpr INT16U RegLoad(unsigned c) { return static_cast<INT16U>(8 * c + 2); }
inline constexpr INT16U RegHold(unsigned c) { return static_cast<INT16U>(8 * c + 4); }
inline constexpr INT16U RegCommand(unsigned c) { return static_cast<INT16U>(8 * c + 6); }
inline constexpr INT16U RegFreqOut(unsigned k) { return static_cast<INT16U>(kRegFreqOut0 + 2 * k); }
inline constexpr INT8U Mask(unsigned c) { return static_cast<INT8U>(1u << c); }
inline constexpr INT8U PairMask(unsigned c) { return static_cast<INT8U>(Mask(c) | Mask(c + 1)); }
// the frequency output that clocks the gate of pair c
inline constexpr unsigned GateOutput(unsigned c) { return 4 + c / 2; }

enum Command : INT8U { kCmdStop = 0, kCmdArm = 1, kCmdStart = 4, kCmdLoadStart = 5, kCmdLatch = 6, kCmdReset = 7 };

// cnt_src: what a counter is used for
enum Use : INT16U { kIdle = 0, kUseEvent = 1, kUseFreq = 2, kUsePulse = 4, kUsePwm = 8, kUsePwmIn = 0x40 };
// freq_src: state of a frequency output
enum OutBits : INT16U {
  kOutGate = 0x02, kOutPulse = 0x04, kOutPwm = 0x08, kOutStarted = 0x10, kOutPwmRequested = 0x20, kOutPwmIn = 0x40
};

// ---------------------------------------------------------------- measurement threads
enum class Role : INT8U { High = 0, Mid, Low, Manual };
inline constexpr unsigned kRoles = 4;

struct DEVICE_DATA;
struct MeasureThread;
using ThreadBody = VOID (*)(MeasureThread*);
// One background measurement of a counter pair; lives in the device record.
struct MeasureThread {
  ThreadBody body;
  DEVICE_DATA* dev;
  INT16U counter;   // the even counter of the pair, fixed at creation
  Role role;
  INT8U exists;     // created and not yet joined (only the creating and ending side write it)
  INT16U finished;  // set to 1 by the thread as its last step (atomic access)
  FP32 gate_ms;     // manual thread: its gate period, fixed at creation
  pthread_t tid;
};

// ---------------------------------------------------------------- the device record
struct DEVICE_DATA {
  LUM_DEVICE_HEAD_FIELDS
  MeasureThread threads[kCounters][kRoles];  // tid_high/mid/low/manual with their finished flags
  INT16U freq_low_flag[kCounters];   // switches to the slow pulse-width method in this measurement
  INT16U freq_mid_flag[kCounters];   // 1 when the mid thread ended (atomic access)
  INT16U freq_high_flag[kCounters];  // 1 when the high thread ended (atomic access)
  INT16U stop_high_flag[kCounters], stop_mid_flag[kCounters];  // stop requests (atomic access)
  INT8U pwm_set_flag[kCounters];
  INT32U reenter_flag;               // gate-range selections so far
  INT8U pwm_cyclic[kCounters];
  INT16U freq_measure[kCounters];    // by counter / 2: pair used by a coarse measurement
  INT16U clk_src, divisor;           // the last frequency output request (under out_mu)
  INT16U cnt_mode[kCounters];
  INT16U cnt_val[kCounters];
  INT16U gate_val[kCounters];
  INT16U gate_level;
  INT16U channel;                    // counter of the thread created last
  INT16U cnt_src[kCounters];
  INT16U cnt_cfg_flag[kCounters];
  INT16U freq_src[kCounters];        // under out_mu
  FP32 gate_period[kCounters];
  FP32 clk_rate[kCounters];
  FP32 freq_record[kCounters];       // published frequency (atomic access)
  FP32 freq[kCounters];              // working estimate; the thread's own while one runs
  FP32 pwm_high_val[kCounters], pwm_low_val[kCounters];
  INT32U pwm_clk_rate[kCounters];
  INT32S err_num[kCounters];         // atomic access
  pthread_mutex_t out_mu;            // frequency outputs and freq_src
};

// relaxed/acquire/release access to fields shared with the threads
template <class T>
inline T Load(const T& field) { return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_acquire); }
template <class T>
inline void Store(T& field, T value) { std::atomic_ref<T>(field).store(value, std::memory_order_release); }

inline INT32S Fd(const DEVICE_DATA* dev) { return static_cast<INT32S>(dev->fd); }

// ---------------------------------------------------------------- register sequences (cnt_regs.cpp)
// write x to the command register of c and Mask(c) to the strobe
VOID IssueCommand(DEVICE_DATA* dev, unsigned c, INT8U cmd);
// write x to both command registers of the pair and the pair mask to the strobe
VOID IssuePairCommand(DEVICE_DATA* dev, unsigned c, INT8U cmd);
VOID CounterStart(DEVICE_DATA* dev, unsigned c);
// write 0 then 7 to the command register and Mask(c) to the strobe
VOID ResetCounterRegs(DEVICE_DATA* dev, unsigned c);
INT32S FreqOutStart(DEVICE_DATA* dev, unsigned k, INT16U divider, INT16U code);
INT32S FreqOutClock(DEVICE_DATA* dev, unsigned k, const Clock& clock);  // a divided clock on output k
VOID FreqOutReset(DEVICE_DATA* dev, unsigned k);
// freq_src updates under out_mu
VOID OutStateSet(DEVICE_DATA* dev, unsigned k, INT16U value);
VOID OutStateOr(DEVICE_DATA* dev, unsigned k, INT16U bits);
INT16U OutState(DEVICE_DATA* dev, unsigned k);
// resets output k when its state has any of `bits` (one step under out_mu)
VOID FreqOutResetIf(DEVICE_DATA* dev, unsigned k, INT16U bits);
// who sleeps: the caller's thread keeps its own cancellation setting; a measurement thread can
// be cancelled in its sleeps and nowhere else
enum class Caller : bool { Host, Thread };
VOID SleepMs(double ms, Caller who);

// ---------------------------------------------------------------- threads (cnt_threads.cpp)
MeasureThread& Slot(DEVICE_DATA* dev, unsigned c, Role role);
bool ThreadExists(DEVICE_DATA* dev, unsigned c, Role role);
// creates the thread of the role for pair c; 101 when it cannot be created
INT32S StartThread(DEVICE_DATA* dev, unsigned c, Role role, ThreadBody body);
// joins a finished thread of the role; true when one was reaped
bool ReapThread(DEVICE_DATA* dev, unsigned c, Role role);
// waits for the thread of the role to end by itself (for the single-shot low and manual threads)
VOID AwaitThread(DEVICE_DATA* dev, unsigned c, Role role);
// ends the thread of the role (cancel unless finished, then join); -1 when it cannot be cancelled
INT32S StopThread(DEVICE_DATA* dev, unsigned c, Role role);
// ends every thread of pair c; -1 when one cannot be cancelled
INT32S StopPairThreads(DEVICE_DATA* dev, unsigned c);

// ---------------------------------------------------------------- frequency measurement (cnt_freq.cpp)
INT32S CounterFreqStart(DEVICE_DATA* dev, unsigned c, FP32 gate_period);
INT32S CounterFreqRead(DEVICE_DATA* dev, unsigned c, FP32* freq);
INT32S FreqRead(DEVICE_DATA* dev, unsigned c);
INT32S CounterReset(DEVICE_DATA* dev, unsigned c);

}  // namespace lum::quorvel

#endif
