#pragma once
// The simulated machine's WMI classes. Microsoft_IPMI hands each RequestResponseEx to the
// simulated BMC through the same path as the IPMI driver, so scripted answers and the journal
// see requests of both transports. The CIMV2 classes answer from the profile's optional "wmi"
// section (docs/simulator.md). Every WMI step can be made to fail through provider().fail().
#include <memory>

#include "platform/device.h"
#include "platform/wmi_provider.h"
#include "sim/profile.h"
#include "sim/simulator.h"

namespace sim {

// The WMI values of a profile's machine.
platform::wmi::MachineProvider::Machine wmi_machine(const Profile& profile);

// Serves the machine's WMI provider as the device "WMI" (in process and/or on the sysroot's
// socket, as the options say) while it lives.
class WmiService {
 public:
  explicit WmiService(Simulator& simulator);
  WmiService(Simulator& simulator, const Simulator::Options& options);
  ~WmiService();
  WmiService(const WmiService&) = delete;
  WmiService& operator=(const WmiService&) = delete;

  platform::wmi::MachineProvider& provider() { return *provider_; }

 private:
  std::shared_ptr<platform::wmi::MachineProvider> provider_;
  std::unique_ptr<platform::device::SocketServer> server_;
  bool in_process_ = false;
};

}  // namespace sim
