// Resident memory of the daemon bmcsim while it serves a long run of IPMI requests, on the
// driver path (a control request on IPMIDEV per request) and on the WMI path (ipmiAccess of the
// IPMI access library, which takes WMI when the machine offers it). Each path gets a fresh
// daemon and sysroot. Results: docs/performance.md.
//   daemon_memory_benchmark [--requests N] [--profile NAME]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "device/ipmiaccess/brastow.h"
#include "platform/testing/temp_sysroot.h"
#include "sim/tests/daemon_process.h"
#include "sim/tests/ipmi_client.h"

namespace {

constexpr int kSamples = 10;
constexpr long kPeakEvery = 500;

struct Memory {
  long rss_kib = -1;   // VmRSS
  long peak_kib = -1;  // VmHWM
};

Memory memory_of(pid_t pid) {
  Memory m;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    const long kib = std::strtol(line.c_str() + line.find(':') + 1, nullptr, 10);
    if (line.rfind("VmRSS:", 0) == 0) m.rss_kib = kib;
    if (line.rfind("VmHWM:", 0) == 0) m.peak_kib = kib;
  }
  return m;
}

bool driver_request() {
  const auto reply = simtest::ipmi({0x18, 0x01});  // Get Device ID
  return reply && reply->size() >= 3 && (*reply)[2] == 0;
}

bool wmi_request() {
  const uint8_t request[] = {0x18, 0x01};
  uint8_t response[127];
  uint32_t returned = 0;
  return ipmiAccess(kIpmiIoctlDefault, request, sizeof request, response, sizeof response,
                    &returned) == kDeviceAccessOk &&
         returned >= 3 && response[2] == 0;
}

// Whether the machine offers the IPMI WMI provider, so that ipmiAccess takes the WMI path.
bool wmi_offered() {
  platform::wmi::co_initialize();
  platform::wmi::Services* services = nullptr;
  const bool found = searchMSIpmiDriver(&services) == 0;
  platform::wmi::release(services);
  platform::wmi::co_uninitialize();
  return found;
}

// One path against a fresh daemon: a line per tenth of the run, then the peak.
bool run(const char* path, bool (*request)(), long requests, const std::string& profile) {
  testing_support::TempSysroot root;
  simtest::Daemon daemon(BMCSIM_BINARY, root.path(), profile);
  if (!daemon.ready()) {
    std::fprintf(stderr, "bmcsim did not start\n");
    return false;
  }
  if (request == wmi_request && !wmi_offered()) {
    std::fprintf(stderr, "profile %s offers no IPMI WMI provider\n", profile.c_str());
    return false;
  }
  // The kernel updates VmHWM lazily, so the peak is also taken from frequent samples.
  long peak = memory_of(daemon.pid()).rss_kib;
  std::printf("| %s | 0 | %ld |\n", path, peak);
  for (long i = 1; i <= requests; ++i) {
    if (!request()) {
      std::fprintf(stderr, "%s: request %ld failed\n", path, i);
      return false;
    }
    if (i % kPeakEvery == 0) peak = std::max(peak, memory_of(daemon.pid()).rss_kib);
    if (i % (requests / kSamples) == 0) {
      std::printf("| %s | %ld | %ld |\n", path, i, memory_of(daemon.pid()).rss_kib);
      std::fflush(stdout);
    }
  }
  std::printf("| %s | peak | %ld |\n", path, std::max(peak, memory_of(daemon.pid()).peak_kib));
  return daemon.stop() == 0;
}

}  // namespace

int main(int argc, char** argv) {
  long requests = 100000;
  std::string profile = "standard";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--requests") {
      requests = std::strtol(argv[i + 1], nullptr, 10);
    } else if (a == "--profile") {
      profile = argv[i + 1];
    }
  }
  if (requests < kSamples) requests = kSamples;
  std::printf("| Path | Requests served | Daemon resident memory (KiB) |\n|---|---|---|\n");
  const bool ok = run("driver", driver_request, requests, profile) &&
                  run("WMI", wmi_request, requests, profile);
  return ok ? 0 : 1;
}
