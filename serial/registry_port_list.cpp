/*
 * Walks the values of one registry key by index until the system reports no more, and collects
 * their text as port names; a key that cannot be opened gives an empty list.
 */
#include "serial/registry_port_list.h"

#include <windows.h>

namespace kovit::serial {

std::vector<std::string> RegistryPortList::Ports() {
  std::vector<std::string> ports;
  HKEY key = nullptr;
  const HKEY hive = hive_ == Hive::kLocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  if (RegOpenKeyExA(hive, key_.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return ports;
  }
  for (DWORD index = 0;; ++index) {
    char name[256];
    DWORD name_size = sizeof name;
    BYTE data[256];
    // One byte is held back for the null written below, so data of up to 255 bytes fits. The call
    // overwrites both sizes, which is why they are set afresh for each value.
    DWORD data_size = sizeof data - 1;
    DWORD type = 0;
    const LONG result =
        RegEnumValueA(key, index, name, &name_size, nullptr, &type, data, &data_size);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result != ERROR_SUCCESS || type != REG_SZ) continue;
    // The stored string may or may not end in its null.
    data[data_size] = 0;
    ports.emplace_back(reinterpret_cast<const char*>(data));
  }
  RegCloseKey(key);
  return ports;
}

}  // namespace kovit::serial
