// The daemon: serves the same bytes over its sockets as the library in process, takes control
// words from `bmcsim ctl`, decides every open, stops on SIGTERM and keeps its state across a
// restart.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "device/ipmiaccess/brastow.h"
#include "platform/testing/temp_sysroot.h"
#include "sim/control.h"
#include "sim/simulator.h"
#include "sim/tests/daemon_process.h"
#include "sim/tests/ipmi_client.h"

using simtest::Bytes;
using simtest::exit_status;
using simtest::spawn;

namespace {

// The daemon built beside this test.
class Daemon : public simtest::Daemon {
 public:
  Daemon(const std::string& sysroot, const std::string& profile)
      : simtest::Daemon(BMCSIM_BINARY, sysroot, profile) {}
};

int ctl(const std::string& sysroot, std::vector<std::string> words, std::string* output = nullptr) {
  std::vector<std::string> args = {BMCSIM_BINARY, "ctl", "--sysroot", sysroot};
  args.insert(args.end(), words.begin(), words.end());
  int out = -1;
  const pid_t pid = spawn(args, &out);
  std::string text;
  char buf[256];
  ssize_t n;
  while ((n = ::read(out, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  ::close(out);
  if (output != nullptr) *output = text;
  return exit_status(pid);
}

struct Exchange {
  std::string device;
  uint32_t code;
  Bytes in;
  uint32_t out_size;
};

const std::vector<Exchange> kSession = {
    {"IPMIDEV", 0x810C2004, {0x18, 0x01}, 127},
    {"IPMIDEV", 0x810C2004, {0x18, 0x01}, 10},  // cut to the caller's buffer
    {"IPMIDEV", 0x810C3C44, {0x18, 0x01}, 127},
    {"IPMIDEV", 0x810C3C48, {0x18, 0x01}, 127},  // module 1 does not answer
    {"IPMIDEV", 0x810C2004, {0x28, 0x20}, 127},
    {"IPMIDEV", 0x810C2004, {0x28, 0x22}, 127},
    {"IPMIDEV", 0x810C2004, {0x28, 0x23, 0x01, 0x00, 0xFF, 0xFF, 0x00, 0xFF}, 127},
    {"IPMIDEV", 0x810C2004, {0x18, 0x34, 0x06, 0x2C, 0x18, 0xBC, 0x20, 0xAA, 0x01, 0x35}, 127},
    {"IPMIDEV", 0x810C2004, {0x18, 0x31}, 127},
    {"IPMIDEV", 0x810C2004, {0x18, 0x33}, 127},
    {"IPMIDEV", 0x810C2004, {0x18, 0x32, 0x06, 0x01}, 127},
    {"IPMIDEV", 0x810C2004, {0x18, 0x99}, 127},
    {"SMBIOS", 0x810B3D40, Bytes(343, 0), 343},
    {"KORCTRL", 0x801060D8, Bytes(8, 0), 8},
    {"WDTDEV", 0x810C2424, {0x04, 0x21, 0x0A, 0x3E, 0xB8, 0x0B}, 1},
    {"WDTDEV", 0x810C2420, {}, 1},
};

std::vector<std::optional<Bytes>> run_session() {
  std::vector<std::optional<Bytes>> out;
  for (const auto& e : kSession) out.push_back(simtest::ioctl(e.device, e.code, e.in, e.out_size));
  return out;
}

}  // namespace

TEST(DaemonTest, ServesTheSameBytesAsTheLibraryInProcess) {
  std::vector<std::optional<Bytes>> in_process;
  {
    testing_support::TempSysroot root;
    sim::Simulator machine("standard");
    in_process = run_session();
  }
  ASSERT_FALSE(in_process[3]) << "the session covers a failing request";
  ASSERT_TRUE(in_process[9] && in_process[9]->size() > 10) << "and a bridged answer";

  testing_support::TempSysroot root;
  Daemon daemon(root.path(), "standard");
  ASSERT_TRUE(daemon.ready());
  EXPECT_EQ(run_session(), in_process);

  // Knobs reach the running daemon through `bmcsim ctl`.
  EXPECT_EQ(ctl(root.path(), {"script", "0x06", "0x01", "--", "c0"}), 0);
  EXPECT_EQ(simtest::ipmi({0x18, 0x01}), (Bytes{0x1C, 0x01, 0xC0}));
  std::string journal;
  EXPECT_EQ(ctl(root.path(), {"journal"}, &journal), 0);
  EXPECT_NE(journal.find("IPMIDEV 810C2004 ok > 18 01 < 1C 01 C0\n"), std::string::npos) << journal;
  EXPECT_EQ(ctl(root.path(), {"no-such-command"}), 1);
  for (const char* bad : {"-1", "3600001", "soon"}) {
    EXPECT_EQ(ctl(root.path(), {"silence-cost", bad}), 1) << bad;
  }

  EXPECT_EQ(daemon.stop(), 0);
  EXPECT_FALSE(platform::device::open("IPMIDEV").valid()) << "its sockets are gone";
  EXPECT_EQ(ctl(root.path(), {"journal"}), 1) << "ctl reports that nothing serves the sysroot";
}

// A journal larger than one control answer comes whole, the newest entry last.
TEST(DaemonTest, CtlGivesTheWholeJournalWhateverItsSize) {
  testing_support::TempSysroot root;
  Daemon daemon(root.path(), "standard");
  ASSERT_TRUE(daemon.ready());
  constexpr size_t kTables = 600;  // about 2 KB of journal each
  for (size_t i = 0; i < kTables; ++i) {
    ASSERT_TRUE(simtest::ioctl("SMBIOS", 0x810B3D40, Bytes(343, 0), 343));
  }
  ASSERT_TRUE(simtest::ipmi({0x18, 0x01}));
  std::string journal;
  EXPECT_EQ(ctl(root.path(), {"journal"}, &journal), 0);
  EXPECT_GT(journal.size(), sim::kControlTextLimit);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), '\n'), static_cast<long>(kTables + 1));
  const size_t last = journal.rfind('\n', journal.size() - 2) + 1;
  EXPECT_EQ(journal.substr(last, 30), "IPMIDEV 810C2004 ok > 18 01 < ");
  // Asked for at once, it is refused rather than cut.
  const std::string word = "journal";
  const auto whole = simtest::ioctl(sim::kControlDevice, sim::kControlCode,
                                    Bytes(word.begin(), word.end()), sim::kControlReplySize);
  ASSERT_TRUE(whole && !whole->empty());
  EXPECT_EQ(whole->at(0), 0) << "a failed command";
  EXPECT_EQ(daemon.stop(), 0);
}

