// Which plug-in serves which device type (the deviceID that the kernel driver reports).
//
// PC/104 Pendrak modules: the kernel reports no identity to their plug-in, which starts as one
// fixed variant; a node that does report one of their types (the simulator's) is served by
// drv_pendrak, and the host tells the plug-in the module through PROP_BOARD_TYPE.
#include "lumhost.h"

namespace {

constexpr lum_board_type kBoards[] = {
    // Taviro family: one plug-in for eight types.
    {BOARD_TAVIRO, "BOARD_TAVIRO", "Taviro", "drv_taviro"},
    {BOARD_TAVIRO_L, "BOARD_TAVIRO_L", "Taviro L", "drv_taviro"},
    {BOARD_TAVIRO_HG, "BOARD_TAVIRO_HG", "Taviro HG", "drv_taviro"},
    {BOARD_TAVIRO_HGL, "BOARD_TAVIRO_HGL", "Taviro HGL", "drv_taviro"},
    {BOARD_BELVANE_L, "BOARD_BELVANE_L", "Belvane L", "drv_taviro"},
    {BOARD_BELVANE, "BOARD_BELVANE", "Belvane", "drv_taviro"},
    {BOARD_CORVIX, "BOARD_CORVIX", "Corvix", "drv_taviro"},
    {BOARD_CORVIX_B, "BOARD_CORVIX_B", "Corvix B", "drv_taviro"},
    {BOARD_JEXIL, "BOARD_JEXIL", "Jexil", "drv_jexil"},
    // USB modules.
    {BOARD_MIRSK_A, "BOARD_MIRSK_A", "Mirsk A", "drv_mirsk"},
    {BOARD_MIRSK, "BOARD_MIRSK", "Mirsk", "drv_mirsk"},
    {BOARD_NEVREL, "BOARD_NEVREL", "Nevrel", "drv_nevrel"},
    {BOARD_OSTRAV, "BOARD_OSTRAV", "Ostrav", "drv_ostrav"},
    // Other PCI boards.
    {0xA100u, "BOARD_ESKRAN_HDU", "Eskran HDU", "drv_eskran"},
    {0xA102u, "BOARD_ESKRAN_HGU", "Eskran HGU", "drv_eskran"},
    {0xC306u, "BOARD_DRAVEL", "Dravel", "drv_dravel"},
    {0x1C306u, "BOARD_DRAVEL_L", "Dravel L", "drv_dravel"},
    {0xC342u, "BOARD_KALVOR", "Kalvor", "drv_kalvor"},
    {0xC320u, "BOARD_FENNIX", "Fennix", "drv_fennix"},
    {0xC323u, "BOARD_HESTREL", "Hestrel", "drv_fennix"},
    {0xC324u, "BOARD_IVARO", "Ivaro", "drv_fennix"},
    {0xC327u, "BOARD_SARNEL", "Sarnel", "drv_fennix"},
    {0xC321u, "BOARD_GORVATH", "Gorvath", "drv_gorvath"},
    {0xE625u, "BOARD_QUORVEL", "Quorvel", "drv_quorvel"},
    {0xC347u, "BOARD_LORVEK", "Lorvek", "drv_lorvek"},
    {0xE347u, "BOARD_LORVEK_B", "Lorvek B", "drv_lorvek"},
    // PC/104 Pendrak modules.
    {BOARD_PENDRAK_L, "BOARD_PENDRAK_L", "Pendrak L", "drv_pendrak"},
    {BOARD_PENDRAK_HG, "BOARD_PENDRAK_HG", "Pendrak HG", "drv_pendrak"},
    {BOARD_PENDRAK_HD, "BOARD_PENDRAK_HD", "Pendrak HD", "drv_pendrak"},
    {BOARD_PENDRAK, "BOARD_PENDRAK", "Pendrak", "drv_pendrak"},
    {BOARD_PENDRAK_H, "BOARD_PENDRAK_H", "Pendrak H", "drv_pendrak"},
};

constexpr INT32U kTypedByProperty[] = {BOARD_PENDRAK_L, BOARD_PENDRAK_HG, BOARD_PENDRAK_HD, BOARD_PENDRAK,
                                        BOARD_PENDRAK_H};

}  // namespace

extern "C" const lum_board_type* lum_board_lookup(INT32U device_type) {
  for (const lum_board_type& b : kBoards)
    if (b.device_type == device_type) return &b;
  return nullptr;
}

extern "C" const lum_board_type* lum_board_table(size_t* count) {
  if (count) *count = sizeof kBoards / sizeof kBoards[0];
  return kBoards;
}

extern "C" int lum_board_typed_by_property(INT32U device_type) {
  for (INT32U t : kTypedByProperty)
    if (t == device_type) return 1;
  return 0;
}
