/*
 * The calibration worker: one stage's steps on the board while the caller's thread draws them.
 * It is stopped cooperatively (the stop request is seen before every register access and
 * within 10 ms of any sleep) and always joined before its records are reset, before the
 * procedure returns and before the process ends, so it never outlives what it writes.
 */
#include <string.h>
#include <unistd.h>

#include "cal_core.h"

namespace lum::taviro {

namespace {

constexpr char kPending[] = ".....";

void ResetRecord(CalSession* s, int n) {
  CAL_DATA& r = s->work[n];
  memset(&r, 0, sizeof r);
  r.phandle = s->phandle;
  for (auto& st : r.state) memcpy(st, kPending, sizeof kPending);
  s->shown[n] = r;
}

VOID* RunStage(CalSession* s, int first_step, int last_step) {
  const CalIo io{s, static_cast<INT32S>(reinterpret_cast<DEVICE_DATA*>(s->phandle)->fd)};
  if (!io.sleep_us(100000)) return nullptr;
  for (int step = first_step; step <= last_step && !io.stopped(); ++step) {
    const int record = step - 1;
    if (step == 2)
      CalStep2(io, record);
    else if (step == 5)
      CalStep5(io, record);
    else
      CalStepTwoSearch(io, step, record);
  }
  return nullptr;
}

}  // namespace

VOID* AD_CalDataStage1(VOID* arg) { return RunStage(static_cast<CalSession*>(arg), 2, 6); }
VOID* AD_CalDataStage2(VOID* arg) { return RunStage(static_cast<CalSession*>(arg), 7, 12); }

bool CalStartStage(CalSession* s, int stage) {
  CalStopWorker(s);
  const int first = stage == 1 ? 1 : 6, last = stage == 1 ? 5 : 11;
  pthread_mutex_lock(&s->lock);
  for (int n = first; n <= last; ++n) ResetRecord(s, n);
  pthread_mutex_unlock(&s->lock);
  s->first_record = first;
  s->last_record = last;
  s->stop.store(false);
  if (pthread_create(&s->worker, nullptr, stage == 1 ? AD_CalDataStage1 : AD_CalDataStage2, s) != 0) return false;
  s->running = true;
  return true;
}

VOID CalStopWorker(CalSession* s) {
  if (!s->running) return;
  s->stop.store(true);
  pthread_join(s->worker, nullptr);
  s->running = false;
}

VOID CalSnapshot(CalSession* s, CAL_DATA* out) {
  pthread_mutex_lock(&s->lock);
  memcpy(out, s->shown, sizeof s->shown);
  pthread_mutex_unlock(&s->lock);
}

}  // namespace lum::taviro
