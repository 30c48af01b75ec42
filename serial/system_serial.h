#pragma once

#include <memory>

#include "serial/port_list.h"
#include "serial/serial_device.h"

namespace kovit::serial {

// The serial ports of the system the program runs on: its device backend, and the list
// of its ports.
std::unique_ptr<SerialDevice> MakeSystemSerialDevice();
std::unique_ptr<PortList> MakeSystemPortList();

}  // namespace kovit::serial
