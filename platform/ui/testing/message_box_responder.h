#pragma once
// Answers the program's message boxes from a script while it lives, and records every box.
// A box that the script does not expect next fails the test (and is answered with Cancel);
// an expected box that never came fails it when the responder ends.
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/message_box.h"

namespace testing_support {

class MessageBoxResponder {
 public:
  MessageBoxResponder();
  ~MessageBoxResponder();
  MessageBoxResponder(const MessageBoxResponder&) = delete;
  MessageBoxResponder& operator=(const MessageBoxResponder&) = delete;

  // The next box must show exactly `text`; it is answered with `answer` (IDOK or IDCANCEL).
  MessageBoxResponder& expect(const std::string& text, int answer = 1);

  std::vector<platform::ui::MessageBoxRequest> boxes() const;

 private:
  int answer(const platform::ui::MessageBoxRequest& request);

  struct Expected {
    std::string text;
    int answer;
  };
  mutable std::mutex mutex_;
  std::deque<Expected> script_;
  std::vector<platform::ui::MessageBoxRequest> boxes_;
  platform::ui::MessageBoxHook previous_;
};

}  // namespace testing_support
