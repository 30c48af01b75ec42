#pragma once

#include <string>

#include "serial/port_list.h"

namespace kovit::serial {

// Windows: the ports the system lists under HKLM\HARDWARE\DEVICEMAP\SERIALCOMM, in the
// order the key gives its values; the data of each value is the port's name.
class RegistryPortList final : public PortList {
 public:
  enum class Hive { kLocalMachine, kCurrentUser };
  // Another key can be named, for a test that cannot write the system's own.
  explicit RegistryPortList(Hive hive = Hive::kLocalMachine,
                            std::string key = "HARDWARE\\DEVICEMAP\\SERIALCOMM")
      : hive_(hive), key_(std::move(key)) {}
  std::vector<std::string> Ports() override;

 private:
  Hive hive_;
  std::string key_;
};

}  // namespace kovit::serial
