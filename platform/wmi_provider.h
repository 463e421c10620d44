#pragma once
// The provider side of platform/wmi.h: what answers the WMI client, served as the device "WMI"
// (in process for unit tests, or by the simulator daemon over its socket).
//
// Frames (one control request per client step, see wmi_wire.h): control code 0x574D0000 | step;
// the input is the step's arguments, the output a 32-bit little-endian HRESULT followed by the
// step's results. Texts are a 32-bit length and UTF-8 bytes; variants a type byte and a value.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/export.h"
#include "platform/wmi.h"

namespace platform::wmi {

inline constexpr const char* kDeviceName = "WMI";

// The client steps, each one exchange with the provider.
enum class Step : uint8_t {
  CreateLocator = 1,
  ConnectServer,
  GetObject,
  ExecQuery,
  Next,
  Get,
  GetMethod,
  Put,
  ExecMethod,
  SetProxyBlanket,
};

// Namespaces reach a provider in one form: upper case, without a leading "\\.\" ("ROOT\WMI").
class HALWICK_EXPORT Provider {
 public:
  virtual ~Provider();
  // Asked before every step; a failure code makes the step fail with it.
  virtual HRESULT step(Step step);
  virtual HRESULT connect(const std::string& ns) = 0;
  virtual HRESULT get_class(const std::string& ns, const std::string& class_name) = 0;
  virtual HRESULT instances(const std::string& ns, const std::string& class_name,
                            std::vector<Properties>& out) = 0;
  // The in-parameters of a method, each with its empty value.
  virtual HRESULT method_parameters(const std::string& ns, const std::string& class_name,
                                    const std::string& method, Properties& in) = 0;
  virtual HRESULT exec_method(const std::string& ns, const std::string& object_path,
                              const std::string& method, const Properties& in, Properties& out) = 0;
};

// The classes this system reads: Microsoft_IPMI (root\WMI) with InstanceName and the method
// RequestResponseEx, and Win32_BIOS, Win32_ComputerSystemProduct and Win32_OperatingSystem
// (root\CIMV2). Any step can be made to fail.
class HALWICK_EXPORT MachineProvider : public Provider {
 public:
  struct Machine {
    bool ipmi_present = true;
    std::string ipmi_instance_name = "ROOT\\SYSTEM\\0001_0";
    std::string bios_version = "BIOS Version 1.0.0";
    std::string serial_number = "SN0000000";
    std::string product_name = "Server";
    uint32_t product_type = 3;  // 1 workstation, 2 domain controller, 3 server
  };
  // One RequestResponseEx call as the provider reads it.
  struct IpmiCall {
    uint8_t net_function = 0;
    uint8_t lun = 0;
    uint8_t responder_address = 0;
    uint8_t command = 0;
    std::vector<uint8_t> data;  // the first RequestDataSize bytes of Data
    Properties in;              // every in-parameter as put
  };
  // Answers a request: the completion code followed by the response data.
  using IpmiHandler = std::function<std::vector<uint8_t>(const IpmiCall&)>;

  MachineProvider();
  explicit MachineProvider(Machine machine);

  void set_machine(const Machine& machine);
  Machine machine() const;
  void set_ipmi_handler(IpmiHandler handler);
  // Every later call of the step fails with code (kOk removes the failure).
  void fail(Step step, HRESULT code);
  // The most recent RequestResponseEx calls, oldest first; older ones go once this many are
  // kept, so a provider that serves for months stays small.
  static constexpr size_t kCallCapacity = 1000;
  std::vector<IpmiCall> ipmi_calls() const;

  HRESULT step(Step step) override;
  HRESULT connect(const std::string& ns) override;
  HRESULT get_class(const std::string& ns, const std::string& class_name) override;
  HRESULT instances(const std::string& ns, const std::string& class_name,
                    std::vector<Properties>& out) override;
  HRESULT method_parameters(const std::string& ns, const std::string& class_name,
                            const std::string& method, Properties& in) override;
  HRESULT exec_method(const std::string& ns, const std::string& object_path,
                      const std::string& method, const Properties& in, Properties& out) override;

 private:
  mutable std::mutex mutex_;
  Machine machine_;
  IpmiHandler handler_;
  std::vector<std::pair<Step, HRESULT>> failures_;
  std::deque<IpmiCall> calls_;
};

// The device handler that serves a provider (for a SocketServer or the in-process table).
HALWICK_EXPORT device::Handler make_device_handler(std::shared_ptr<Provider> provider);
// Serves the provider as the in-process device "WMI".
HALWICK_EXPORT void serve_in_process(std::shared_ptr<Provider> provider);
HALWICK_EXPORT void stop_serving_in_process();

// The one form a namespace reaches a provider in.
HALWICK_EXPORT std::string normalize_namespace(const std::string& ns);

}  // namespace platform::wmi
