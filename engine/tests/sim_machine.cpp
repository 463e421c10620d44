/*
 * Builds simulated machines for tests and puts the engine's request transport in front of them. A
 * patch, if there is one, is merged over a shipped profile and written out as a new file, which
 * the simulator then loads. Requests then pass through one handler, which may start a planned
 * silence or busy spell, before they reach the simulator. The simulator's journal is read back to
 * show which requests arrived.
 */
#include "engine/tests/sim_machine.h"

#include <json-c/json.h>
#include <sys/stat.h>

#include <stdexcept>

#include "platform/clock.h"
#include "protocol/ipmi.h"

namespace engine_testing {
namespace {

void merge(json_object* into, json_object* patch) {
  // A patch object meeting an object of the same key is merged into it; other values, arrays
  // included, replace what was there.
  json_object_object_foreach(patch, key, value) {
    json_object* existing = nullptr;
    if (json_object_is_type(value, json_type_object) &&
        json_object_object_get_ex(into, key, &existing) &&
        json_object_is_type(existing, json_type_object)) {
      merge(existing, value);
    } else {
      // The add takes over a reference, so an extra one is taken here; without it, releasing the
      // patch would free values the merged profile still holds.
      json_object_object_add(into, key, json_object_get(value));
    }
  }
}

}  // namespace

std::string writeProfile(const std::string& dir, const std::string& name, const std::string& base,
                         const std::string& patch) {
  ::mkdir(dir.c_str(), 0700);
  const std::string from = sim::Simulator::default_profiles_dir() + "/" + base + ".json";
  json_object* root = json_object_from_file(from.c_str());
  json_object* changes = json_tokener_parse(patch.c_str());
  if (!root || !changes) throw std::runtime_error("profile " + base + " or its patch");
  merge(root, changes);
  const std::string to = dir + "/" + name + ".json";
  const int written = json_object_to_file(to.c_str(), root);
  json_object_put(changes);
  json_object_put(root);
  if (written != 0) throw std::runtime_error("cannot write " + to);
  return dir;
}

std::unique_ptr<SimMachine> makeMachine(const std::string& profile, const std::string& patch,
                                        const std::string& profilesDir) {
  if (patch.empty()) return std::make_unique<SimMachine>(profile);
  // The counter lasts for the whole process, so two patched machines of one profile get different
  // files, such as name-test1 and name-test2.
  static int made = 0;
  const std::string name = profile + "-test" + std::to_string(++made);
  writeProfile(profilesDir, name, profile, "{" + patch + "}");
  return std::make_unique<SimMachine>(name, profilesDir);
}

SimMachine::SimMachine(const std::string& profile, const std::string& profilesDir) {
  sim::Simulator::Options options;
  options.profiles_dir = profilesDir;
  sim_ = std::make_unique<sim::Simulator>(profile, options);
  transport_.serve([this](uint32_t code, const std::vector<uint8_t>& request) {
    const int64_t now = platform::clock::monotonic_ms();
    // The count already includes the request being handled, so a plan for request 0 fires when the
    // size is 1.
    if (planned_ && transport_.sent().size() == planned_->before + 1) {
      faultBegan_ = now;
      if (planned_->fault == Fault::Silent) {
        sim_->begin_reset(planned_->ms);
      } else {
        // The triggering request is itself answered busy below and does not reach the simulator's
        // journal.
        busyUntil_ = now + planned_->ms;
      }
      planned_.reset();
    }
    if (now < busyUntil_) return answer(protocol::cc::kNodeBusy);
    auto reply = sim_->control("IPMIDEV", code, request, engine::kIpmiBufferSize);
    if (!reply.ok && silenceAsTimeout_) return answer(protocol::cc::kTimeout);
    return Reply{reply.ok ? 0 : -1, reply.output};
  });
}

std::vector<std::vector<uint8_t>> SimMachine::requestsOf(uint8_t netfn, uint8_t cmd) const {
  std::vector<std::vector<uint8_t>> found;
  for (const auto& entry : sim_->journal()) {
    const auto& r = entry.request;
    // The upper six bits of the first byte are the NetFn: 0x18 >> 2 gives 0x06.
    if (entry.device == "IPMIDEV" && r.size() >= 2 && (r[0] >> 2) == netfn && r[1] == cmd) {
      found.push_back(r);
    }
  }
  return found;
}

size_t SimMachine::requestCount() const { return sim_->journal().size(); }

void SimMachine::plan(Planned planned) {
  planned_ = planned;
  // A new plan replaces a pending one and forgets the earlier start time.
  faultBegan_.reset();
}

void SimMachine::silenceBefore(size_t n, int64_t ms) { plan({n, ms, Fault::Silent}); }

void SimMachine::busyBefore(size_t n, int64_t ms) { plan({n, ms, Fault::Busy}); }

}  // namespace engine_testing
