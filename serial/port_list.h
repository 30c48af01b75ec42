#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kovit::serial {

// Where the names of the system's serial ports come from.
class PortList {
 public:
  virtual ~PortList() = default;
  // The names by which the ports are opened, in a stable order; empty when there are none.
  virtual std::vector<std::string> Ports() = 0;
};

// Linux: the tty class in sysfs, keeping the entries backed by a real device that is not
// the kernel's console.
class SysfsPortList final : public PortList {
 public:
  explicit SysfsPortList(std::filesystem::path tty_class = "/sys/class/tty",
                         std::filesystem::path device_dir = "/dev")
      : tty_class_(std::move(tty_class)), device_dir_(std::move(device_dir)) {}
  std::vector<std::string> Ports() override;

 private:
  std::filesystem::path tty_class_;
  std::filesystem::path device_dir_;
};

// A list handed in from outside, for a bench whose ports the system does not list.
class FixedPortList final : public PortList {
 public:
  explicit FixedPortList(std::vector<std::string> ports) : ports_(std::move(ports)) {}
  std::vector<std::string> Ports() override { return ports_; }

 private:
  std::vector<std::string> ports_;
};

// The system's ports, then the ones the operator named that the system does not list.
class PortListWithExtras final : public PortList {
 public:
  PortListWithExtras(PortList& system, std::vector<std::string> extras)
      : system_(system), extras_(std::move(extras)) {}
  std::vector<std::string> Ports() override;

 private:
  PortList& system_;
  std::vector<std::string> extras_;
};

// "ttyS2" before "ttyS10": digit runs compare by value.
bool NaturalLess(const std::string& a, const std::string& b);

}  // namespace kovit::serial
