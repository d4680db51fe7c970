/*
 * The USB control channel of the Lumetric modules, shared by every USB plug-in: one vendor
 * control transfer per kernel request 0x6B01, the wire byte order, the cross-process board lock
 * (one System V semaphore per board, taken with undo-on-exit), the board-number look-up through
 * the control node, and the two command conventions that keep a command and its answer together.
 */
#ifndef LUM_USBIO_H
#define LUM_USBIO_H

#include <sys/types.h>

#include "frame.h"
#include "usbinfo.h"

namespace lum {

/* What a transfer needs of a device: its node, its board lock and its wire order. */
struct UsbChannel {
  INT32S fd{-1};
  INT32S semid{-1};
  INT16U byte_order{}; /* 1: the module is big-endian (values are byte-reversed), 0: little-endian */
};

/* ---------------------------------------------------------------- transfers
 * 0, ERR_INVALID_HANDLE (3) for a null channel, ERR_USB_TRANSFER (501) for any refused request. */
INT32S USBCtrlTransfer(const UsbChannel* dev, const SETUP_PACKET* setup, INT8U* buffer);
INT32S USBCtrlIn(const UsbChannel* dev, INT8U ucCtrlMajor, INT16U usCtrlMinor, INT16U usIndex, INT8U* pBuf,
                 INT16U usSize);
INT32S USBCtrlOut(const UsbChannel* dev, INT8U ucCtrlMajor, INT16U usCtrlMinor, INT16U usIndex, INT8U* pBuf,
                  INT16U usSize);

/* ---------------------------------------------------------------- wire order
 * `word` nonzero: a 16-bit field (the two low bytes are swapped), else a 32-bit field. */
INT32U Swab(const UsbChannel* dev, INT32U value, INT32S word);
inline INT16U Swab16(const UsbChannel* dev, INT32U value) { return static_cast<INT16U>(Swab(dev, value & 0xFFFFu, 1)); }
inline INT32U Swab32(const UsbChannel* dev, INT32U value) { return Swab(dev, value, 0); }

/* ---------------------------------------------------------------- board lock */
constexpr key_t kSemaKeyMirsk = 0x10D50100;
constexpr key_t kSemaKeyNevrel = 0x10D50600;
/* the key of a board: the plug-in's base with the low four bits of the board number */
constexpr key_t usb_sema_key(key_t base, INT32U board_id) { return base | static_cast<key_t>(board_id & 0xFu); }
/* create the board's semaphore (free) or attach to it; 0 or ERR_DRIVER_IO */
INT32S CreateSema(INT32S* semid, key_t key);
/* one semop on semaphore 0: the first post, take (-1, undo; retried when a signal interrupts
 * it), give back (+1, undo); the semop result */
INT32S InitSema(INT32S semid);
INT32S WaitSema(INT32S semid);
INT32S ReleaseSema(INT32S semid);

/* Holds the board lock for one scope. */
class SemaHold {
 public:
  explicit SemaHold(INT32S semid) : semid_(semid), held_(WaitSema(semid) == 0) {}
  ~SemaHold() {
    if (held_) ReleaseSema(semid_);
  }
  SemaHold(const SemaHold&) = delete;
  SemaHold& operator=(const SemaHold&) = delete;
  bool held() const { return held_; }

 private:
  INT32S semid_;
  bool held_;
};

/* ---------------------------------------------------------------- board look-up
 * The board number of the node `filename` from the control node's device table: 0, or 1 when
 * it cannot be found (no control node, a refused request, no entry, no name). */
INT32S GetDeviceBoardID(const INT8S* filename, INT32U* board_id);

/* ---------------------------------------------------------------- commands
 * A command with status: under the board lock, the OUT request, then the status word (127/3).
 * Returns the transfer's result or 101 when the lock cannot be taken (nothing is sent then);
 * on 0 *status holds the raw status word. */
INT32S UsbCommand(const UsbChannel* dev, UsbRequest out, const VOID* payload, INT16U length, INT32U* status);
/* As UsbCommand, a nonzero status giving ERR_DRIVER_IO (101). */
INT32S UsbCmdStatus(const UsbChannel* dev, UsbRequest out, const VOID* payload, INT16U length);
/* A command with answer: under the board lock, the OUT request, then the IN request `in` into
 * `answer`. The transfer's result, or 101 when the lock cannot be taken. */
INT32S UsbCmdAnswer(const UsbChannel* dev, UsbRequest out, const VOID* payload, INT16U length, UsbRequest in,
                    VOID* answer, INT16U answer_length);
/* One IN request, under the board lock when `locked` (else without it). */
INT32S UsbReadPlain(const UsbChannel* dev, UsbRequest in, VOID* answer, INT16U answer_length, bool locked);
/* One OUT request without a status, under the board lock when `locked` (else without it). */
INT32S UsbSendPlain(const UsbChannel* dev, UsbRequest out, const VOID* payload, INT16U length, bool locked);

}  // namespace lum

#endif