TEST(DaemonTest, KeepsStateAcrossARestartAndRefusesASecondDaemon) {
  testing_support::TempSysroot root;
  {
    Daemon daemon(root.path(), "standard");
    ASSERT_TRUE(daemon.ready());
    Daemon second(root.path(), "standard");
    EXPECT_FALSE(second.ready());
    EXPECT_EQ(second.stop(), 1);
    ASSERT_TRUE(simtest::ipmi({0x18, 0x32, 0x06, 0x01}));
    ASSERT_TRUE(simtest::ioctl("WDTDEV", 0x810C2424, {0x04, 0x01, 0x00, 0x3E, 0x58, 0x02}, 1));
    EXPECT_EQ(daemon.stop(), 0);
  }
  Daemon again(root.path(), "standard");
  ASSERT_TRUE(again.ready());
  EXPECT_EQ(simtest::ipmi({0x18, 0x32, 0x06, 0x02}), (Bytes{0x1C, 0x32, 0x00, 0x06, 0x01}));
  std::string watchdog;
  EXPECT_EQ(ctl(root.path(), {"watchdog"}, &watchdog), 0);
  EXPECT_EQ(watchdog, "programmed 04 01 00 3E 58 02\nrunning no\nstarts 0\n");
  EXPECT_EQ(again.stop(), 0);
}

