// The control node's USB device table as a test sets it, and the switch a test turns.
#include <cstring>
#include <mutex>

#include "sim_internal.h"

namespace lumsim {
namespace detail {
namespace {

// Keeps one process-wide list of USB rows behind a mutex: a test replaces it whole, and readers
// copy it out until a reset or an empty list unsets it.
struct UsbTable {
  std::mutex mu;
  bool set = false;
  std::vector<UsbTableRow> rows;
};
// Never deleted, so the mutex and rows stay usable while static destructors run at exit.
UsbTable& usb_table() {
  static UsbTable* t = new UsbTable;
  return *t;
}

}  // namespace

bool usb_table_rows(StruDevInfo* table, size_t entries) {
  UsbTable& t = usb_table();
  std::lock_guard<std::mutex> lk(t.mu);
  if (!t.set) return false;
  // Stops at the shorter side: 3 rows into 2 entries fill 2.
  for (size_t i = 0; i < t.rows.size() && i < entries; ++i) {
    StruDevInfo& e = table[i];
    const std::string& name = t.rows[i].node_name;
    // Adds no terminator; bytes past a shorter name keep the caller's contents.
    std::memcpy(e.device_node_name, name.data(), std::min(name.size(), sizeof e.device_node_name));
    e.board_id = t.rows[i].board_id;
  }
  return true;
}

void usb_table_reset() {
  UsbTable& t = usb_table();
  std::lock_guard<std::mutex> lk(t.mu);
  t.set = false;
  t.rows.clear();
}

}  // namespace detail

void set_usb_table(const std::vector<UsbTableRow>& rows) {
  detail::UsbTable& t = detail::usb_table();
  std::lock_guard<std::mutex> lk(t.mu);
  t.set = !rows.empty();
  t.rows = rows;
}

void set_switch_id(const std::string& path, uint32_t switch_id) {
  std::shared_ptr<detail::Device> dev = detail::find_device(path);
  // A path without a device is silently ignored.
  if (!dev) return;
  std::lock_guard<std::recursive_mutex> lk(dev->mu);
  dev->cfg.switch_id = switch_id;
}

}  // namespace lumsim
