#pragma once
// Stand-in for CreateFile("\\.\NAME"), DeviceIoControl and CloseHandle.
//
// A device is served either in process (a handler registered in the device table, used by unit
// tests), by another process over the Unix socket $HALWICK_SYSROOT/devices/NAME (the
// simulator daemon), or on a real server by the kernel's IPMI driver and the SMBIOS tables.
// docs/devices.md has the frame format and the choice. Opening a name that nothing serves
// fails the way a missing driver does.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/export.h"

namespace platform::device {

// The answer to one control request.
struct IoctlReply {
  bool ok = false;              // DeviceIoControl's BOOL
  std::vector<uint8_t> output;  // longer than the caller's output size: the request fails
  // The backend answered itself and the device behind it has said nothing: the kernel path's
  // message queue steps, which the kernel owns (docs/devices.md).
  bool from_backend = false;
};

// What serves one device: called once per control request.
using Handler = std::function<IoctlReply(uint32_t code, const std::vector<uint8_t>& input,
                                         uint32_t output_size)>;

// Decides, at each open, whether the device lets itself be opened (an installed driver that
// refuses). Empty: every open succeeds.
using OpenCheck = std::function<bool()>;

class Connection;

// An open device. Default-constructed or moved-from: invalid.
class HALWICK_EXPORT Handle {
 public:
  Handle();
  ~Handle();
  Handle(Handle&&) noexcept;
  Handle& operator=(Handle&&) noexcept;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  bool valid() const;
  void close();

  // DeviceIoControl: returns the driver's success flag; on success *returned gets the number of
  // bytes written to out. An answer longer than out_size fails, noted, with nothing written.
  bool ioctl(uint32_t code, const void* in, uint32_t in_size, void* out, uint32_t out_size,
             uint32_t* returned);

 private:
  friend HALWICK_EXPORT Handle open(const std::string& name);
  std::unique_ptr<Connection> conn_;
};

// Opens "\\.\NAME" (pass NAME, e.g. "IPMIDEV"). Check valid() on the result.
HALWICK_EXPORT Handle open(const std::string& name);

// How many control requests of this thread so far the backend answered itself
// (IoctlReply::from_backend): read before and after a request, it tells whether the device
// behind the backend said anything to it.
HALWICK_EXPORT uint64_t backend_answers_on_this_thread();

// Where the devices of a real server (the kernel's IPMI driver, the SMBIOS tables) say why an
// open or a request failed, one line each, besides standard error. Standard error has why the
// driver cannot be opened once per process: every request of a start opens it anew.
using NoteSink = std::function<void(const std::string& line)>;
HALWICK_EXPORT void set_note_sink(NoteSink sink);
// Forgets which lines standard error has had, as a new process would (tests).
HALWICK_EXPORT void forget_notes_on_stderr();

// In-process device table. Registration replaces an earlier handler of the same name; an
// in-process handler wins over a socket of the same name.
HALWICK_EXPORT void serve_in_process(const std::string& name, Handler handler,
                                     OpenCheck can_open = {});
HALWICK_EXPORT void stop_serving_in_process(const std::string& name);

// How a socket server hands requests (and opens) to its handler.
enum class Calls {
  OneAtATime,  // one at a time, whichever connection they came on
  // each connection's from its own thread, as they come: for a handler that guards its own
  // state, so one that takes its time (a silent BMC) holds no other connection
  Concurrent,
};

// Serves one device on $HALWICK_SYSROOT/devices/NAME from the calling process until stop() or
// destruction; connections are answered on a thread of its own. Only root or the
// server's own uid may connect.
class HALWICK_EXPORT SocketServer {
 public:
  SocketServer(const std::string& name, Handler handler, OpenCheck can_open = {},
               Calls calls = Calls::OneAtATime);
  ~SocketServer();
  SocketServer(const SocketServer&) = delete;
  SocketServer& operator=(const SocketServer&) = delete;
  bool listening() const;
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::device
