#pragma once

#include <cstdint>

namespace kovit::serial {

// Wide enough for a POSIX descriptor and for a Windows HANDLE alike.
using PortHandle = std::intptr_t;

// All bits set: the module has no open port.
inline constexpr PortHandle kInvalidPortHandle = -1;

}  // namespace kovit::serial
