/*
 * Supplies the POSIX backends behind the system-neutral factory functions, and takes error wording
 * from strerror, which expects an errno value.
 */
#include <cstring>

#include "serial/posix_serial_device.h"
#include "serial/system_serial.h"

namespace kovit::serial {

std::unique_ptr<SerialDevice> MakeSystemSerialDevice() {
  return std::make_unique<PosixSerialDevice>();
}

std::unique_ptr<PortList> MakeSystemPortList() {
  return std::make_unique<SysfsPortList>();
}

std::string SystemErrorText(int code) {
  return std::strerror(code);
}

}  // namespace kovit::serial
