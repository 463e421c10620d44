/*
 * Drives the exported functions and the access log against devices and a WMI provider served in
 * process, with waits measured on a test clock. The fixture forgets the transport choice for each
 * test, so what is served before a test's first valid ipmiAccess decides whether WMI or the driver
 * carries its requests. Driver requests are then checked in received_, WMI requests in the
 * provider's ipmi_calls, and failures by result code and log line. Two derived providers alter the
 * reply array or the instance list to reach cases the plain one does not give.
 */
#include <atomic>
#include <cstring>
#include <thread>

#include "device/ipmiaccess/brastow.h"
#include "device/ipmiaccess/brastow_internal.h"
#include "device/ipmiaccess/tests/brastow_fixture.h"

namespace wmi = platform::wmi;
using platform::device::IoctlReply;
using Step = wmi::Step;

namespace brastow_test {
namespace {

constexpr uint32_t kDataTrailerBytes = 20;
// The five trailer words as they lie in the Data parameter; each expected payload of the parameter
// test ends with them.
const std::vector<uint8_t> kTrailer = {1,    0, 0,    0,    0x80, 0x96, 0x98, 0, 0x80, 0x96,
                                       0x98, 0, 0x40, 0x4B, 0x4C, 0,    30,   0, 0,    0};
// The first byte is NetFn 6 shifted left by 2 with LUN 0, the second the command; there is no
// data.
const std::vector<uint8_t> kGetDeviceId = {0x18, 0x01};

class IpmiAccessTest : public MachineTest {
 protected:
  // Sends in with out_size as the capacity and leaves just the reported bytes in out_. A failure
  // that reports no count therefore leaves out_ empty.
  int request(const std::vector<uint8_t>& in, uint32_t out_size = 127) {
    out_.assign(out_size + 1, 0xEE);  // one guard byte past the caller's buffer
    out_len_ = 0;
    const int result = ipmiAccess(kIpmiIoctlDefault, in.data(), static_cast<uint32_t>(in.size()),
                                  out_.data(), out_size, &out_len_);
    // Saved before the resize below, which would normally drop the guard byte.
    guard_ = out_.back();
    out_.resize(out_len_);
    return result;
  }
  // Serves WMI, whose BMC answers every request with response (completion code first).
  void serve_wmi_answering(std::vector<uint8_t> response) {
    // The handler owns its copy of response, since it runs after this function has returned.
    wmi_->set_ipmi_handler([response](const auto&) { return response; });
    serve_wmi();
  }

