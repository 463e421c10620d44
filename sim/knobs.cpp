/*
 * Hands out the failures and answers that were queued beforehand, using them up as requests come
 * in. next_answer walks the scripts in order and erases each one with its last answer, so a stored
 * script has at least one left.
 */
#include "sim/knobs.h"

#include <algorithm>

#include "platform/clock.h"

namespace sim {

bool Match::matches(const IpmiRequest& r) const {
  // The size test must come first, since std::equal reads lead.size() bytes of the data.
  return r.netfn == netfn && r.cmd == cmd && r.data.size() >= lead.size() &&
         std::equal(lead.begin(), lead.end(), r.data.begin());
}

void Knobs::script(Target target, Match match, std::vector<Answer> answers) {
  if (answers.empty()) return;
  scripts_.push_back({target, std::move(match), {answers.begin(), answers.end()}, std::nullopt});
}

std::optional<Answer> Knobs::next_answer(Target target, const IpmiRequest& request) {
  for (auto it = scripts_.begin(); it != scripts_.end(); ++it) {
    if (it->target != target || !it->match.matches(request)) continue;
    Answer a = it->answers.front();
    if (a.kind == Answer::Kind::CompletionFor) {
      const int64_t now = platform::clock::monotonic_ms();
      // The period starts at the first matching request, not when the script was added.
      if (!it->answersUntil) it->answersUntil = now + a.delayMs;
      if (now < *it->answersUntil) return Answer::completion(a.code);
      it->answersUntil.reset();
      it->answers.pop_front();
      if (it->answers.empty()) {
        scripts_.erase(it);
        return std::nullopt;
      }
      a = it->answers.front();
    }
    it->answers.pop_front();
    if (it->answers.empty()) scripts_.erase(it);
    return a;
  }
  return std::nullopt;
}

bool Knobs::take(std::map<std::string, int>& counts, const std::string& device) {
  auto it = counts.find(device);
  if (it == counts.end() || it->second == 0) return false;
  // A negative count is never lowered, so it lasts until cleared; 2 gives two hits, then stays at
  // 0.
  if (it->second > 0) --it->second;
  return true;
}

std::optional<bool> Knobs::path_answers(uint32_t code) const {
  auto it = paths_.find(code);
  if (it == paths_.end()) return std::nullopt;
  return it->second;
}

bool Knobs::take_sdr_cancel() {
  if (sdr_cancels_ <= 0) return false;
  // With n 2 and after 1, the calls return false, true, true, then false.
  if (sdr_cancels_after_ > 0) {
    --sdr_cancels_after_;
    return false;
  }
  --sdr_cancels_;
  return true;
}

void Knobs::clear() {
  scripts_.clear();
  open_failures_.clear();
  ioctl_failures_.clear();
  paths_.clear();
  silent_until_ = INT64_MIN;
  not_now_until_ = INT64_MIN;
  silence_cost_ms_ = 0;
  set_me_latencies({});
  sdr_cancels_ = 0;
  sdr_cancels_after_ = 0;
  set_claims_.clear();
}

}  // namespace sim
