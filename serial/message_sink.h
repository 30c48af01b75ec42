#pragma once

#include <string>

namespace kovit::serial {

// Where failures the caller can live with are reported; the caller carries on afterwards.
class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual void ShowMessage(const std::string& text) = 0;
};

}  // namespace kovit::serial
