// The Lorvek boards (Lorvek, Lorvek B): the queue + FIFO board of dravel_model.h with 64 inputs
// and a 1024-sample FIFO, no outputs, digital ports or user counter, and eight trims that shape
// the front end (lorvek_front_end.h). The register map is the Dravel's where both have a
// register: 0x00 data/trigger, 0x02 range byte, 0x04/0x05 start and stop channel (6 bits), 0x06
// control (bits 2-0 the conversion source, bit 15 the calibration references), 0x07 status,
// 0x08/0x09 end of a configuration, 0x12 trims, 0x1A-0x1E the 8254 pacer (10 MHz).
#pragma once

#include <vector>

#include "dravel_model.h"

namespace lumsim {

const std::vector<QueueBoardVariant>& lorvek_variants();
const QueueBoardVariant* lorvek_variant(uint32_t device_type);

}  // namespace lumsim
