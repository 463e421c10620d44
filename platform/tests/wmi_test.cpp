/*
 * Runs the WMI client calls against a MachineProvider, served inside the test process or, in the
 * last test, over a socket. A call goes from locator to services and from there to a class object,
 * a method call or an enumerator. COM must be initialised on the thread and a provider served
 * before a locator can be created. Objects come back through raw out-pointers that the caller
 * releases, and failures travel as HRESULT codes.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/device.h"
#include "platform/testing/temp_sysroot.h"
#include "platform/wmi.h"
#include "platform/wmi_provider.h"

namespace wmi = platform::wmi;
using wmi::Step;
using wmi::Variant;

namespace {

class WmiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    provider_ = std::make_shared<wmi::MachineProvider>();
    // Has to come before any test body: create_locator answers kClassNotRegistered while no
    // provider is served.
    wmi::serve_in_process(provider_);
    ASSERT_EQ(wmi::co_initialize(), wmi::hr::kOk);
  }
  void TearDown() override {
    // Goes backwards through the chain, and COM and the provider end only after the objects are
    // released. Tests that never connect leave these pointers null, so release is called on null
    // here as well.
    wmi::release(enumerator_);
    wmi::release(services_);
    wmi::release(locator_);
    wmi::co_uninitialize();
    wmi::stop_serving_in_process();
  }

  // When connect_server fails, locator_ stays set and can be used for another attempt, as the
  // unknown-namespace test does. Call this once per test, since a second call would write over a
  // locator still to be released.
  wmi::HRESULT connect(const std::string& ns) {
    wmi::HRESULT hr = wmi::create_locator(&locator_);
    if (wmi::failed(hr)) return hr;
    return locator_->connect_server(ns, &services_);
  }

  testing_support::TempSysroot sysroot_;
  std::shared_ptr<wmi::MachineProvider> provider_;
  wmi::Locator* locator_ = nullptr;
  wmi::Services* services_ = nullptr;
  wmi::Enumerator* enumerator_ = nullptr;
};

TEST_F(WmiTest, QueryEnumeratesInstancesForwardOnlyAndReadsProperties) {
  // This is a copy; the new serial number reaches the provider only through set_machine.
  auto machine = provider_->machine();
  machine.serial_number = "ABC123";
  provider_->set_machine(machine);
  // Namespace with the "\\.\" server prefix and in upper case; the next test uses the short form
  // of the same one, and both must connect.
  ASSERT_EQ(connect("\\\\.\\ROOT\\CIMV2"), wmi::hr::kOk);
  ASSERT_EQ(services_->exec_query("WQL", "Select * From Win32_BIOS", &enumerator_), wmi::hr::kOk);

  wmi::Object* instance = nullptr;
  uint32_t returned = 0;
  // Waits without limit (-1) for at most one object; returned tells how many were delivered.
  ASSERT_EQ(enumerator_->next(-1, 1, &instance, &returned), wmi::hr::kOk);
  ASSERT_EQ(returned, 1u);
  Variant value;
  EXPECT_EQ(instance->get("SerialNumber", &value), wmi::hr::kOk);
  EXPECT_EQ(value, Variant::of_text("ABC123"));
  EXPECT_EQ(instance->get("NoSuchProperty", &value), wmi::hr::kNotFound);
  wmi::release(instance);

  // There is a single BIOS instance, so the second call finds the end: kFalse, a count of 0, and
  // the out-pointer set to null instead of keeping the released object.
  EXPECT_EQ(enumerator_->next(-1, 1, &instance, &returned), wmi::hr::kFalse);
  EXPECT_EQ(returned, 0u);
  EXPECT_EQ(instance, nullptr);
}

// Each refusal has its own code: a language other than WQL, a query that selects single
// properties, and a class that does not exist. None of them may hand out an enumerator.
TEST_F(WmiTest, QueriesOtherThanSelectAllInWqlAreRefused) {
  ASSERT_EQ(connect("root\\CIMV2"), wmi::hr::kOk);
  EXPECT_EQ(services_->exec_query("SQL", "SELECT * FROM Win32_BIOS", &enumerator_),
            wmi::hr::kInvalidQueryType);
  EXPECT_EQ(services_->exec_query("WQL", "SELECT Name FROM Win32_BIOS", &enumerator_),
            wmi::hr::kInvalidQuery);
  EXPECT_EQ(services_->exec_query("WQL", "SELECT * FROM Win32_Nothing", &enumerator_),
            wmi::hr::kInvalidClass);
  EXPECT_EQ(enumerator_, nullptr);
}

TEST_F(WmiTest, MethodCallCarriesInParametersAndReturnsOutParameters) {
  // The reply repeats the command and the number of data bytes received, so the answer itself
  // proves what reached the provider.
  provider_->set_ipmi_handler([](const wmi::MachineProvider::IpmiCall& call) {
    return std::vector<uint8_t>{0x00, call.command, static_cast<uint8_t>(call.data.size())};
  });
  ASSERT_EQ(connect("root\\WMI"), wmi::hr::kOk);
  wmi::Object* cls = nullptr;
  ASSERT_EQ(services_->get_object("Microsoft_IPMI", &cls), wmi::hr::kOk);
  wmi::Object* in = nullptr;
  ASSERT_EQ(cls->get_method("RequestResponseEx", &in), wmi::hr::kOk);
  // The parameter object must stay usable after the class it came from is released.
  wmi::release(cls);
  EXPECT_EQ(in->put("Command", Variant::of_byte(0x42)), wmi::hr::kOk);
  EXPECT_EQ(in->put("RequestDataSize", Variant::of_int32(2)), wmi::hr::kOk);
  // Four bytes are stored but RequestDataSize says 2, so the provider must see only 7 and 8; the
  // reply's last byte and the recorded call both check this.
  EXPECT_EQ(in->put("Data", Variant::of_bytes({7, 8, 9, 9})), wmi::hr::kOk);
  EXPECT_EQ(in->put("NotAParameter", Variant::of_byte(1)), wmi::hr::kNotFound);

  wmi::Object* out = nullptr;
  // The key is the instance name with its backslashes escaped.
  EXPECT_EQ(services_->exec_method(
                "\\\\.\\root\\WMI:Microsoft_IPMI.InstanceName=\"ROOT\\SYSTEM\\0001_0\"",
                "RequestResponseEx", in, &out),
            wmi::hr::kNotFound);
  ASSERT_EQ(services_->exec_method(
                "\\\\.\\root\\WMI:Microsoft_IPMI.InstanceName=\"ROOT\\\\SYSTEM\\\\0001_0\"",
                "RequestResponseEx", in, &out),
            wmi::hr::kOk);
  wmi::release(in);
  Variant cc, data;
  EXPECT_EQ(out->get("CompletionCode", &cc), wmi::hr::kOk);
  EXPECT_EQ(out->get("ResponseData", &data), wmi::hr::kOk);
  wmi::release(out);
  // The first reply byte, 0x00, appears twice: alone as CompletionCode and still at the head of
  // ResponseData.
  EXPECT_EQ(cc, Variant::of_byte(0));
  EXPECT_EQ(data, Variant::of_bytes({0x00, 0x42, 2}));
  // Only one call is recorded: the attempt with the unescaped key was refused before it reached
  // the handler.
  ASSERT_EQ(provider_->ipmi_calls().size(), 1u);
  EXPECT_EQ(provider_->ipmi_calls()[0].data, (std::vector<uint8_t>{7, 8}));
}

// A provider that serves for months keeps only its most recent calls.
TEST_F(WmiTest, TheProviderKeepsOnlyItsMostRecentCalls) {
  const std::string path = "root\\WMI:Microsoft_IPMI.InstanceName=\"ROOT\\\\SYSTEM\\\\0001_0\"";
  // Five more than fit, so commands 0 to 4 are dropped and the oldest one left is 5.
  const size_t served = wmi::MachineProvider::kCallCapacity + 5;
  for (size_t i = 0; i < served; ++i) {
    // The command is one byte, so i wraps after 255; the check on the last call casts in the same
    // way.
    wmi::Properties in = {{"Command", Variant::of_byte(static_cast<uint8_t>(i))}};
    wmi::Properties out;
    ASSERT_EQ(provider_->exec_method("ROOT\\WMI", path, "RequestResponseEx", in, out),
              wmi::hr::kOk);
  }
  const auto calls = provider_->ipmi_calls();
  ASSERT_EQ(calls.size(), wmi::MachineProvider::kCallCapacity);
  EXPECT_EQ(calls.front().command, 5) << "the oldest went first";
  EXPECT_EQ(calls.back().command, static_cast<uint8_t>(served - 1));
}

TEST_F(WmiTest, EachStepFailsWithTheChosenCode) {
  // The top bit marks an HRESULT as a failure. Without it the chain below would take the code for
  // success and carry on.
  const wmi::HRESULT code = static_cast<wmi::HRESULT>(0x80041099);
  const Step steps[] = {Step::CreateLocator,
                        Step::ConnectServer,
                        Step::SetProxyBlanket,
                        Step::GetObject,
                        Step::GetMethod,
                        Step::Put,
                        Step::ExecMethod,
                        Step::ExecQuery,
                        Step::Next,
                        Step::Get};
  // Each round runs the whole chain with one step set to fail. Once hr holds a failure the later
  // steps are skipped, so the code that arrives at the end is the one from the failing step,
  // unchanged.
  for (Step step : steps) {
    SCOPED_TRACE(static_cast<int>(step));
    provider_->fail(step, code);
    wmi::Locator* locator = nullptr;
    wmi::HRESULT hr = wmi::create_locator(&locator);
    wmi::Services* services = nullptr;
    if (!wmi::failed(hr)) hr = locator->connect_server("root\\WMI", &services);
    if (!wmi::failed(hr)) hr = wmi::co_set_proxy_blanket(services);
    wmi::Object* cls = nullptr;
    if (!wmi::failed(hr)) hr = services->get_object("Microsoft_IPMI", &cls);
    wmi::Object* in = nullptr;
    if (!wmi::failed(hr)) hr = cls->get_method("RequestResponseEx", &in);
    if (!wmi::failed(hr)) hr = in->put("Lun", Variant::of_byte(0));
    wmi::Object* out = nullptr;
    if (!wmi::failed(hr)) {
      hr = services->exec_method(
          "root\\WMI:Microsoft_IPMI.InstanceName=\"ROOT\\\\SYSTEM\\\\0001_0\"", "RequestResponseEx",
          in, &out);
    }
    wmi::Enumerator* e = nullptr;
    if (!wmi::failed(hr)) hr = services->exec_query("WQL", "SELECT * FROM Microsoft_IPMI", &e);
    wmi::Object* instance = nullptr;
    uint32_t returned = 0;
    if (!wmi::failed(hr)) hr = e->next(-1, 1, &instance, &returned);
    Variant name;
    if (!wmi::failed(hr)) hr = instance->get("InstanceName", &name);
    EXPECT_EQ(hr, code);
    // Pointers of steps that were skipped or failed are still null and are passed over; the others
    // are released in every round.
    for (wmi::Unknown* p :
         std::initializer_list<wmi::Unknown*>{locator, services, cls, in, out, e, instance}) {
      if (p != nullptr) p->release();
    }
    // Sets the step back to success. If its failure still stood, later rounds would stop at this
    // earlier step with the same code and pass without testing their own.
    provider_->fail(step, wmi::hr::kOk);
  }
}

TEST_F(WmiTest, AbsentIpmiProviderHasNoClassAndUnknownNamespaceIsRefused) {
  auto machine = provider_->machine();
  machine.ipmi_present = false;
  provider_->set_machine(machine);
  EXPECT_EQ(connect("root\\nowhere"), wmi::hr::kInvalidNamespace);
  // The locator from the failed attempt is used again; a refused namespace does not spoil it.
  ASSERT_EQ(locator_->connect_server("root\\WMI", &services_), wmi::hr::kOk);
  wmi::Object* cls = nullptr;
  // Asking for an absent class by name gives kNotFound, while a query on an unknown class gives
  // kInvalidClass.
  EXPECT_EQ(services_->get_object("Microsoft_IPMI", &cls), wmi::hr::kNotFound);
  EXPECT_EQ(cls, nullptr);
}

// Does without the WmiTest fixture, whose SetUp would already have initialised COM and served a
// provider.
TEST(WmiComTest, LocatorNeedsComOnTheThreadAndAServedProvider) {
  testing_support::TempSysroot sysroot;
  wmi::Locator* locator = nullptr;
  EXPECT_EQ(wmi::create_locator(&locator), wmi::hr::kNotInitialized);
  EXPECT_EQ(wmi::co_initialize(), wmi::hr::kOk);
  // A repeated initialisation answers kFalse but still counts, so two co_uninitialize calls are
  // needed before the thread is no longer initialised.
  EXPECT_EQ(wmi::co_initialize(), wmi::hr::kFalse);
  // COM is ready now, so the code changes from kNotInitialized to the one for a provider that is
  // not served.
  EXPECT_EQ(wmi::create_locator(&locator), wmi::hr::kClassNotRegistered);
  EXPECT_EQ(locator, nullptr);
  wmi::co_uninitialize();
  wmi::co_uninitialize();
  EXPECT_FALSE(wmi::co_initialized_on_this_thread());
}

}  // namespace

namespace {

TEST(WmiSocketTest, ProviderServedOverASocketAnswersLikeInProcess) {
  testing_support::TempSysroot sysroot;
  auto provider = std::make_shared<wmi::MachineProvider>();
  provider->set_ipmi_handler([](const wmi::MachineProvider::IpmiCall&) {
    return std::vector<uint8_t>{0x00, 0x51};
  });
  // Nothing is served in process here, so the locator can reach the provider only through this
  // socket. The client calls that follow are the same as in the tests above.
  platform::device::SocketServer server(wmi::kDeviceName, wmi::make_device_handler(provider));
  ASSERT_TRUE(server.listening());

  ASSERT_EQ(wmi::co_initialize(), wmi::hr::kOk);
  wmi::Locator* locator = nullptr;
  ASSERT_EQ(wmi::create_locator(&locator), wmi::hr::kOk);
  wmi::Services* services = nullptr;
  ASSERT_EQ(locator->connect_server("root\\WMI", &services), wmi::hr::kOk);
  wmi::Object* cls = nullptr;
  ASSERT_EQ(services->get_object("Microsoft_IPMI", &cls), wmi::hr::kOk);
  wmi::Object* in = nullptr;
  ASSERT_EQ(cls->get_method("RequestResponseEx", &in), wmi::hr::kOk);
  wmi::Object* out = nullptr;
  ASSERT_EQ(services->exec_method(
                "\\\\.\\root\\WMI:Microsoft_IPMI.InstanceName=\"ROOT\\\\SYSTEM\\\\0001_0\"",
                "RequestResponseEx", in, &out),
            wmi::hr::kOk);
  Variant data;
  EXPECT_EQ(out->get("ResponseData", &data), wmi::hr::kOk);
  EXPECT_EQ(data, Variant::of_bytes({0x00, 0x51}));
  // Everything is released while the server still runs, the latest objects first.
  for (wmi::Unknown* p : std::initializer_list<wmi::Unknown*>{out, in, cls, services, locator})
    p->release();

  // The provider goes away: the next step fails as a broken transport.
  server.stop();
  // With the server stopped, creating a locator gives the same code as when no provider was ever
  // served.
  ASSERT_EQ(wmi::create_locator(&locator), wmi::hr::kClassNotRegistered);
  wmi::co_uninitialize();
}

}  // namespace
