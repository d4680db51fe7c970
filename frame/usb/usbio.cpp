/* The USB control channel: transfers, wire order, board lock, look-up, command conventions. */
#include "usbio.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <unistd.h>

#include "scope.h"

namespace lum {

/* ---------------------------------------------------------------- transfers */

INT32S USBCtrlTransfer(const UsbChannel* dev, const SETUP_PACKET* setup, INT8U* buffer) {
  // Only the channel is checked; setup is dereferenced below and must not be null.
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  USB_TRANSFER_INFO info;
  memset(&info, 0, sizeof info);
  info.SetupPacket = *setup;
  info.pBuffer = buffer;
  if (ioctl(dev->fd, LUM_IOC_USB_TRANSFER, &info) != 0) return ERR_USB_TRANSFER;
  return ERR_NONE;
}

// Swaps nothing: dev->byte_order has no effect here, so multi-byte payload fields must already be
// in the module's order.
static INT32S usb_ctrl(const UsbChannel* dev, INT8U type, INT8U major, INT16U minor, INT16U index, INT8U* buf,
                       INT16U size) {
  SETUP_PACKET setup{};
  setup.bmRequestType = type;
  setup.bRequest = major;
  setup.wValue = minor;
  setup.wIndex = index;
  // The only length that accompanies the buffer, so buf must really have size bytes.
  setup.wLength = size;
  return USBCtrlTransfer(dev, &setup, buf);
}

INT32S USBCtrlIn(const UsbChannel* dev, INT8U ucCtrlMajor, INT16U usCtrlMinor, INT16U usIndex, INT8U* pBuf,
                 INT16U usSize) {
  return usb_ctrl(dev, kUsbRequestIn, ucCtrlMajor, usCtrlMinor, usIndex, pBuf, usSize);
}

INT32S USBCtrlOut(const UsbChannel* dev, INT8U ucCtrlMajor, INT16U usCtrlMinor, INT16U usIndex, INT8U* pBuf,
                  INT16U usSize) {
  return usb_ctrl(dev, kUsbRequestOut, ucCtrlMajor, usCtrlMinor, usIndex, pBuf, usSize);
}

/* ---------------------------------------------------------------- wire order */

INT32U Swab(const UsbChannel* dev, INT32U value, INT32S word) {
  if (dev == nullptr || dev->byte_order == 0) return value;
  // Keeps only the low 16 bits: 0x1234 becomes 0x3412, and anything above them is dropped.
  if (word) return ((value & 0xFFu) << 8) | ((value >> 8) & 0xFFu);
  // 0x12345678 becomes 0x78563412.
  return __builtin_bswap32(value);
}

/* ---------------------------------------------------------------- board lock */

static INT32S sem_step(INT32S semid, short delta, short flags) {
  struct sembuf op;
  op.sem_num = 0;
  op.sem_op = delta;
  op.sem_flg = flags;
  return semop(semid, &op, 1);
}

// No SEM_UNDO here: the first post must outlive the creator, or its exit would take the 1 back and
// leave the board locked for others.
INT32S InitSema(INT32S semid) { return sem_step(semid, 1, IPC_NOWAIT); }

// SEM_UNDO makes the kernel give the lock back if the process dies while holding it.
INT32S WaitSema(INT32S semid) {
  INT32S rc;
  /* a signal (a window resize during calibration, say) must not turn a busy lock into a failure */
  do {
    rc = sem_step(semid, -1, SEM_UNDO);
  } while (rc < 0 && errno == EINTR);
  return rc;
}

// The undo flag cancels the adjustment recorded by WaitSema. Without it the exit of the process
// would add a second 1, and two holders could then get in together.
INT32S ReleaseSema(INT32S semid) { return sem_step(semid, 1, SEM_UNDO); }

INT32S CreateSema(INT32S* semid, key_t key) {
  errno = 0;
  // IPC_EXCL picks one creator when two processes open the board at once; the other gets EEXIST
  // and attaches below.
  INT32S id = semget(key, 1, IPC_CREAT | IPC_EXCL | 0666);
  if (id >= 0) {
    /* the creator alone makes the lock free, so a second opener never raises it above 1 */
    if (InitSema(id) < 0) {
      semctl(id, 0, IPC_RMID); /* a set left at 0 would block every later open of the board */
      return ERR_DRIVER_IO;
    }
    *semid = id;
    return ERR_NONE;
  }
  if (errno != EEXIST) return ERR_DRIVER_IO;
  id = semget(key, 1, IPC_CREAT | 0666);
  // An attacher does not post. If the creator has not posted yet, the attacher's first WaitSema
  // just blocks until it does.
  if (id < 0) return ERR_DRIVER_IO;
  *semid = id;
  return ERR_NONE;
}

/* ---------------------------------------------------------------- board look-up */

/* the record names exactly this path (the name field holds up to 100 characters, NUL-ended
 * when shorter) */
static bool names_node(const StruDevInfo& rec, const char* path, size_t len) {
  if (memcmp(rec.device_node_name, path, len) != 0) return false;
  // The NUL test stops "/dev/lumdaq1" from matching "/dev/lumdaq10". A name of the full 100
  // characters has no terminator, and index 100 would lie outside the field.
  return len == sizeof rec.device_node_name || rec.device_node_name[len] == '\0';
}

INT32S GetDeviceBoardID(const INT8S* filename, INT32U* board_id) {
  if (filename == nullptr || board_id == nullptr) return 1;
  const char* path = reinterpret_cast<const char*>(filename);
  // Looks one character past the limit, so that a name that is too long shows up as 101 and is
  // refused instead of being cut.
  const size_t len = strnlen(path, sizeof(StruDevInfo::device_node_name) + 1);
  // An empty path would match the first table entry whose name is empty.
  if (len == 0 || len > sizeof(StruDevInfo::device_node_name)) return 1;
  int fd = open(LUM_CONTROL_NODE, O_RDWR);
  if (fd < 0) return 1;
  ScopeExit close_fd{[&] { close(fd); }};
  WorkArray<StruDevInfo> table(LUM_USB_DEVTABLE_ENTRIES);
  if (!table) return 1;
  // The request carries no size, so the table must have room for all LUM_USB_DEVTABLE_ENTRIES
  // records.
  if (ioctl(fd, LUM_IOC_USB_DEVTABLE, table.get()) != 0) return 1;
  for (INT32U i = 0; i < LUM_USB_DEVTABLE_ENTRIES; ++i) {
    if (names_node(table[i], path, len)) {
      *board_id = table[i].board_id;
      return 0;
    }
  }
  return 1;
}

/* ---------------------------------------------------------------- commands */

INT32S UsbCommand(const UsbChannel* dev, UsbRequest out, const VOID* payload, INT16U length, INT32U* status) {
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  // Held across both transfers, because the status request does not say which command it asks
  // about; another process's command in between could change the answer. The destructor releases
  // it on each return path.
  SemaHold lock(dev->semid);
  if (!lock.held()) return ERR_DRIVER_IO;
  INT8U* buf = static_cast<INT8U*>(const_cast<VOID*>(payload));
  INT32S rc = USBCtrlOut(dev, out.group, out.command, 0, buf, length);
  if (rc != ERR_NONE) return rc;
  INT32U word = 0;
  rc = USBCtrlIn(dev, usbreq::kStatus.group, usbreq::kStatus.command, 0, reinterpret_cast<INT8U*>(&word),
                 sizeof word);
  // *status is written only once both transfers have succeeded.
  if (rc != ERR_NONE) return rc;
  *status = word;
  return ERR_NONE;
}

INT32S UsbCmdStatus(const UsbChannel* dev, UsbRequest out, const VOID* payload, INT16U length) {
  INT32U status = 0;
  INT32S rc = UsbCommand(dev, out, payload, length, &status);
  if (rc != ERR_NONE) return rc;
  // Zero is the same in either byte order, so the raw word needs no Swab.
  return status != 0 ? ERR_DRIVER_IO : ERR_NONE; /* the status is only compared with zero */
}

INT32S UsbCmdAnswer(const UsbChannel* dev, UsbRequest out, const VOID* payload, INT16U length, UsbRequest in,
                    VOID* answer, INT16U answer_length) {
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  SemaHold lock(dev->semid);
  if (!lock.held()) return ERR_DRIVER_IO;
  INT8U* buf = static_cast<INT8U*>(const_cast<VOID*>(payload));
  INT32S rc = USBCtrlOut(dev, out.group, out.command, 0, buf, length);
  if (rc != ERR_NONE) return rc;
  // The answer is left in wire order; the caller converts its fields.
  return USBCtrlIn(dev, in.group, in.command, 0, static_cast<INT8U*>(answer), answer_length);
}

INT32S UsbReadPlain(const UsbChannel* dev, UsbRequest in, VOID* answer, INT16U answer_length, bool locked) {
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  // The lock does not nest: a caller that already holds it must pass locked = false, or WaitSema
  // would block on the caller's own hold.
  if (!locked) return USBCtrlIn(dev, in.group, in.command, 0, static_cast<INT8U*>(answer), answer_length);
  SemaHold lock(dev->semid);
  if (!lock.held()) return ERR_DRIVER_IO;
  return USBCtrlIn(dev, in.group, in.command, 0, static_cast<INT8U*>(answer), answer_length);
}

// ERR_NONE means only that the transfer went through, since no status is read back.
INT32S UsbSendPlain(const UsbChannel* dev, UsbRequest out, const VOID* payload, INT16U length, bool locked) {
  if (dev == nullptr) return ERR_INVALID_HANDLE;
  INT8U* bytes = static_cast<INT8U*>(const_cast<VOID*>(payload));
  if (!locked) return USBCtrlOut(dev, out.group, out.command, 0, bytes, length);
  SemaHold lock(dev->semid);
  if (!lock.held()) return ERR_DRIVER_IO;
  return USBCtrlOut(dev, out.group, out.command, 0, bytes, length);
}

}  // namespace lum
