/*
 * Journals board changes in a file, a 16-byte header followed by records of varying length, and
 * replays them on devices in other processes. shared_state_open prepares the file and publishes
 * its descriptor; until then sync and note return at once. After a request, shared_state_note
 * builds a Change, which append encodes at the end of the file, compacting first when the file is
 * large. Before a request, shared_state_sync decodes what lies past the device's own offset and
 * applies the foreign changes for its node. That offset is valid for one generation only, so a
 * device that sees another one rereads from the first record.
 */
#include "shared_state.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "sim_internal.h"

namespace lumsim {
namespace detail {

namespace {

constexpr char kMagic[8] = {'L', 'U', 'M', 'S', 'I', 'M', 'S', '1'};

struct FileHeader {
  char magic[8];
  uint64_t generation;  // raised by every compaction: readers start over
};

// The values are stored in the file as the kind byte, so changing one makes existing journals
// unreadable for that kind.
enum class Kind : uint8_t { kRegister = 'W', kDigitalOut = 'D', kProperty = 'P', kUsbOut = 'U' };

struct RecordHead {
  uint32_t size;  // the whole record
  uint8_t kind;
  uint8_t node_length;
  // Fills bytes 6 and 7, so that writer starts at offset 8 without implicit padding; encode leaves
  // it zero.
  uint16_t reserved;
  uint64_t writer;
};

// One change, decoded.
struct Change {
  Kind kind{};
  uint64_t writer = 0;
  std::string node;
  uint32_t a = 0, b = 0, c = 0;  // register: offset, width, value; port: port, value; USB: type|request, value, index
  std::vector<uint8_t> bytes;    // property value, USB data
};

// -1 while sharing is off.
std::atomic<int> g_fd{-1};
uint64_t g_writer = 0;  // this process's tag

// The process id fills the upper half and the clock is mixed in, so a later process that gets the
// same id is unlikely to repeat the tag and skip records that are not its own.
uint64_t make_writer_tag() { return (uint64_t(getpid()) << 32) ^ real_monotonic_ns(); }

// Holds an flock for one scope.
class FileLock {
 public:
  FileLock(int fd, int how) : fd_(fd) {
    while (flock(fd_, how) != 0 && errno == EINTR) {
    }
  }
  ~FileLock() { flock(fd_, LOCK_UN); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_;
};

uint64_t file_size(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 ? uint64_t(st.st_size) : 0;
}

// Reads exactly n bytes or fails; reaching the end of the file early counts as failure. The
// explicit offset leaves the descriptor's shared file position out of play.
bool read_all(int fd, uint64_t offset, size_t n, void* out) {
  auto* p = static_cast<uint8_t*>(out);
  while (n > 0) {
    ssize_t got = pread(fd, p, n, off_t(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    n -= size_t(got);
    offset += uint64_t(got);
  }
  return true;
}

bool write_all(int fd, uint64_t offset, const void* data, size_t n) {
  auto* p = static_cast<const uint8_t*>(data);
  while (n > 0) {
    ssize_t put = pwrite(fd, p, n, off_t(offset));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    p += put;
    n -= size_t(put);
    offset += uint64_t(put);
  }
  return true;
}

// 0 stands for a short, unreadable or foreign header. Written generations start at 1, so 0 also
// works as a new device's "nothing replayed yet".
uint64_t generation(int fd) {
  FileHeader h{};
  if (!read_all(fd, 0, sizeof h, &h) || std::memcmp(h.magic, kMagic, sizeof kMagic) != 0) return 0;
  return h.generation;
}

void write_header(int fd, uint64_t gen) {
  FileHeader h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.generation = gen;
  write_all(fd, 0, &h, sizeof h);
}

// Layout: head, node name, a, b and c as 12 bytes in host byte order, then the data. A register
// write on a node with a 10-character name takes 16 + 10 + 12 = 38 bytes.
std::vector<uint8_t> encode(const Change& c) {
  RecordHead head{};
  head.size = uint32_t(sizeof head + c.node.size() + 12 + c.bytes.size());
  head.kind = uint8_t(c.kind);
  head.node_length = uint8_t(c.node.size());
  head.writer = c.writer;
  std::vector<uint8_t> out(head.size);
  uint8_t* p = out.data();
  std::memcpy(p, &head, sizeof head);
  p += sizeof head;
  std::memcpy(p, c.node.data(), c.node.size());
  p += c.node.size();
  for (uint32_t v : {c.a, c.b, c.c}) {
    std::memcpy(p, &v, 4);
    p += 4;
  }
  if (!c.bytes.empty()) std::memcpy(p, c.bytes.data(), c.bytes.size());
  return out;
}

// The records of `data`; stops at the first one that does not parse.
std::vector<Change> decode(const std::vector<uint8_t>& data) {
  std::vector<Change> out;
  size_t at = 0;
  while (at + sizeof(RecordHead) <= data.size()) {
    RecordHead head;
    std::memcpy(&head, data.data() + at, sizeof head);
    const size_t fixed = sizeof head + head.node_length + 12;
    // The first test keeps the data range from turning negative and guarantees that the loop
    // advances, even for a size of 0; the second catches a record cut off at the end.
    if (head.size < fixed || at + head.size > data.size()) break;
    Change c;
    c.kind = Kind(head.kind);
    c.writer = head.writer;
    const uint8_t* p = data.data() + at + sizeof head;
    c.node.assign(reinterpret_cast<const char*>(p), head.node_length);
    p += head.node_length;
    std::memcpy(&c.a, p, 4);
    std::memcpy(&c.b, p + 4, 4);
    std::memcpy(&c.c, p + 8, 4);
    c.bytes.assign(p + 12, data.data() + at + head.size);
    out.push_back(std::move(c));
    at += head.size;
  }
  return out;
}

void apply(Device& dev, Change& c) {
  switch (c.kind) {
    case Kind::kRegister:
      // The values come from a file, so they are checked again here. The sum is taken in 64 bits:
      // offset 0xFFFFFFFF with width 4 would wrap to 3 in 32 bits and pass the limit.
      if ((c.b == 1 || c.b == 2 || c.b == 4) && uint64_t(c.a) + c.b <= dev.iolength) dev.board->write(c.a, c.b, c.c);
      break;
    case Kind::kDigitalOut:
      if (c.a < dev.board->do_ports()) dev.board->do_set(c.a, uint8_t(c.b));
      break;
    case Kind::kProperty:
      dev.props[uint16_t(c.a)] = c.bytes;
      break;
    case Kind::kUsbOut:
      dev.board->usb_control(uint8_t(c.a >> 8), uint8_t(c.a), uint16_t(c.b), uint16_t(c.c), uint16_t(c.bytes.size()),
                             c.bytes.data());
      break;
  }
}

// Keeps the last change per register, port, property and USB request, in the order of those
// last changes, and rewrites the file under a new generation. Called with the lock held.
void compact(int fd) {
  const uint64_t size = file_size(fd);
  if (size <= sizeof(FileHeader)) return;
  std::vector<uint8_t> data(size - sizeof(FileHeader));
  if (!read_all(fd, sizeof(FileHeader), data.size(), data.data())) return;
  std::vector<Change> all = decode(data);
  using Key = std::tuple<std::string, uint8_t, uint32_t, uint32_t, uint32_t>;
  std::map<Key, size_t> last;
  auto key = [](const Change& c) {
    switch (c.kind) {
      // The width is part of the key because writes of different widths at one offset cover
      // different bytes; both must survive.
      case Kind::kRegister: return Key{c.node, uint8_t(c.kind), c.a, c.b, 0};
      case Kind::kUsbOut: return Key{c.node, uint8_t(c.kind), c.a, c.b, c.c};
      default: return Key{c.node, uint8_t(c.kind), c.a, 0, 0};
    }
  };
  // Later indices overwrite earlier ones. For changes A, B, A the map ends with A at 2 and B at 1,
  // so the second pass drops index 0 and writes B, then A.
  for (size_t i = 0; i < all.size(); ++i) last[key(all[i])] = i;
  std::vector<uint8_t> kept;
  for (size_t i = 0; i < all.size(); ++i) {
    if (last[key(all[i])] != i) continue;
    std::vector<uint8_t> r = encode(all[i]);
    kept.insert(kept.end(), r.begin(), r.end());
  }
  // The generation must move because every offset a device holds into the old file is now
  // meaningless. The exclusive lock hides the half-written state from readers that take the lock.
  const uint64_t gen = generation(fd) + 1;
  if (ftruncate(fd, off_t(sizeof(FileHeader))) != 0) return;
  write_header(fd, gen);
  write_all(fd, sizeof(FileHeader), kept.data(), kept.size());
}

void append(Device& dev, const Change& c) {
  const int fd = g_fd.load();
  std::vector<uint8_t> r = encode(c);
  FileLock lock(fd, LOCK_EX);
  if (file_size(fd) > kCompactBytes) compact(fd);
  // Measured again, since a compaction has just changed the size.
  const uint64_t end = file_size(fd);
  // True only if this device had replayed everything up to the end. With offset and end both 100,
  // a 38-byte record moves the offset to 138. If others had appended up to 140, the offset stays
  // at 100 and the next sync reads their records, passing over this one by its writer tag. After a
  // compaction the generations differ, which also leaves the offset alone.
  const bool current = dev.state_generation == generation(fd) && dev.state_offset == end;
  write_all(fd, end, r.data(), r.size());
  if (current) dev.state_offset = end + r.size();  // nothing of others' to replay in between
}

Change change(const Device& dev, Kind kind, uint32_t a, uint32_t b = 0, uint32_t c = 0) {
  Change ch;
  ch.kind = kind;
  ch.writer = g_writer;
  ch.node = dev.cfg.path.substr(0, 255);
  ch.a = a;
  ch.b = b;
  ch.c = c;
  return ch;
}

// Copies the caller's record out byte by byte, so arg needs no particular alignment; T must be
// trivially copyable.
template <class T>
T load(uintptr_t arg) {
  T t;
  std::memcpy(&t, reinterpret_cast<const void*>(arg), sizeof t);
  return t;
}

}  // namespace

bool shared_state_open(const std::string& path, std::string* error) {
  if (path.empty()) {
    const int old = g_fd.exchange(-1);
    if (old >= 0) real::close(old);
    return true;
  }
  int fd = real::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (error) *error = path + ": " + std::strerror(errno);
    return false;
  }
  {
    FileLock lock(fd, LOCK_EX);
    // A new file, or one without a valid header, is emptied and started at generation 1; a valid
    // journal keeps its history.
    if (file_size(fd) < sizeof(FileHeader) || generation(fd) == 0) {
      // write_header reports no result, so the generation is read back to find out whether the
      // write worked.
      if (ftruncate(fd, 0) != 0 || (write_header(fd, 1), generation(fd) != 1)) {
        if (error) *error = path + ": cannot be written";
        real::close(fd);
        return false;
      }
    }
  }
  // Set before the descriptor is published, because sync and note use the tag as soon as they see
  // one.
  g_writer = make_writer_tag();
  const int old = g_fd.exchange(fd);
  if (old >= 0) real::close(old);
  return true;
}

bool shared_state_on() { return g_fd.load() >= 0; }

void shared_state_sync(Device& dev) {
  const int fd = g_fd.load();
  if (fd < 0 || !dev.board) return;
  std::vector<uint8_t> data;
  {
    FileLock lock(fd, LOCK_SH);
    const uint64_t gen = generation(fd);
    // A new device holds generation 0 and so takes this path at its first request, replaying the
    // whole journal.
    if (gen != dev.state_generation) {
      dev.state_generation = gen;
      dev.state_offset = sizeof(FileHeader);
    }
    const uint64_t size = file_size(fd);
    if (size <= dev.state_offset) return;
    data.resize(size - dev.state_offset);
    // On failure the offset stays put, so the next request tries the same range again.
    if (!read_all(fd, dev.state_offset, data.size(), data.data())) return;
    dev.state_offset = size;
  }
  // Runs after the file lock is released, so board models never hold up other processes.
  for (Change& c : decode(data))
    if (c.writer != g_writer && c.node == dev.cfg.path) apply(dev, c);
}

void shared_state_note(Device& dev, unsigned long code, uintptr_t arg) {
  if (g_fd.load() < 0 || !dev.board || !arg) return;
  switch (code) {
    case LUM_IOC_PORT_WRITE: {
      PT_PortOperation op = load<PT_PortOperation>(arg);
      uint32_t v = 0;
      std::memcpy(&v, op.DataBuffer, op.DataLength <= 4 ? op.DataLength : 4);
      append(dev, change(dev, Kind::kRegister, uint32_t(op.PortNumber), uint32_t(op.DataLength), v));
      break;
    }
    case LUM_IOC_DIO: {
      lum_struct s = load<lum_struct>(arg);
      if (s.type != DIO_WRITE_DO_PORTS) break;
      // One record per port, holding the latch as read back from the board after the request.
      for (INT32U i = 0; i < s.portcount; ++i)
        append(dev, change(dev, Kind::kDigitalOut, s.portstart + i, dev.board->do_get(s.portstart + i)));
      break;
    }
    case LUM_IOC_SET_PARAM: {
      PT_DeviceSetParam p = load<PT_DeviceSetParam>(arg);
      Change c = change(dev, Kind::kProperty, p.nID);
      c.bytes = dev.props[p.nID];
      append(dev, c);
      break;
    }
    case LUM_IOC_USB_TRANSFER: {
      USB_TRANSFER_INFO t = load<USB_TRANSFER_INFO>(arg);
      const SETUP_PACKET& s = t.SetupPacket;
      if (s.bmRequestType & 0x80u) break;  // IN: nothing changed on the module's side
      // Type and request share one word: 0x40 and 0x05 become 0x4005, which apply splits again.
      Change c = change(dev, Kind::kUsbOut, uint32_t(s.bmRequestType) << 8 | s.bRequest, s.wValue, s.wIndex);
      if (s.wLength && t.pBuffer) c.bytes.assign(t.pBuffer, t.pBuffer + s.wLength);
      append(dev, c);
      break;
    }
    default:
      break;
  }
}

}  // namespace detail
}  // namespace lumsim
