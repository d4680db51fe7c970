// A board whose kernel driver serves a property from the board's own state (request 0x6A01),
// such as the Ostrav's cold-junction sensor words. Models implement it as they have one.
#pragma once

#include <cstdint>
#include <vector>

namespace lumsim {

class KernelPropertySource {
 public:
  virtual ~KernelPropertySource() = default;
  // The property's bytes now; false: the board does not serve `id` (the node's table answers).
  // A board may fail the request with an errno instead (returned through `err`, 0 otherwise).
  virtual bool kernel_property(uint16_t id, std::vector<uint8_t>* value, int* err) = 0;
};

}  // namespace lumsim
