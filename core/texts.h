#pragma once

namespace kovit::core {

// Window texts the logic writes or decides by.
inline constexpr const char* kStartCaption = "Старт";
inline constexpr const char* kStopCaption = "Стоп";
inline constexpr const char* kPortClosed = "Порт закрыт!";
inline constexpr const char* kPortOpen = "Порт открыт!";

}  // namespace kovit::core
