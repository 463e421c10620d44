#pragma once
// Inside the device layer: what an open handle talks to, and the devices of a real server.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/device.h"

namespace platform::device {

// One open device: answers control requests; nullopt when the device is gone.
class Connection {
 public:
  virtual ~Connection() = default;
  virtual std::optional<IoctlReply> exchange(uint32_t code, const void* in, uint32_t in_size,
                                             uint32_t out_size) = 0;

  // A connection that the thread closing it keeps for its next open of the same device: where
  // it leads (empty: not kept, as when it broke), and at that next open whether the device
  // opens on it (nullopt: it no longer serves; a new one is made).
  virtual std::string_view kept_origin() const { return {}; }
  virtual std::optional<bool> reopen() { return std::nullopt; }
};

// A connection to a handler kept by the connection itself.
class HandlerConnection : public Connection {
 public:
  explicit HandlerConnection(Handler handler) : handler_(std::move(handler)) {}
  std::optional<IoctlReply> exchange(uint32_t code, const void* in, uint32_t in_size,
                                     uint32_t out_size) override;

 private:
  Handler handler_;
};

// The devices of a real server: IPMIDEV on the kernel's IPMI driver, SMBIOS and WMI from the
// SMBIOS tables in sysfs. Null when the name has no counterpart here or it cannot be opened
// (the reason is noted).
std::unique_ptr<Connection> open_kernel_ipmi();
// What a kept connection of the kernel's IPMI driver leads to (Connection::kept_origin).
inline constexpr const char* kKernelIpmiOrigin = "kernel IPMI driver";
std::unique_ptr<Connection> open_from_tables(const std::string& name);

// Passes one line to the note sink, and to standard error: each time, or only the first time
// this process notes it (a failure that every request meets alike).
enum class OnStderr { EachTime, OncePerProcess };
void note(const std::string& line, OnStderr on_stderr = OnStderr::EachTime);

}  // namespace platform::device
