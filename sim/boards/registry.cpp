// Every board model the simulated kernel driver can put behind a node.
#include "board_model.h"
#include "lumdevice.h"
#include "dravel_model.h"
#include "eskran_model.h"
#include "fennix_model.h"
#include "gorvath_model.h"
#include "hestrel_model.h"
#include "ivaro_model.h"
#include "jexil_model.h"
#include "kalvor_model.h"
#include "lorvek_model.h"
#include "mirsk_model.h"
#include "pendrak_model.h"
#include "sarnel_model.h"
#include "taviro_model.h"

namespace lumsim {

namespace {

// A Taviro family board: the variant of the node's device type, or the entry's own variant
// when the node reports a type outside the family.
template <size_t I>
std::unique_ptr<BoardModel> make_taviro_variant(uint32_t device_type) {
  const TaviroVariant* v = taviro_variant(device_type);
  return std::make_unique<TaviroModel>(v ? *v : taviro_variants()[I], device_type);
}

// A Dravel board: the variant of the node's device type, else the entry's own variant.
template <size_t I>
std::unique_ptr<BoardModel> make_dravel_variant(uint32_t device_type) {
  const QueueBoardVariant* v = dravel_variant(device_type);
  return std::make_unique<DravelModel>(v ? *v : dravel_variants()[I], device_type);
}

// A Lorvek board: the variant of the node's device type, else the entry's own variant.
template <size_t I>
std::unique_ptr<BoardModel> make_lorvek_variant(uint32_t device_type) {
  // Lorvek boards run on DravelModel: both families describe themselves with a QueueBoardVariant,
  // and the variant passed in is what sets them apart. A change to DravelModel therefore reaches
  // the Lorvek entries too.
  const QueueBoardVariant* v = lorvek_variant(device_type);
  return std::make_unique<DravelModel>(v ? *v : lorvek_variants()[I], device_type);
}

}  // namespace

// Each row joins a lookup name and a device type to the factory that builds the board. A factory
// receives a device type and not the row's name, so rows that share one, such as "mirsk",
// "mirsk_a" and "nevrel" with make_mirsk_model, can differ there by type alone. In the templated
// rows the number in angle brackets is the fallback index into the family's variant list, so
// reordering such a list means renumbering the rows here.
const std::vector<ModelInfo>& models() {
  // Built on the first call, and C++ makes that initialisation happen once even when several
  // threads arrive together. The rows hold factory addresses, so filling the table creates no
  // board.
  static const std::vector<ModelInfo> all = {
      {"plain", 0, 64, "plain register file: reads return what was written", &make_plain_model},
      {"taviro", 0xC301u, 32, "Taviro: 16 inputs (12 bit), 2 outputs, DIO, 8254", &make_taviro_variant<0>},
      {"taviro_l", 0x1C301u, 32, "TaviroL: 16 inputs (12 bit), DIO, 8254", &make_taviro_variant<1>},
      {"taviro_hg", 0x2C301u, 32, "TaviroHG: 16 high-gain inputs, 2 outputs, DIO, 8254",
       &make_taviro_variant<2>},
      {"taviro_hgl", 0x3C301u, 32, "TaviroHGL: 16 high-gain inputs, DIO, 8254", &make_taviro_variant<3>},
      {"belvane_l", 0x1C302u, 32, "BelvaneL: 16 single-ended inputs, 1K FIFO, DIO, 8254",
       &make_taviro_variant<4>},
      {"belvane", 0x9050C302u, 32, "Belvane: 16 single-ended inputs, 1K FIFO, 2 outputs, DIO, 8254",
       &make_taviro_variant<5>},
      {"corvix", 0x9050C303u, 32, "Corvix: 32 inputs (12 bit), no DIO or counter", &make_taviro_variant<6>},
      {"corvix_b", 0x9050E303u, 32, "CorvixB: 32 inputs (12 bit), no DIO or counter",
       &make_taviro_variant<7>},
      {"jexil", 0xA100C341u, 32, "Jexil: 16 inputs (16 bit), one 16-bit output, DIO, 8254, trims",
       &make_jexil_model},
      // USB modules (vendor requests only, no register window)
      {"mirsk", 0xD5010110u, 0, "Mirsk USB: 16 inputs (12 bit), 2 outputs, DIO, counters", &make_mirsk_model},
      {"mirsk_a", 0xD5010100u, 0, "Mirsk USB, first form: big-endian firmware, no channel pairs",
       &make_mirsk_model},
      {"nevrel", 0xD5060100u, 0, "Nevrel USB: 16 inputs (16 bit), 2 outputs, DIO, counters", &make_mirsk_model},
      {"dravel", 0xC306u, 32, "Dravel: 16 inputs (16 bit) with channel queue, DMA, 2 outputs, DIO, 8254",
       &make_dravel_variant<0>},
      {"dravel_l", 0x1C306u, 32, "Dravel L: 16 inputs (16 bit) with channel queue, DMA, 8254",
       &make_dravel_variant<1>},
      {"gorvath", 0xC321u, 64, "Gorvath: 4 outputs (12 bit), waveform stream, DIO, 8254, calibration circuit",
       &make_gorvath_model},
      {"lorvek", 0xC347u, 32, "Lorvek: 64 inputs (16 bit) with channel table, interrupt and DMA acquisition, trims",
       &make_lorvek_variant<0>},
      {"lorvek_b", 0xE347u, 32, "Lorvek B: 64 inputs (16 bit) with channel table, DMA acquisition, trims",
       &make_lorvek_variant<1>},
      // Eskran boards
      {"eskran_hdu", 0xA100u, 32, "Eskran HDU: 16 inputs (12 bit), one 12-bit output, DIO, 8254", &make_eskran_model},
      {"eskran_hgu", 0xA102u, 32, "Eskran HGU: 16 high-gain inputs (12 bit), one 12-bit output, DIO, 8254",
       &make_eskran_model},
      // analog-output boards (drv_fennix)
      {"fennix", 0xC320u, 16, "Fennix: 4 outputs (12 bit), range per channel", &make_fennix_model},
      {"hestrel", 0xC323u, 64, "Hestrel: 8 outputs (16 bit), calibration controller, 2 DI + 2 DO ports",
       &make_hestrel_model},
      {"ivaro", 0xC324u, 16, "Ivaro: 32 outputs (14 bit serial converter), calibration EEPROM", &make_ivaro_model},
      {"sarnel", 0xC327u, 64, "Sarnel: 12 outputs (14 bit), 2 DI + 2 DO ports", &make_sarnel_model},
      // Pendrak PC/104 modules (the kernel reports no identity for them; the type is the simulator's)
      {"pendrak", BOARD_PENDRAK, 16, "Pendrak: 16 inputs (12 bit), 2 outputs, DIO, 8254, ISA DMA", &make_pendrak_model},
      {"pendrak_h", BOARD_PENDRAK_H, 16, "PendrakH: 16 inputs (12 bit), 1 output, DIO, 8254, ISA DMA", &make_pendrak_model},
      {"pendrak_hg", BOARD_PENDRAK_HG, 16, "PendrakHG: 16 high-gain inputs, 1 output, DIO, 8254", &make_pendrak_model},
      {"pendrak_hd", BOARD_PENDRAK_HD, 16, "PendrakHD: 16 inputs (12 bit), 1 output, DIO, 8254", &make_pendrak_model},
      {"pendrak_l", BOARD_PENDRAK_L, 16, "PendrakL: 16 inputs (12 bit), 1 output, DIO, 8254", &make_pendrak_model},
      {"kalvor", 0xC342u, 32, "Kalvor: 16 inputs (16 bit) with channel queue, DMA, 2 outputs, DIO, 8254, trims",
       &make_kalvor_model},
  };
  // The vector is const and lives until the program ends, so references and pointers to its rows
  // stay valid after the call.
  return all;
}

// Returns a pointer into the shared table, which the caller must not delete, or null for an
// unknown name. The match is exact and case-sensitive: "Taviro" does not find "taviro".
const ModelInfo* find_model(const std::string& name) {
  // The loop variable has to be a reference: with a copy, &m would point to an object that is gone
  // after the return. If two rows had the same name, the earlier one would be found.
  for (const ModelInfo& m : models())
    if (name == m.name) return &m;
  return nullptr;
}

}  // namespace lumsim
