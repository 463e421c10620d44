/*
 * Turns control words into calls on the simulator and its records into text. The first word
 * chooses the command, the others are checked and converted, and a wrong word throws through bad()
 * before the simulator is called. Most of the parsing serves "script", whose answers have a small
 * syntax of their own. The journal can also be fetched in numbered parts, which run_control cuts
 * and read_journal joins again. The last two functions pack a word list into one text and unpack
 * it.
 */
#include "sim/control.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "sim/simulator.h"

namespace sim {

namespace {

[[noreturn]] void bad(const std::string& what) { throw std::invalid_argument(what); }

// Base 0 lets the prefix choose the base: "16" and "0x10" are both 16, and "010" is 8. Both limits
// are allowed values.
long long parse_int(const std::string& word, long long min, long long max) {
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old error would
  // otherwise refuse a good number.
  errno = 0;
  const long long v = std::strtoll(word.c_str(), &end, 0);
  if (word.empty() || *end != '\0' || errno != 0 || v < min || v > max) {
    bad("not a number in range: " + word);
  }
  return v;
}

uint8_t parse_hex_byte(const std::string& word) {
  char* end = nullptr;
  const unsigned long v = std::strtoul(word.c_str(), &end, 16);
  // A minus sign is caught by the range test: strtoul wraps "-1" to its largest value.
  if (word.empty() || *end != '\0' || v > 0xFF) bad("not a hexadecimal byte: " + word);
  return static_cast<uint8_t>(v);
}

// A completion code as the script answers write it: hexadecimal, with or without 0x.
uint8_t parse_code(const std::string& word) {
  return parse_hex_byte(word.rfind("0x", 0) == 0 ? word.substr(2) : word);
}

Answer parse_answer(const std::string& word) {
  if (word == "ok") return Answer::normal();
  if (word == "drop") return Answer::drop();
  if (word.rfind("data:", 0) == 0) {
    std::vector<uint8_t> data;
    std::string rest = word.substr(5);
    // For "data:0A,1F" the first comma is at 2, giving 0A and start 3; the next find fails, so the
    // end of the text, 5, closes 1F and start 6 ends the loop. "data:" alone gives a reply without
    // data, while an empty item between two commas is refused.
    for (size_t start = 0; start < rest.size();) {
      const size_t comma = std::min(rest.find(',', start), rest.size());
      data.push_back(parse_hex_byte(rest.substr(start, comma - start)));
      start = comma + 1;
    }
    return Answer::reply(std::move(data));
  }
  if (word.rfind("late:", 0) == 0) {
    return Answer::late(parse_int(word.substr(5), 0, 3600000));
  }
  if (word.rfind("for:", 0) == 0) {
    // The search starts behind "for:". In "for:500:C0" it finds index 7, so the time is the three
    // characters from 4 on and the code is C0.
    const size_t colon = word.find(':', 4);
    if (colon == std::string::npos) bad("for needs MS:CODE: " + word);
    return Answer::completionFor(parse_code(word.substr(colon + 1)),
                                 parse_int(word.substr(4, colon - 4), 0, 24LL * 3600 * 1000));
  }
  if (word.rfind("short:", 0) == 0) {
    return Answer::cut(static_cast<size_t>(parse_int(word.substr(6), 0, 4096)));
  }
  // A word without a known prefix must be a completion code, so a misspelt answer ends as a "not a
  // hexadecimal byte" error. Code 0 means the same as "ok".
  const uint8_t code = parse_code(word);
  return code == 0 ? Answer::normal() : Answer::completion(code);
}

std::string hex(const std::vector<uint8_t>& bytes) {
  std::string out;
  char b[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Four characters hold the longest piece, a space, two digits and the NUL.
    std::snprintf(b, sizeof b, i == 0 ? "%02X" : " %02X", bytes[i]);
    out += b;
  }
  return out;
}

std::string journal_line(const JournalEntry& e) {
  char code[16];
  std::snprintf(code, sizeof code, "%08X", e.code);
  return e.device + ' ' + code + ' ' + (e.ok ? "ok" : "failed") + " > " + hex(e.request) + " < " +
         hex(e.response) + '\n';
}

std::string script(Simulator& sim, const std::vector<std::string>& w) {
  // script [bmc|me] NETFN CMD [LEAD...] -- ANSWER...
  size_t i = 1;
  Target target = Target::Bmc;
  // The target word is optional, and i moves on only when it is there; the length test below
  // therefore counts from i, not from a fixed position.
  if (i < w.size() && (w[i] == "bmc" || w[i] == "me"))
    target = w[i++] == "me" ? Target::Me : Target::Bmc;
  if (w.size() < i + 2) bad("script needs NETFN and CMD");
  Match m;
  // Hexadecimal as the lead bytes and answers are, with or without 0x: "29" is command 0x29.
  m.netfn = parse_hex_byte(w[i++]);
  if (m.netfn > 0x3F) bad("not a NetFn: " + w[i - 1]);
  m.cmd = parse_hex_byte(w[i++]);
  // Lead bytes may be absent. The loop stops on the separator, or at the end of the words when
  // there is none, which the next test reports.
  for (; i < w.size() && w[i] != "--"; ++i) m.lead.push_back(parse_hex_byte(w[i]));
  if (i >= w.size()) bad("script needs -- before its answers");
  std::vector<Answer> answers;
  for (++i; i < w.size(); ++i) answers.push_back(parse_answer(w[i]));
  if (answers.empty()) bad("script needs at least one answer");
  sim.script(target, m, std::move(answers));
  return "";
}

}  // namespace

std::string run_control(Simulator& sim, const std::vector<std::string>& w) {
  if (w.empty()) bad("no command");
  const std::string& c = w[0];
  if (c == "script") return script(sim, w);
  if (c == "fail-open" || c == "fail-ioctl") {
    if (w.size() < 2 || w.size() > 3) bad(c + " needs DEVICE [TIMES]");
    // Leaving out TIMES is the same as giving -1.
    const int times = w.size() == 3 ? static_cast<int>(parse_int(w[2], -1, 1000000)) : -1;
    if (c == "fail-open") {
      sim.fail_open(w[1], times);
    } else {
      sim.fail_ioctl(w[1], times);
    }
    return "";
  }
  if (c == "path") {
    if (w.size() != 3 || (w[2] != "on" && w[2] != "off")) bad("path needs CODE on|off");
    // The upper limit is the largest 32-bit value, so the cast loses nothing.
    sim.set_path_answers(static_cast<uint32_t>(parse_int(w[1], 0, 0xFFFFFFFF)), w[2] == "on");
    return "";
  }
  if (c == "reset") {
    if (w.size() != 2) bad("reset needs MILLISECONDS");
    sim.begin_reset(parse_int(w[1], 0, 24LL * 3600 * 1000));
    return "";
  }
  if (c == "not-now") {
    if (w.size() != 3) bad("not-now needs MILLISECONDS CODE");
    const long long ms = parse_int(w[1], 0, 24LL * 3600 * 1000);
    const uint8_t code = parse_code(w[2]);
    // Completion code 0 with no data would be a cut answer, not a "not now".
    if (code == 0) bad("not-now needs a completion code other than 00");
    sim.answer_not_now(ms, code);
    return "";
  }
  if (c == "silence-cost") {
    if (w.size() != 2) bad("silence-cost needs MILLISECONDS");
    sim.set_silence_cost(parse_int(w[1], 0, 3600 * 1000));
    return "";
  }
  if (c == "me-latency") {
    if (w.size() < 2) bad("me-latency needs MILLISECONDS...");
    std::vector<int64_t> latencies;
    for (size_t i = 1; i < w.size(); ++i) latencies.push_back(parse_int(w[i], 0, 3600 * 1000));
    sim.set_me_latencies(std::move(latencies));
    return "";
  }
  if (c == "sdr-cancel") {
    if (w.size() < 2 || w.size() > 3) bad("sdr-cancel needs COUNT [AFTER]");
    const int after = w.size() == 3 ? static_cast<int>(parse_int(w[2], 0, 1000000)) : 0;
    sim.cancel_sdr_reservations(static_cast<int>(parse_int(w[1], 0, 1000000)), after);
    return "";
  }
  if (c == "claim-set") {
    if (w.size() < 2 || w.size() > 3) bad("claim-set needs GROUP [N]");
    sim.claim_set_in_progress(w[1],
                              w.size() == 3 ? static_cast<int>(parse_int(w[2], -1, 1000000)) : 1);
    return "";
  }
  if (c == "clear") {
    sim.clear_knobs();
    return "";
  }
  if (c == "journal-clear") {
    sim.clear_journal();
    return "";
  }
  if (c == "journal") {
    std::string out;
    for (const auto& e : sim.journal()) out += journal_line(e);
    return out;
  }
  if (c == "journal-from") {
    if (w.size() != 2) bad("journal-from needs NUMBER");
    uint64_t next = 0;
    // The call also sets next through its reference; the loop below advances it by one for each
    // entry put out, so it ends as the number to ask for in the following request.
    const auto entries =
        sim.journal_from(static_cast<uint64_t>(parse_int(w[1], 0, LLONG_MAX)), next);
    std::string lines;
    for (const auto& e : entries) {
      std::string line = journal_line(e);
      // Room for the number line too.
      if (lines.size() + line.size() + 21 > kControlTextLimit) {
        if (lines.empty()) bad("a journal entry is larger than one answer");
        break;
      }
      lines += line;
      ++next;
    }
    return std::to_string(next) + "\n" + lines;
  }
  if (c == "watchdog") {
    const WatchdogRecord r = sim.watchdog();
    return "programmed " + (r.programmed.empty() ? std::string("never") : hex(r.programmed)) +
           "\nrunning " + (r.running ? "yes" : "no") + "\nstarts " + std::to_string(r.starts) +
           "\n";
  }
  bad("unknown command: " + c);
}

std::string read_journal(const std::function<std::string(const std::vector<std::string>&)>& ask) {
  std::string out;
  uint64_t next = 0;
  // Asks until a part has nothing behind its number line. Each part's number becomes the next
  // question, so entries are neither repeated nor skipped between parts.
  for (;;) {
    const std::string part = ask({"journal-from", std::to_string(next)});
    const size_t end = part.find('\n');
    if (end == std::string::npos) bad("not a journal part");
    if (end + 1 == part.size()) return out;
    next = static_cast<uint64_t>(parse_int(part.substr(0, end), 0, LLONG_MAX));
    out.append(part, end + 1);
  }
}

std::string join_words(const std::vector<std::string>& words) {
  std::string out;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += '\n';
    out += words[i];
  }
  return out;
}

// Empty words inside the text survive: "a\n\nb" gives "a", "" and "b", and a final line feed gives
// an empty last word. Empty text gives no words at all, not one empty word.
std::vector<std::string> split_words(const std::string& text) {
  std::vector<std::string> out;
  if (text.empty()) return out;
  size_t start = 0;
  for (;;) {
    const size_t nl = text.find('\n', start);
    out.push_back(text.substr(start, nl == std::string::npos ? nl : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return out;
}

}  // namespace sim
