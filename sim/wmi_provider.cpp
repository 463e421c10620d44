#include "sim/wmi_provider.h"

#include "protocol/control_codes.h"
#include "protocol/ipmi.h"
#include "protocol/message.h"

namespace sim {

namespace wmi = platform::wmi;

namespace {

constexpr uint32_t kIpmiDefaultCode = protocol::kIpmiControlDefault;
constexpr uint32_t kIpmiReplySize = 256;  // the most an IPMI reply of the simulator holds
constexpr uint8_t kNoAnswer = protocol::cc::kTimeout;

}  // namespace

wmi::MachineProvider::Machine wmi_machine(const Profile& profile) {
  wmi::MachineProvider::Machine m;
  if (auto bios = profile.text("bios_version")) m.bios_version = "BIOS Version " + *bios;
  if (auto v = profile.flag("wmi.ipmi")) m.ipmi_present = *v;
  if (auto v = profile.text("wmi.instance_name")) m.ipmi_instance_name = *v;
  if (auto v = profile.text("wmi.bios_version")) m.bios_version = *v;
  if (auto v = profile.text("wmi.serial_number")) m.serial_number = *v;
  if (auto v = profile.text("wmi.product_name")) m.product_name = *v;
  if (auto v = profile.number("wmi.product_type")) m.product_type = static_cast<uint32_t>(*v);
  return m;
}

WmiService::WmiService(Simulator& simulator) : WmiService(simulator, Simulator::Options{}) {}

WmiService::WmiService(Simulator& simulator, const Simulator::Options& options)
    : provider_(std::make_shared<wmi::MachineProvider>(wmi_machine(simulator.profile()))),
      in_process_(options.in_process) {
  provider_->set_ipmi_handler([&simulator](const wmi::MachineProvider::IpmiCall& call) {
    std::vector<uint8_t> request = {
        protocol::netFnLun(static_cast<protocol::NetFn>(call.net_function), call.lun),
        call.command};
    protocol::append(request, call.data);
    const auto reply = simulator.control("IPMIDEV", kIpmiDefaultCode, request, kIpmiReplySize);
    // ResponseData is the completion code and the data, without NetFn and command. A reply the
    // BMC cut before its completion code stays cut: no ResponseData at all.
    if (!reply.ok) return std::vector<uint8_t>{kNoAnswer};
    if (reply.output.size() < 3) return std::vector<uint8_t>{};
    return std::vector<uint8_t>(reply.output.begin() + 2, reply.output.end());
  });
  if (in_process_) wmi::serve_in_process(provider_);
  if (options.sockets) {
    // The provider guards its own state, and a request may wait out a silent BMC.
    server_ = std::make_unique<platform::device::SocketServer>(
        wmi::kDeviceName, wmi::make_device_handler(provider_), platform::device::OpenCheck{},
        platform::device::Calls::Concurrent);
  }
}

WmiService::~WmiService() {
  if (server_) server_->stop();
  if (in_process_) wmi::stop_serving_in_process();
}

}  // namespace sim
