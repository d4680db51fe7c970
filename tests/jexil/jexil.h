// Fixture of the drv_jexil tests: the Taviro-design fixture (tavai.h: register log views,
// property calls, the virtual clock) opened on the simulated Jexil board through drv_jexil.
#pragma once

#include <cstdio>

#include "jexil_model.h"
#include "tavai.h"

namespace jexil {

using Write = tavai::Write;

class JexilTest : public tavai::TavAi {
 protected:
  // the Jexil board, or another device type on the same simulated board
  void open(uint32_t type = BOARD_JEXIL) { open_typed("drv_jexil", "jexil", type); }

  bool any_write() const {
    for (const auto& a : log())
      if (a.write) return true;
    return false;
  }
  size_t writes_to(uint32_t offset) const { return writes({offset}).size(); }
};

}  // namespace jexil
