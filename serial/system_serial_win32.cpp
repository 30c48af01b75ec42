#include "serial/registry_port_list.h"
#include "serial/system_serial.h"
#include "serial/win32_serial_device.h"

namespace kovit::serial {

std::unique_ptr<SerialDevice> MakeSystemSerialDevice() {
  return std::make_unique<Win32SerialDevice>();
}

std::unique_ptr<PortList> MakeSystemPortList() {
  return std::make_unique<RegistryPortList>();
}

}  // namespace kovit::serial
