// The measurement threads' slots: creation, reaping and ending, always with a join.
#include <errno.h>
#include <stdio.h>

#include "quorvel_core.h"

namespace lum::quorvel {

namespace {

// Every measurement thread: cancellation deferred and disabled except in its sleeps (SleepMs);
// the finished flag is its last step.
void* ThreadMain(void* arg) {
  MeasureThread* t = static_cast<MeasureThread*>(arg);
  pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, nullptr);
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
  t->body(t);
  Store<INT16U>(t->finished, 1);
  return nullptr;
}

}  // namespace

MeasureThread& Slot(DEVICE_DATA* dev, unsigned c, Role role) { return dev->threads[c][static_cast<unsigned>(role)]; }

bool ThreadExists(DEVICE_DATA* dev, unsigned c, Role role) { return Slot(dev, c, role).exists != 0; }

INT32S StartThread(DEVICE_DATA* dev, unsigned c, Role role, ThreadBody body) {
  MeasureThread& t = Slot(dev, c, role);
  t.body = body;
  t.dev = dev;
  t.counter = static_cast<INT16U>(c);
  t.role = role;
  Store<INT16U>(t.finished, 0);
  // Marked before the thread runs, so that it sees itself as existing.
  t.exists = 1;
  dev->channel = static_cast<INT16U>(c);
  if (pthread_create(&t.tid, nullptr, ThreadMain, &t) != 0) {
    t.exists = 0;
    return ERR_DRIVER_IO;
  }
  return ERR_NONE;
}

bool ReapThread(DEVICE_DATA* dev, unsigned c, Role role) {
  MeasureThread& t = Slot(dev, c, role);
  if (!t.exists || !Load(t.finished)) return false;
  pthread_join(t.tid, nullptr);
  t.exists = 0;
  Store<INT16U>(t.finished, 0);
  return true;
}

VOID AwaitThread(DEVICE_DATA* dev, unsigned c, Role role) {
  MeasureThread& t = Slot(dev, c, role);
  if (!t.exists) return;
  pthread_join(t.tid, nullptr);
  t.exists = 0;
  Store<INT16U>(t.finished, 0);
}

INT32S StopThread(DEVICE_DATA* dev, unsigned c, Role role) {
  MeasureThread& t = Slot(dev, c, role);
  if (!t.exists) return ERR_NONE;
  if (!Load(t.finished)) {
    const int rc = pthread_cancel(t.tid);
    // ESRCH: the thread has just ended by itself; the join below collects it.
    if (rc != 0 && rc != ESRCH) {
      printf("pthread cancel failed!\n");
      return ERR_GENERAL_FAILURE;
    }
  }
  pthread_join(t.tid, nullptr);
  t.exists = 0;
  Store<INT16U>(t.finished, 0);
  return ERR_NONE;
}

INT32S StopPairThreads(DEVICE_DATA* dev, unsigned c) {
  for (Role r : {Role::Low, Role::Mid, Role::High, Role::Manual}) {
    const INT32S rc = StopThread(dev, c, r);
    if (rc != ERR_NONE) return rc;
  }
  return ERR_NONE;
}

}  // namespace lum::quorvel
