/*
 * Giving back what a call took, by construction: a failing or early return releases the
 * descriptor, the record, the locked buffer or the working array it acquired, and a success
 * keeps what it hands on by releasing the guard.
 *
 *   int fd = open(path, O_RDWR);
 *   ScopeExit close_fd{[&] { close(fd); }};
 *   ...                                  // every return below closes fd
 *   close_fd.release();                  // success: the record keeps fd
 */
#ifndef LUM_SCOPE_H
#define LUM_SCOPE_H

#include <stddef.h>

#include "frame.h"

namespace lum {

template <class F>
class ScopeExit {
 public:
  explicit ScopeExit(F fn) : fn_(fn) {}
  ~ScopeExit() {
    if (armed_) fn_();
  }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  void release() { armed_ = false; }

 private:
  F fn_;
  bool armed_ = true;
};
template <class F>
ScopeExit(F) -> ScopeExit<F>;

/* A zeroed working array from the frame's allocator, freed when it goes out of scope. */
template <class T>
class WorkArray {
 public:
  explicit WorkArray(size_t count) : p_(static_cast<T*>(lum_calloc(count, sizeof(T)))) {}
  ~WorkArray() { lum_free(p_); }
  WorkArray(const WorkArray&) = delete;
  WorkArray& operator=(const WorkArray&) = delete;
  explicit operator bool() const { return p_ != nullptr; }
  T* get() const { return p_; }
  T& operator[](size_t i) const { return p_[i]; }

 private:
  T* p_;
};

}  // namespace lum

#endif