// A client keeps its connection between opens; the daemon still decides each open on it.
TEST(DaemonTest, DecidesEveryOpenAlsoOnAKeptConnection) {
  testing_support::TempSysroot root;
  Daemon daemon(root.path(), "standard");
  ASSERT_TRUE(daemon.ready());
  ASSERT_TRUE(simtest::ipmi({0x18, 0x01}));
  ASSERT_EQ(ctl(root.path(), {"fail-open", "IPMIDEV", "2"}), 0);
  std::vector<bool> answered;
  for (int i = 0; i < 4; ++i) answered.push_back(simtest::ipmi({0x18, 0x01}).has_value());
  EXPECT_EQ(answered, (std::vector<bool>{false, false, true, true}));
  EXPECT_EQ(daemon.stop(), 0);
}

// While one client waits out the silence cost of a dropped request, the daemon answers its other
// clients, on the same device, and `bmcsim ctl`: the wait holds no lock. The cost is an hour, so
// the waiting client waits until the daemon stops, which ends the wait at once (or until it
// gives up itself after its 30 s).
TEST(DaemonTest, AClientWaitingOutASilenceHoldsNoOtherClient) {
  struct Case {
    const char* device;
    std::function<bool()> get_device_id;  // true when answered
  };
  const auto by_device = [] { return simtest::ipmi({0x18, 0x01}).has_value(); };
  const auto by_wmi = [] {
    const uint8_t request[] = {0x18, 0x01};
    uint8_t out[127];
    uint32_t len = 0;
    return ipmiAccess(0x810C3C44, request, 2, out, sizeof out, &len) == 0 && len > 3 &&
           out[2] == 0x00;
  };
  // Asked as `bmcsim ctl journal` asks, without a process per look.
  const auto journal = []() -> std::optional<std::string> {
    const std::string word = "journal";
    const auto reply = simtest::ioctl(sim::kControlDevice, sim::kControlCode,
                                      Bytes(word.begin(), word.end()), sim::kControlReplySize);
    if (!reply || reply->empty() || reply->at(0) != 1) return std::nullopt;
    return std::string(reply->begin() + 1, reply->end());
  };
  for (const Case& c : {Case{"IPMIDEV", by_device}, Case{"WMI", by_wmi}}) {
    testing_support::TempSysroot root;
    Daemon daemon(root.path(), "standard");
    ASSERT_TRUE(daemon.ready());
    ASSERT_EQ(ctl(root.path(), {"silence-cost", "3600000"}), 0);
    ASSERT_EQ(ctl(root.path(), {"script", "0x06", "0x01", "--", "drop"}), 0);

    std::atomic<bool> returned{false};
    bool answered = true;
    std::thread waiting([&] {
      answered = c.get_device_id();
      returned = true;
    });
    std::optional<std::string> seen = "";
    while (seen && seen->find("IPMIDEV 810C2004 failed > 18 01 <") == std::string::npos) {
      seen = journal();
    }
    EXPECT_TRUE(seen) << c.device << ": the control device answers meanwhile";
    EXPECT_TRUE(c.get_device_id()) << c.device << ": so does the device";
    EXPECT_FALSE(returned) << c.device << ": the dropped request is still waiting";

    EXPECT_EQ(daemon.stop(), 0);
    waiting.join();
    EXPECT_FALSE(answered) << c.device;
  }
}

TEST(DaemonTest, RefusesBadArgumentsAndUnknownProfiles) {
  testing_support::TempSysroot root;
  EXPECT_EQ(exit_status(spawn({BMCSIM_BINARY}, nullptr)), 2);
  EXPECT_EQ(exit_status(spawn({BMCSIM_BINARY, "--sysroot", root.path()}, nullptr)), 2);
  EXPECT_EQ(
      exit_status(spawn({BMCSIM_BINARY, "--sysroot", root.path(), "--profile", "nope"}, nullptr)),
      1);
}
