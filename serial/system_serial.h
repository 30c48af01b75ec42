#pragma once

#include <memory>
#include <string>

#include "serial/port_list.h"
#include "serial/serial_device.h"

namespace kovit::serial {

// The serial ports of the system the program runs on: its device backend, and the list
// of its ports.
std::unique_ptr<SerialDevice> MakeSystemSerialDevice();
std::unique_ptr<PortList> MakeSystemPortList();

// The system's own words for one of its error codes (errno, or GetLastError on Windows).
std::string SystemErrorText(int code);

}  // namespace kovit::serial
