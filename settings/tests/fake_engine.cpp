/*
 * Plain functions that fill the engine's call table and reach the live FakeEngine through a
 * file-wide pointer, as they carry no object of their own. The constructor saves the current table
 * and installs these functions; the destructor restores it. In between, log lines, block transfers
 * and machine questions are recorded in or answered from the object's public fields.
 */
#include "settings/tests/fake_engine.h"

#include <cstdlib>
#include <cstring>

namespace settings_test {
namespace {

// Holds a single object, so the lifetimes of two fakes must not overlap: the end of one sets this
// to null for both.
FakeEngine* active = nullptr;

int put_log(const char* function, int, const char* message) {
  active->log.push_back({function, message});
  return static_cast<int>(active->log.size());
}

int get_block(uint8_t kind, char** text) {
  ++active->get_calls;
  active->kinds_read.push_back(kind);
  const std::string& block = active->blocks[kind];
  *text = static_cast<char*>(std::calloc(block.size() + 1, 1));
  // The buffer is zeroed and one byte longer than the block, which terminates the text; a kind
  // with no block gives an empty text. The text is delivered even when get_result reports a
  // failure.
  std::memcpy(*text, block.data(), block.size());
  return active->get_result;
}

int set_block(uint8_t kind, const char* text) {
  ++active->set_calls;
  active->kinds_written.push_back(kind);
  if (active->set_result == 0) active->blocks[kind] = text;
  return active->set_result;
}

bool is(MachineClass c) { return active->machine == c; }
int answer_network_kind() { return active->network_kind; }
int blade() { return is(MachineClass::Blade); }
int highend() { return is(MachineClass::Highend); }
int ipv6() { return !is(MachineClass::Highend); }
int guid() { return is(MachineClass::Highend) && active->network_kind == 2; }
int dhcp_client_id() { return is(MachineClass::Highend); }
int mail_alert() { return !is(MachineClass::Highend) && !is(MachineClass::ManyCore); }

}  // namespace

FakeEngine::FakeEngine() : previous_(settings::engine()) {
  active = this;
  settings::engine() =
      settings::EngineCalls{put_log, get_block, set_block, answer_network_kind, blade,
                            highend, ipv6,      guid,      dhcp_client_id,      mail_alert};
}

FakeEngine::~FakeEngine() {
  settings::engine() = previous_;
  active = nullptr;
}

FakeEngine& FakeEngine::current() { return *active; }

bool FakeEngine::logged(const std::string& message) const {
  for (const Line& line : log) {
    if (line.message == message) return true;
  }
  return false;
}

std::string FakeEngine::log_text() const {
  std::string text;
  for (const Line& line : log) text += line.function + ": " + line.message + "\n";
  return text;
}

}  // namespace settings_test
