#pragma once

// The station window's own words, where more than one place says them.
namespace kovit::station {

inline constexpr const char* kSerialRule =
    "Серийный номер: от 1 до 64 знаков, только латинские буквы, цифры, «.», «_» и «-»";

}  // namespace kovit::station
