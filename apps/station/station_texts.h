#pragma once

// The station window's own words, where more than one place says them.
namespace kovit::station {

inline constexpr const char* kSerialRule =
    "Серийный номер: от 1 до 64 знаков, только латинские буквы, цифры, «.», «_» и «-», "
    "без «.» в начале и в конце; не имя устройства Windows (CON, PRN, AUX, NUL, COM1–COM9, "
    "LPT1–LPT9)";

}  // namespace kovit::station
