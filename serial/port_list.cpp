#include "serial/port_list.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <system_error>

namespace kovit::serial {

namespace {

bool IsDigit(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// The 8250 driver registers every legacy port slot it could have; a slot with no UART
// behind it reports type 0, and opening it only fails.
bool IsEmptyUartSlot(const std::filesystem::path& entry) {
  std::ifstream type_file(entry / "type");
  int type = -1;
  return (type_file >> type) && type == 0;
}

// The ttys the kernel writes its console to, e.g. "ttyS0 tty0". Such a port is the
// machine's own: a relay byte sent there lands in the console, not in a module.
std::set<std::string> ConsolePorts(const std::filesystem::path& tty_class) {
  std::ifstream active(tty_class / "console" / "active");
  std::set<std::string> names;
  for (std::string name; active >> name;) names.insert(name);
  return names;
}

}  // namespace

bool NaturalLess(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      std::size_t i_end = i;
      std::size_t j_end = j;
      while (i_end < a.size() && IsDigit(a[i_end])) ++i_end;
      while (j_end < b.size() && IsDigit(b[j_end])) ++j_end;
      // Leading zeros do not change a number's value.
      auto skip_zeros = [](const std::string& s, std::size_t from, std::size_t to) {
        while (from + 1 < to && s[from] == '0') ++from;
        return from;
      };
      const std::size_t i_num = skip_zeros(a, i, i_end);
      const std::size_t j_num = skip_zeros(b, j, j_end);
      const std::size_t i_len = i_end - i_num;
      const std::size_t j_len = j_end - j_num;
      if (i_len != j_len) return i_len < j_len;
      const int order = a.compare(i_num, i_len, b, j_num, j_len);
      if (order != 0) return order < 0;
      i = i_end;
      j = j_end;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  if ((a.size() - i) != (b.size() - j)) return (a.size() - i) < (b.size() - j);
  return a < b;
}

std::vector<std::string> PortListWithExtras::Ports() {
  std::vector<std::string> ports = system_.Ports();
  for (const auto& extra : extras_) {
    if (std::find(ports.begin(), ports.end(), extra) == ports.end()) ports.push_back(extra);
  }
  return ports;
}

std::vector<std::string> SysfsPortList::Ports() {
  const std::set<std::string> consoles = ConsolePorts(tty_class_);
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(tty_class_, error), end; !error && it != end;
       it.increment(error)) {
    const std::filesystem::path entry = it->path();
    // Virtual terminals and pseudo-terminals have no device behind them.
    std::error_code no_device;
    if (!std::filesystem::exists(entry / "device", no_device)) continue;
    if (IsEmptyUartSlot(entry)) continue;
    std::string name = entry.filename().string();
    if (consoles.contains(name)) continue;
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end(), NaturalLess);

  std::vector<std::string> ports;
  ports.reserve(names.size());
  for (const auto& name : names) ports.push_back((device_dir_ / name).string());
  return ports;
}

}  // namespace kovit::serial