  std::vector<uint8_t> out_;
  uint32_t out_len_ = 0;
  uint8_t guard_ = 0;
};

TEST_F(IpmiAccessTest, BadArgumentsAreRefusedBeforeAnythingIsTouched) {
  serve_wmi();
  uint8_t in[2] = {0x18, 0x01};
  uint8_t out[8];
  uint32_t len = 0;
  EXPECT_EQ(ipmiAccess(0, nullptr, 2, out, 8, &len), -1);
  EXPECT_EQ(ipmiAccess(0, in, 2, nullptr, 8, &len), -1);
  EXPECT_EQ(ipmiAccess(0, in, 2, out, 8, nullptr), -1);
  EXPECT_EQ(ipmiAccess(0, in, 0, out, 8, &len), -1);
  EXPECT_EQ(ipmiAccess(0, in, 2, out, 0, &len), -1);
  EXPECT_EQ(smbiosAccess(0, in, 2, out, 0, &len), -1);
  EXPECT_EQ(smbiosAccess(0, nullptr, 2, out, 8, &len), -1);
  // No probe was made: the WMI provider would have been chosen, yet this request is the first.
  EXPECT_TRUE(wmi_->ipmi_calls().empty());
  // With the provider gone, only the driver can answer. Had a refused call made the probe, WMI
  // would be the fixed choice and this request would return -2.
  wmi::stop_serving_in_process();
  serve_bytes("IPMIDEV", {0x1C, 0x01, 0x00});
  EXPECT_EQ(request(kGetDeviceId), 0);
  EXPECT_EQ(received_.size(), 1u);
}

TEST_F(IpmiAccessTest, WithoutWmiAtTheFirstCallTheDriverServesTheWholeProcess) {
  serve_bytes("IPMIDEV", {0x1C, 0x01, 0x00, 0x20});
  EXPECT_EQ(request(kGetDeviceId), 0);
  EXPECT_EQ(out_, (std::vector<uint8_t>{0x1C, 0x01, 0x00, 0x20}));
  ASSERT_EQ(received_.size(), 1u);
  EXPECT_EQ(received_[0].code, kIpmiIoctlDefault);
  EXPECT_EQ(received_[0].input, kGetDeviceId);
  // The capacity handed to the driver is the caller's 127, without the guard byte that request
  // adds.
  EXPECT_EQ(received_[0].output_size, 127u);

  serve_wmi();  // too late: the choice is made
  EXPECT_EQ(request(kGetDeviceId), 0);
  EXPECT_EQ(received_.size(), 2u);
  EXPECT_TRUE(wmi_->ipmi_calls().empty());
}

// The choice outlives the provider: once WMI is gone the request fails in its first steps with -2,
// although a working driver is being served.
TEST_F(IpmiAccessTest, WithWmiAtTheFirstCallWmiServesTheWholeProcess) {
  serve_wmi_answering({0x00, 0x20});
  serve_bytes("IPMIDEV", {0x1C, 0x01, 0x00});
  EXPECT_EQ(request(kGetDeviceId), 0);
  EXPECT_EQ(wmi_->ipmi_calls().size(), 1u);

  wmi::stop_serving_in_process();  // the driver is not tried instead
  EXPECT_EQ(request(kGetDeviceId), -2);
  EXPECT_TRUE(received_.empty());
}

TEST_F(IpmiAccessTest, ProbeFailureChoosesTheDriverAndLogsOnlyTheStep) {
  wmi_->fail(Step::GetObject, wmi::hr::kNotFound);
  serve_wmi();
  serve_bytes("IPMIDEV", {0x1C, 0x01, 0x00});
  EXPECT_EQ(request(kGetDeviceId), 0);
  // The provider works again from here. A second probe would choose WMI and leave received_ at one
  // request instead of two.
  wmi_->fail(Step::GetObject, wmi::hr::kOk);
  EXPECT_EQ(request(kGetDeviceId), 0);
  EXPECT_EQ(received_.size(), 2u);
  EXPECT_EQ(log_lines(),
            (std::vector<std::string>{"12/17/26 00:00:00 : [ERROR] GetObject() : 80041002"}));
}

TEST_F(IpmiAccessTest, FirstCallsOfSeveralThreadsProbeOnce) {
  constexpr int kThreads = 4;
  wmi_->fail(Step::GetObject, wmi::hr::kNotFound);  // each probe logs its failed step
  serve_wmi();
  // Registered by hand, because the handler made by serve appends to received_ without a lock and
  // would run here on several threads at once. The name still goes into served_ so that the
  // fixture stops the device.
  served_.push_back("IPMIDEV");
  platform::device::serve_in_process("IPMIDEV",
                                     [](uint32_t, const std::vector<uint8_t>&, uint32_t) {
                                       return IoctlReply{true, {0x1C, 0x01, 0x00}};
                                     });
  std::atomic<int> started{0};
  std::atomic<int> answered{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&] {
      // Holds each thread until all four have started, so that their first calls meet in the probe
      // as closely as possible.
      for (++started; started < kThreads;) std::this_thread::yield();
      uint8_t out[8];
      uint32_t len = 0;
      if (ipmiAccess(kIpmiIoctlDefault, kGetDeviceId.data(), 2, out, sizeof out, &len) == 0 &&
          len == 3) {
        ++answered;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(answered, kThreads);
  // One line stands for one probe, as each probe would log its own failed step.
  EXPECT_EQ(log_lines(),
            (std::vector<std::string>{"12/17/26 00:00:00 : [ERROR] GetObject() : 80041002"}));
}

// Data is padded to a multiple of 4 before the trailer is added: five bytes become 8, and 8 + 20
// gives a DataSize of 28. With no data the trailer stands alone at 20, and four bytes need no
// padding, giving 24.
TEST_F(IpmiAccessTest, WmiRequestParametersPadTheDataAndAddTheTrailer) {
  serve_wmi_answering({0x00});
  struct Case {
    std::vector<uint8_t> request;
    int32_t data_size;
    std::vector<uint8_t> data_start;
  };
  const Case cases[] = {
      {{0x18, 0x01}, 20, {}},
      {{0x2C, 0x02, 1, 2, 3, 4, 5}, 28, {1, 2, 3, 4, 5, 0, 0, 0}},
      {{0x30, 0x40, 9, 8, 7, 6}, 24, {9, 8, 7, 6}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(request(c.request), 0);
    const wmi::Properties in = wmi_->ipmi_calls().back().in;
    std::vector<uint8_t> data = c.data_start;
    data.insert(data.end(), kTrailer.begin(), kTrailer.end());
    EXPECT_EQ(in.at("NetworkFunction"), wmi::Variant::of_byte(c.request[0] >> 2));
    EXPECT_EQ(in.at("Lun"), wmi::Variant::of_byte(0));
    EXPECT_EQ(in.at("ResponderAddress"), wmi::Variant::of_byte(0x20));
    EXPECT_EQ(in.at("Command"), wmi::Variant::of_byte(c.request[1]));
    // Counts the data before padding, without NetFn and command: 5 for the seven-byte request,
    // whose DataSize is 28.
    EXPECT_EQ(in.at("RequestDataSize"),
              wmi::Variant::of_int32(static_cast<int32_t>(c.request.size() - 2)));
    EXPECT_EQ(in.at("DataSize"), wmi::Variant::of_int32(c.data_size));
    EXPECT_EQ(in.at("Data"), wmi::Variant::of_bytes(data));
    EXPECT_EQ(in.at("RequestData").type, wmi::VarType::Empty);
  }
  EXPECT_EQ(kTrailer.size(), kDataTrailerBytes);
}

// The WMI answer begins at the completion code, so the two bytes before it are taken from the
// request. Byte 0 is thus 0x18 here, not the 0x1C that the driver replies in these tests carry.
TEST_F(IpmiAccessTest, WmiResponseStartsWithTheRequestNetFnAndCommand) {
  serve_wmi_answering({0x00, 0x20, 0x01, 0x05});
  ASSERT_EQ(request(kGetDeviceId), 0);
  EXPECT_EQ(out_, (std::vector<uint8_t>{0x18, 0x01, 0x00, 0x20, 0x01, 0x05}));

  wmi_->set_ipmi_handler([](const auto&) { return std::vector<uint8_t>{0xC1}; });
  // A non-zero completion code is still a delivered answer: the call returns 0 and the caller
  // finds 0xC1 in byte 2.
  ASSERT_EQ(request({0x18, 0x99}), 0);
  EXPECT_EQ(out_, (std::vector<uint8_t>{0x18, 0x99, 0xC1}));
}

// Two header bytes and eight from the provider make 10. A 5-byte buffer takes the header and the
// first three, and the count says 5 even though the call fails.
TEST_F(IpmiAccessTest, WmiReplyLongerThanTheBufferIsCutAndFails) {
  serve_wmi_answering({0x00, 1, 2, 3, 4, 5, 6, 7});
  EXPECT_EQ(request(kGetDeviceId, 5), -3);
  EXPECT_EQ(out_, (std::vector<uint8_t>{0x18, 0x01, 0x00, 1, 2}));
  EXPECT_EQ(guard_, 0xEE);
  ASSERT_FALSE(log_lines().empty());
  EXPECT_NE(log_lines().back().find("[ERROR] answer of 10 bytes does not fit a 5-byte buffer"),
            std::string::npos);
  // An exact fit is no overflow.
  EXPECT_EQ(request(kGetDeviceId, 10), 0);
  EXPECT_EQ(out_.size(), 10u);
}

// A provider whose reply array does not start at index 0.
class OffsetArrayProvider : public wmi::MachineProvider {
 public:
  wmi::HRESULT exec_method(const std::string& ns, const std::string& path,
                           const std::string& method, const wmi::Properties& in,
                           wmi::Properties& out) override {
    const wmi::HRESULT hr = MachineProvider::exec_method(ns, path, method, in, out);
    // Shifts only the index of the first element; the bytes stay those of the base provider. A
    // reader that started at index 0 would miss them.
    out["ResponseData"].lower_bound = 1;
    return hr;
  }
};

TEST_F(IpmiAccessTest, WmiResponseElementsAreTakenFromTheArrayLowerBound) {
  // Must precede serve_wmi_answering, which sets the handler on, and serves, whatever provider
  // wmi_ holds at that moment.
  wmi_ = std::make_shared<OffsetArrayProvider>();
  serve_wmi_answering({0x00, 0x20});
  ASSERT_EQ(request(kGetDeviceId), 0);
  EXPECT_EQ(out_, (std::vector<uint8_t>{0x18, 0x01, 0x00, 0x20}));
}

// A run of backslashes counts as one separator and comes out doubled, as a quoted value in a WMI
// object path needs. Three in a row therefore give the same path as one, and leading or trailing
// runs leave nothing behind.
TEST(InstancePathTest, BackslashRunsAreEscapedAndOuterOnesDropped) {
  const std::pair<const char*, const char*> cases[] = {
      {"ROOT\\SYSTEM\\0001_0", "ROOT\\\\SYSTEM\\\\0001_0"},
      {"\\ROOT\\\\\\SYSTEM\\0001_0\\\\", "ROOT\\\\SYSTEM\\\\0001_0"},
      {"PLAIN", "PLAIN"},
  };
  for (const auto& [name, escaped] : cases) {
    EXPECT_EQ(brastow::instance_object_path(name),
              std::string("\\\\.\\root\\WMI:Microsoft_IPMI.InstanceName=\"") + escaped + "\"");
  }
}

// Takes a name with inner backslashes through a whole request: read from the instance, turned into
// a path, then used to run the method.
TEST_F(IpmiAccessTest, WmiRequestAddressesTheInstanceByItsEscapedName) {
  auto machine = wmi_->machine();
  machine.ipmi_instance_name = "ACPI\\IPI0001\\0_0";
  // The name was changed in a copy, so it has to be handed back to the provider.
  wmi_->set_machine(machine);
  serve_wmi_answering({0x00});
  EXPECT_EQ(request(kGetDeviceId), 0);
  EXPECT_EQ(wmi_->ipmi_calls().size(), 1u);
}

// The result shows how far a request came: -2 while connecting or finding the instance, -3 once
// the parameters are being made or the method runs.
TEST_F(IpmiAccessTest, EachFailingWmiStepLogsItsLineAndFailsTheRequest) {
  serve_wmi_answering({0x00});
  // This must succeed before any step is made to fail, or the probe could choose the driver and
  // the cases would never reach WMI.
  ASSERT_EQ(request(kGetDeviceId), 0);  // WMI is chosen
  struct Case {
    Step step;
    int result;
    const char* line;
  };
  const Case cases[] = {
      {Step::CreateLocator, -2, "[ERROR] CoCreateInstance() : 80041099"},
      {Step::ConnectServer, -2, "[ERROR] ConnectServer() : 80041099"},
      {Step::GetObject, -2, "[ERROR] GetObject() : 80041099"},
      {Step::SetProxyBlanket, -2, "[ERROR] CoSetProxyBlanket() : 80041099"},
      {Step::ExecQuery, -2, "[ERROR] ExecQuery() : 80041099"},
      {Step::Next, -2, "[ERROR] pEnumerator->Next() : 80041099"},
      {Step::Get, -2, "[ERROR] pClassInstance->Get() : 80041099"},
      {Step::GetMethod, -3, "[ERROR] GetMethod() : 80041099"},
      {Step::Put, -3, "[ERROR] CreateParameter Put() : 80041099"},
      {Step::ExecMethod, -3, "[ERROR] ExecMethod() : 80041099"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    wmi_->fail(c.step, static_cast<wmi::HRESULT>(0x80041099));
    EXPECT_EQ(request(kGetDeviceId), c.result);
    // Cleared before the next case, so that each log line comes from one failing step alone.
    wmi_->fail(c.step, wmi::hr::kOk);
    ASSERT_FALSE(log_lines().empty());
    EXPECT_EQ(log_lines().back(), std::string("12/17/26 00:00:00 : ") + c.line);
  }
  // Exactly one line per case: a failed step ends the request without further lines, and the
  // successful requests log nothing.
  EXPECT_EQ(log_lines().size(), std::size(cases));
  EXPECT_EQ(request(kGetDeviceId), 0);  // nothing held over from the failures
}

// Out-parameters whose ResponseData cannot be read.
class NoResponseDataProvider : public wmi::MachineProvider {
 public:
  wmi::HRESULT exec_method(const std::string& ns, const std::string& path,
                           const std::string& method, const wmi::Properties& in,
                           wmi::Properties& out) override {
    // The base call runs first, so the method itself succeeds and only the reading of its result
    // fails.
    const wmi::HRESULT hr = MachineProvider::exec_method(ns, path, method, in, out);
    out.erase("ResponseData");
    return hr;
  }
  wmi::HRESULT instances(const std::string& ns, const std::string& cls,
                         std::vector<wmi::Properties>& out) override {
    return no_instances ? wmi::hr::kOk : MachineProvider::instances(ns, cls, out);
  }
  // Can be switched between two requests of one test, after WMI has been chosen.
  bool no_instances = false;
};

TEST_F(IpmiAccessTest, MissingResponseDataOrInstanceIsReportedWithItsStep) {
  auto provider = std::make_shared<NoResponseDataProvider>();
  wmi_ = provider;
  serve_wmi();
  EXPECT_EQ(request(kGetDeviceId), -3);
  // The query now succeeds but yields nothing. Next then returns 1, which is not an error code in
  // COM, and the request must still end with -2 and a log line.
  provider->no_instances = true;
  EXPECT_EQ(request(kGetDeviceId), -2);
  EXPECT_EQ(log_lines(), (std::vector<std::string>{
                             "12/17/26 00:00:00 : [ERROR] ExecMethod Get() : 80041002",
                             "12/17/26 00:00:00 : [ERROR] pEnumerator->Next() : 00000001"}));
}

// Without a command byte no parameters can be made, so the request stops before the method runs
// and the failure reaches the caller as -3.
TEST_F(IpmiAccessTest, OneByteRequestIsNotSentThroughWmi) {
  serve_wmi_answering({0x00});
  EXPECT_EQ(request({0x18}), -3);
  EXPECT_TRUE(wmi_->ipmi_calls().empty());
}

TEST_F(IpmiAccessTest, DriverTriesThreeOpensAndThreeRequestsHalfASecondApart) {
  // Absent driver: -2 after three waits, nothing logged.
  EXPECT_EQ(request(kGetDeviceId), -2);
  // Three failed opens, each followed by its 500 ms wait; the request loop is never reached.
  EXPECT_EQ(clock_.slept_ms_total(), 1500u);
  EXPECT_EQ(clock_.sleep_count(), 3u);

  // A driver that fails twice, then answers.
  int calls = 0;
  serve("IPMIDEV", [&calls](const Received&) {
    // Calls 1 and 2 fail and call 3 answers, the last one that a single request makes.
    return ++calls < 3 ? IoctlReply{false, {}} : IoctlReply{true, {0x1C, 0x01, 0x00}};
  });
  EXPECT_EQ(request(kGetDeviceId), 0);
  // The open succeeds at once, so only the two failed requests wait: 1500 + 2 * 500.
  EXPECT_EQ(clock_.slept_ms_total(), 2500u);

  // A driver that always fails.
  serve("IPMIDEV", [](const Received&) { return IoctlReply{false, {}}; });
  EXPECT_EQ(request(kGetDeviceId), -3);
  // Three more failed requests: 2500 + 3 * 500.
  EXPECT_EQ(clock_.slept_ms_total(), 4000u);
  // The driver path logs nothing; the one line is the probe's.
  EXPECT_EQ(
      log_lines(),
      (std::vector<std::string>{"12/17/26 00:00:00 : [ERROR] CoCreateInstance() : 80040154"}));
}

TEST_F(IpmiAccessTest, SmbiosRequestPassesCodeAndBuffersThrough) {
  const std::vector<uint8_t> in = {1, 2, 3};
  std::vector<uint8_t> out(16, 0);
  uint32_t len = 0;
  // No transport is chosen for this call; it goes straight to the device and, with none served,
  // uses up its three opens.
  EXPECT_EQ(smbiosAccess(0x810B3D40, in.data(), 3, out.data(), 16, &len), -2);
  EXPECT_EQ(clock_.slept_ms_total(), 1500u);

  serve_bytes("SMBIOS", {9, 8, 7});
  EXPECT_EQ(smbiosAccess(0x810B3D40, in.data(), 3, out.data(), 16, &len), 0);
  EXPECT_EQ(len, 3u);
  EXPECT_EQ(out[2], 7);
  ASSERT_EQ(received_.size(), 1u);
  EXPECT_EQ(received_[0].code, 0x810B3D40u);
  EXPECT_EQ(received_[0].input, in);
  EXPECT_EQ(received_[0].output_size, 16u);
}

// The first four bytes are read as one little-endian word: 05 01 00 00 gives 0x105. The 0xFF bytes
// after them must not show in the result.
TEST_F(IpmiAccessTest, LedStatusIsTheFirstWordOfTheDriverReply) {
  EXPECT_EQ(getFtLedInfo(), -1);
  EXPECT_EQ(clock_.sleep_count(), 0u);  // one try only

  serve_bytes("KORCTRL", {0x05, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_EQ(getFtLedInfo(), 0x105);
  ASSERT_EQ(received_.size(), 1u);
  EXPECT_EQ(received_[0].code, 0x801060D8u);
  EXPECT_EQ(received_[0].input.size(), 8u);
  EXPECT_EQ(received_[0].output_size, 8u);

  serve_bytes("KORCTRL", {0x05, 0x01, 0x00});
  EXPECT_EQ(getFtLedInfo(), -1) << "a short reply holds no status word";

  serve("KORCTRL", [](const Received&) { return IoctlReply{false, {}}; });
  EXPECT_EQ(getFtLedInfo(), -1);
}

using AccessLogTest = MachineTest;

TEST_F(AccessLogTest, LineHasTimeAndMessageAndAtMost300Characters) {
  // Moves the clock on by 14 h 3 min 22 s, the time of day expected in the lines below.
  clock_.advance_ms((14 * 3600 + 3 * 60 + 22) * 1000);
  brastow::writeAccessLog("status : %02X", 0x83u);
  brastow::writeAccessLog("%s", std::string(400, 'x').c_str());
  // A line end in a message stays inside its line.
  brastow::writeAccessLog("open : %s", "/a\n12/17/26 14:03:22 : forged\r");
  const auto lines = log_lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "12/17/26 14:03:22 : status : 83");
  // The time and its separator take 20 characters, so 279 of the 400 x's remain.
  EXPECT_EQ(lines[1].size(), 299u);  // with its line feed, 300
  EXPECT_EQ(lines[1].substr(0, 23), "12/17/26 14:03:22 : xxx");
  EXPECT_EQ(lines[2], "12/17/26 14:03:22 : open : /a\\n12/17/26 14:03:22 : forged\\r");
}

TEST_F(AccessLogTest, PathFollowsTheRegistryAndKeepsTheLastOneWhenTheKeyGoes) {
  const std::string other = sysroot_.file("other");
  std::filesystem::create_directories(other + "/logs");
  platform::registry::Key key;
  // The fixture has already set this key; writing PathName again moves the installation folder
  // while the process runs.
  platform::registry::Key::create("SOFTWARE\\QYX\\HALWICK", key);
  key.set_string("PathName", other);
  brastow::writeAccessLog("one");
  EXPECT_EQ(brastow::access_log_path(), other + "/logs/BMC_Access.txt");

  // With the key gone there is no new path to read, so the second line must join the first in the
  // same file.
  platform::registry::delete_key("SOFTWARE\\QYX\\HALWICK");
  brastow::writeAccessLog("two");
  std::ifstream in(other + "/logs/BMC_Access.txt");
  std::string a, b;
  std::getline(in, a);
  std::getline(in, b);
  EXPECT_EQ(a, "12/17/26 00:00:00 : one");
  EXPECT_EQ(b, "12/17/26 00:00:00 : two");
  // Looks in the fixture's own folder, which must have received neither line.
  EXPECT_TRUE(log_lines().empty());
}

// Stands outside MachineTest, whose constructor would set the installation folder.
TEST(AccessLogWithoutInstallationTest, NothingIsLoggedBeforeAFolderIsKnown) {
  // A path left by an earlier test in the same process would otherwise be kept, since a missing
  // key does not clear it.
  brastow::reset_access_log_for_testing();
  testing_support::TempSysroot sysroot;
  brastow::writeAccessLog("lost");
  EXPECT_EQ(brastow::access_log_path(), "");
}

}  // namespace
}  // namespace brastow_test
