// The device properties that plug-ins serve through FIDs 108 and 109, with what a host needs
// to show them: size, how the bytes are to be read, and a unit.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lumhost.h"

namespace {

// Describes device properties for display and finds a description by number or by name.
// lum_property_find takes text: a number goes on to lum_property_lookup, anything else is compared
// with the names here. lum_property_kind tries a short list of per-plug-in exceptions before it
// falls back to the kind in this table. The rows are constant, so returned pointers need no
// release. Each name must begin with the five characters "PROP_", because the short form is cut
// off by position.
constexpr lum_property_info kProperties[] = {
    {PROP_BOARD_ID, "PROP_BOARD_ID", 4, LUM_PROP_UINT, 0, "", "setting of the board-ID switch"},
    {PROP_BOARD_TYPE, "PROP_BOARD_TYPE", 1, LUM_PROP_BYTES, 1, "", "board variant (low 4 bits)"},
    {PROP_IO_BASE, "PROP_IO_BASE", 4, LUM_PROP_HEX, 0, "", "I/O base address"},
    {PROP_IRQ, "PROP_IRQ", 4, LUM_PROP_UINT, 0, "", "interrupt line"},
    {PROP_PCI_BUS, "PROP_PCI_BUS", 4, LUM_PROP_UINT, 0, "", "PCI bus number"},
    {PROP_PCI_SLOT, "PROP_PCI_SLOT", 4, LUM_PROP_UINT, 0, "", "PCI slot number"},
    {PROP_AI_CHAN_CONFIG, "PROP_AI_CHAN_CONFIG", 4, LUM_PROP_HEX, 1, "",
     "differential mask: bit n set = channel n is part of a differential pair"},
    {PROP_PACER_RATE, "PROP_PACER_RATE", 4, LUM_PROP_UINT, 1, "S/s", "pacer rate"},
    {PROP_AI_FIFO_SIZE, "PROP_AI_FIFO_SIZE", 4, LUM_PROP_UINT, 0, "samples", "analog-input FIFO size"},
    {PROP_BURNOUT_DETECT, "PROP_BURNOUT_DETECT", 32, LUM_PROP_BYTES, 1, "", "thermocouple burn-out detection"},
    {PROP_AO_CLOCK_RATE, "PROP_AO_CLOCK_RATE", 4, LUM_PROP_FLOAT, 1, "Hz", "waveform output clock rate"},
    {PROP_AO_RANGE_LIST, "PROP_AO_RANGE_LIST", 16, LUM_PROP_AORANGE, 0, "", "analog-output ranges of the board"},
    {PROP_AO_CHAN_RANGE, "PROP_AO_CHAN_RANGE", 16, LUM_PROP_AORANGE, 1, "", "range of one output channel"},
    {PROP_DIO_PORT_DIR, "PROP_DIO_PORT_DIR", 2, LUM_PROP_BYTES, 1, "", "digital port directions (0x00 in, 0xFF out)"},
    {PROP_DI_CHAN_COUNT, "PROP_DI_CHAN_COUNT", 4, LUM_PROP_UINT, 0, "", "digital input channels"},
    {PROP_DI_PORT_COUNT, "PROP_DI_PORT_COUNT", 4, LUM_PROP_UINT, 0, "", "digital input ports"},
    {PROP_FEATURE_FLAGS, "PROP_FEATURE_FLAGS", 4, LUM_PROP_UINT, 0, "", "feature flags of the board"},
    {PROP_INFO_42, "PROP_INFO_42", 4, LUM_PROP_UINT, 0, "", "board information 42"},
    {PROP_MAX_AI_RATE, "PROP_MAX_AI_RATE", 4, LUM_PROP_UINT, 0, "S/s", "highest analog-input rate"},
    {PROP_DO_CHAN_COUNT, "PROP_DO_CHAN_COUNT", 4, LUM_PROP_UINT, 0, "", "digital output channels"},
    {PROP_DO_PORT_COUNT, "PROP_DO_PORT_COUNT", 4, LUM_PROP_UINT, 0, "", "digital output ports"},
    {PROP_TIMER_CLOCK, "PROP_TIMER_CLOCK", 4, LUM_PROP_FLOAT, 1, "Hz", "pacer time base"},
    {PROP_INFO_125, "PROP_INFO_125", 4, LUM_PROP_UINT, 0, "", "board information 125"},
    {PROP_INFO_126, "PROP_INFO_126", 4, LUM_PROP_UINT, 0, "", "board information 126"},
    {PROP_INFO_127, "PROP_INFO_127", 4, LUM_PROP_UINT, 0, "", "board information 127"},
    {PROP_FIRMWARE_VERSION, "PROP_FIRMWARE_VERSION", 64, LUM_PROP_TEXT, 0, "", "firmware version"},
    {PROP_DISCONNECT_ACTION, "PROP_DISCONNECT_ACTION", 32, LUM_PROP_BYTES, 1, "", "action on host disconnect"},
    {PROP_USER_EEPROM, "PROP_USER_EEPROM", 32, LUM_PROP_BYTES, 1, "", "user EEPROM block"},
};

bool same_ignoring_case(const std::string& a, const std::string& b) {
  // Also keeps the index into b within range in the loop below.
  if (a.size() != b.size()) return false;
  // The casts inside are needed because toupper is undefined for negative values other than EOF,
  // which a non-ASCII byte gives where char is signed.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

extern "C" const lum_property_info* lum_property_lookup(INT16U id) {
  for (const lum_property_info& p : kProperties)
    if (p.id == id) return &p;
  return nullptr;
}

// Plug-ins that hand a property out in another form than the table's.
struct KindException {
  INT16U id;
  const char* plugin;
  // Replaces only the kind; the size and unit still come from the property's row in kProperties.
  lum_prop_kind kind;
};
// Read as an integer, a float rate of 100000 would show as 1203982336, hence these rows. An entry
// applies only when both the identifier and the plug-in match.
constexpr KindException kKindExceptions[] = {
    {PROP_MAX_AI_RATE, "drv_gorvath", LUM_PROP_FLOAT},
    {PROP_MAX_AI_RATE, "drv_eskran", LUM_PROP_FLOAT},
};

extern "C" lum_prop_kind lum_property_kind(INT16U id, const char* plugin) {
  // strcmp must not get a null pointer, and without a plug-in no exception can apply.
  if (plugin)
    for (const KindException& e : kKindExceptions)
      if (e.id == id && std::strcmp(e.plugin, plugin) == 0) return e.kind;
  const lum_property_info* p = lum_property_lookup(id);
  // An unknown property reads as raw bytes, which assumes nothing about its format.
  return p ? p->kind : LUM_PROP_BYTES;
}

extern "C" const lum_property_info* lum_property_find(const char* name_or_id) {
  // An empty string must stop here: strtoul would leave end on its terminator, and it would pass
  // for the number 0.
  if (!name_or_id || !*name_or_id) return nullptr;
  char* end = nullptr;
  // Base 0 accepts decimal, hex and octal: "108" and "0x6C" both give 108, but "010" gives 8.
  unsigned long id = std::strtoul(name_or_id, &end, 0);
  // Counts as a number only when the whole text was consumed; otherwise it is tried as a name. The
  // range test comes before the narrowing cast, which would turn 65537 into 1.
  if (*end == '\0') return id <= 0xFFFF ? lum_property_lookup(static_cast<INT16U>(id)) : nullptr;
  std::string name = name_or_id;
  // For "pacer_rate" the full name differs in length, but substr(5) leaves "PACER_RATE", which
  // matches when case is ignored.
  for (const lum_property_info& p : kProperties) {
    std::string full = p.name;
    if (same_ignoring_case(name, full) || same_ignoring_case(name, full.substr(5))) return &p;
  }
  return nullptr;
}

extern "C" const lum_property_info* lum_property_table(size_t* count) {
  // Counted from the array itself, so a new row is included without further change.
  if (count) *count = sizeof kProperties / sizeof kProperties[0];
  return kProperties;
}
