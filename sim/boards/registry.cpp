// Every board model the simulated kernel driver can put behind a node.
#include "board_model.h"

namespace lumsim {

const std::vector<ModelInfo>& models() {
  static const std::vector<ModelInfo> all = {
      {"plain", 0, 64, "plain register file: reads return what was written", &make_plain_model},
  };
  return all;
}

const ModelInfo* find_model(const std::string& name) {
  for (const ModelInfo& m : models())
    if (name == m.name) return &m;
  return nullptr;
}

}  // namespace lumsim
