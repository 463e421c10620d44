/*
 * Installs itself as the message-box hook and plays a queue of expected texts in order. Each box
 * is recorded first and then compared with the head of the queue: a match is popped and its answer
 * returned, while a mismatch fails the test and leaves the queue as it is, so the expected box can
 * still come.
 */
#include "platform/ui/testing/message_box_responder.h"

#include <gtest/gtest.h>

#include "platform/ui/constants.h"

namespace testing_support {

MessageBoxResponder::MessageBoxResponder() {
  previous_ = platform::ui::set_message_box_hook(
      [this](const platform::ui::MessageBoxRequest& r) { return answer(r); });
}

MessageBoxResponder::~MessageBoxResponder() {
  // The earlier hook comes back here, so nested responders must end in the reverse order of their
  // making.
  platform::ui::set_message_box_hook(std::move(previous_));
  for (const Expected& e : script_) ADD_FAILURE() << "expected message box never shown: " << e.text;
}

MessageBoxResponder& MessageBoxResponder::expect(const std::string& text, int answer) {
  std::lock_guard lock(mutex_);
  script_.push_back({text, answer});
  return *this;
}

std::vector<platform::ui::MessageBoxRequest> MessageBoxResponder::boxes() const {
  std::lock_guard lock(mutex_);
  return boxes_;
}

int MessageBoxResponder::answer(const platform::ui::MessageBoxRequest& request) {
  std::lock_guard lock(mutex_);
  boxes_.push_back(request);
  if (script_.empty() || script_.front().text != request.text) {
    ADD_FAILURE() << "unexpected message box: \"" << request.text << "\" (caption \""
                  << request.caption << "\")";
    return IDCANCEL;
  }
  const int result = script_.front().answer;
  script_.pop_front();
  return result;
}

}  // namespace testing_support
