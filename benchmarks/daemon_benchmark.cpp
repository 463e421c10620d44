// IPMI requests over the simulator daemon bmcsim, as a process of the program meets them where
// the simulator stands in for the machine: the bare round trip on an open device socket,
// ipmiAccess, bmcCommand and a whole configuration report. ipmiAccess chooses its transport
// once per process, so each transport runs in a child process of its own (forked before any
// request) against a daemon of its own: the driver transport on a machine without the IPMI WMI
// provider, the WMI transport on one with it. Results: docs/performance.md.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "benchmarks/daemon_control.h"
#include "benchmarks/ipmi_loops.h"
#include "device/ipmiaccess/brastow.h"
#include "engine/initialize.h"
#include "engine/ipmi_request.h"
#include "engine/machine_info.h"
#include "platform/device.h"
#include "platform/testing/temp_sysroot.h"
#include "settings/report_options.h"
#include "settings/report_sections.h"
#include "settings/report_system_info.h"
#include "sim/tests/daemon_process.h"

namespace {

const uint8_t kGetDeviceId[] = {0x18, 0x01};

struct Transport {
  const char* name;
  bool wmi;  // the machine offers the IPMI WMI provider
};

// The shipped profile, with or without the IPMI WMI provider.
bool write_profile(const std::string& folder, const std::string& profile, bool wmi) {
  std::ifstream in(std::string(HALWICK_PROFILES) + "/" + profile + ".json");
  std::stringstream text;
  text << in.rdbuf();
  std::string json = text.str();
  const size_t end = json.rfind('}');
  if (!in || end == std::string::npos) return false;
  json.insert(end, std::string(",\n  \"wmi\": {\"ipmi\": ") + (wmi ? "true" : "false") + "}\n");
  std::ofstream out(folder + "/" + profile + ".json");
  out << json;
  return static_cast<bool>(out);
}

void BM_SocketRoundTrip(benchmark::State& state) {
  platform::device::Handle device = platform::device::open("IPMIDEV");
  if (!device.valid()) {
    state.SkipWithError("IPMIDEV cannot be opened");
    return;
  }
  uint8_t response[127];
  for (auto _ : state) {
    uint32_t returned = 0;
    if (!device.ioctl(kIpmiIoctlDefault, kGetDeviceId, sizeof kGetDeviceId, response,
                      sizeof response, &returned)) {
      state.SkipWithError("Get Device ID failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

// What the outside report tool writes for "-bmc": the system information, then every section
// the machine supports.
void BM_ConfigurationReport(benchmark::State& state) {
  if (initializeBmcConfig() != 0) {
    state.SkipWithError("the engine did not identify the machine");
    return;
  }
  setNetworkKind(2);
  ReportOptionRec sections{};
  for (int32_t* flag :
       {&sections.sectionUser, &sections.sectionNetwork, &sections.sectionAlert,
        &sections.sectionSystemOperation, &sections.sectionEco, &sections.sectionControl,
        &sections.sectionMisc, &sections.sectionBattery}) {
    *flag = 1;
  }
  check_SupportData(&sections);
  const std::pair<const int32_t*, int (*)(FILE*)> writers[] = {
      {&sections.sectionUser, get_bmcOutputDataUser},
      {&sections.sectionNetwork, get_bmcOutputDataNetwork},
      {&sections.sectionAlert, get_bmcOutputDataAlert},
      {&sections.sectionSystemOperation, get_bmcOutputDataSystemOperate},
      {&sections.sectionEco, get_bmcOutputDataEco},
      {&sections.sectionControl, get_bmcOutputDataControl},
      {&sections.sectionMisc, get_bmcOutputDataMisc},
      {&sections.sectionBattery, get_bmcOutputDataBattery},
  };
  FILE* out = std::fopen("/dev/null", "w");
  // How many IPMI requests one report makes, from the daemon's journal.
  bench::control({"journal-clear"});
  int failed = get_bmcOutputDataSystemInfo(out);
  for (const auto& [flag, writer] : writers) {
    if (*flag == 1) failed |= writer(out);
  }
  const std::string journal = bench::ask_daemon({"journal"}).value_or("");
  state.counters["requests"] =
      static_cast<double>(std::count(journal.begin(), journal.end(), '\n'));
  for (auto _ : state) {
    failed = get_bmcOutputDataSystemInfo(out);
    for (const auto& [flag, writer] : writers) {
      if (*flag == 1) failed |= writer(out);
    }
    if (failed != 0) {
      state.SkipWithError("a section could not be read");
      break;
    }
  }
  std::fclose(out);
}

// One transport in this process: its daemon, then the benchmarks.
int run(const Transport& transport) {
  testing_support::TempSysroot root;
  const std::string profiles = root.file("profiles");
  ::mkdir(profiles.c_str(), 0700);
  if (!write_profile(profiles, "standard", transport.wmi)) {
    std::fprintf(stderr, "cannot write the profile\n");
    return 1;
  }
  simtest::Daemon daemon(BMCSIM_BINARY, root.path(), "standard", profiles);
  if (!daemon.ready()) {
    std::fprintf(stderr, "bmcsim did not start\n");
    return 1;
  }
  const std::string suffix = std::string("/") + transport.name;
  benchmark::RegisterBenchmark(("BM_SocketRoundTrip" + suffix).c_str(), BM_SocketRoundTrip);
  benchmark::RegisterBenchmark(("BM_IpmiAccess" + suffix).c_str(), bench::ipmi_access_loop);
  benchmark::RegisterBenchmark(("BM_BmcCommand" + suffix).c_str(), bench::bmc_command_loop);
  benchmark::RegisterBenchmark(("BM_ConfigurationReport" + suffix).c_str(), BM_ConfigurationReport)
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return daemon.stop() == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  int failures = 0;
  for (const Transport& transport : {Transport{"driver", false}, Transport{"wmi", true}}) {
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) _exit(run(transport));
    failures += simtest::exit_status(child) != 0;
  }
  return failures == 0 ? 0 : 1;
}
