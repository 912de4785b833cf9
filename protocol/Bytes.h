#pragma once

#include <cstdint>
#include <vector>

// The unit of everything that goes over the line, for the layers that move
// bytes without reading frames.
using Byte = std::uint8_t;
using ByteVector = std::vector<Byte>;
