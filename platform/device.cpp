#include "platform/device.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>

#include "platform/clock.h"
#include "platform/device_backend.h"
#include "platform/device_frame.h"
#include "platform/fork_safe_mutex.h"
#include "platform/sysroot.h"
#include "platform/unique_fd.h"

namespace platform::device {

namespace {

struct Entry {
  Handler handler;
  OpenCheck can_open;
};

ForkSafeMutex g_table_mutex;
std::map<std::string, std::shared_ptr<const Entry>>& table() {
  static std::map<std::string, std::shared_ptr<const Entry>> t;
  return t;
}

std::shared_ptr<const Entry> find_in_process(const std::string& name) {
  std::lock_guard lock(g_table_mutex);
  auto it = table().find(name);
  return it == table().end() ? nullptr : it->second;
}

// A reply that never comes must not hang the caller for ever; a real driver times out too. The
// limit holds for the whole reply, so a server that drips its bytes cannot stretch it.
constexpr int64_t kReplyTimeoutMs = 30000;

// Receives exactly size bytes before the deadline (platform::clock milliseconds).
bool receive_by(int fd, void* data, size_t size, int64_t deadline) {
  auto* p = static_cast<uint8_t*>(data);
  while (size > 0) {
    const int64_t left = deadline - clock::monotonic_ms();
    if (left <= 0) return false;
    pollfd waiting{fd, POLLIN, 0};
    const int wait_ms = static_cast<int>(std::min<int64_t>(left, kReplyTimeoutMs));
    const int ready = ::poll(&waiting, 1, wait_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t n = ::recv(fd, p, size, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

std::optional<uint32_t> receive_u32_by(int fd, int64_t deadline) {
  uint8_t b[4];
  if (!receive_by(fd, b, sizeof b, deadline)) return std::nullopt;
  return frame::get_u32(b);
}

}  // namespace

namespace {

std::optional<IoctlReply> call_handler(const Handler& handler, uint32_t code, const void* in,
                                       uint32_t in_size, uint32_t out_size) {
  const auto* bytes = static_cast<const uint8_t*>(in);
  std::vector<uint8_t> input;
  if (in_size > 0) input.assign(bytes, bytes + in_size);
  // Only what the handler throws: a cancelled thread unwinds through here with an exception
  // that is not the handler's and must go on (swallowed, the C library ends the process).
  try {
    return handler(code, input, out_size);
  } catch (const std::exception&) {
    return std::nullopt;  // fails like a driver that vanished, as over a socket
  }
}

class InProcessConnection : public Connection {
 public:
  explicit InProcessConnection(std::string name) : name_(std::move(name)) {}
  std::optional<IoctlReply> exchange(uint32_t code, const void* in, uint32_t in_size,
                                     uint32_t out_size) override {
    // Looked up per request: a device that stops serving fails the handles still open on it.
    auto entry = find_in_process(name_);
    if (!entry) return std::nullopt;
    return call_handler(entry->handler, code, in, in_size, out_size);
  }

 private:
  std::string name_;
};

class SocketConnection : public Connection {
 public:
  SocketConnection(UniqueFd fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}
  std::optional<IoctlReply> exchange(uint32_t code, const void* in, uint32_t in_size,
                                     uint32_t out_size) override {
    if (broken_) return std::nullopt;
    auto reply = round_trip(code, in, in_size, out_size);
    // After a short read the stream is out of step; every later request fails as well.
    if (!reply) broken_ = true;
    return reply;
  }

  std::string_view kept_origin() const override { return broken_ ? std::string_view() : path_; }
  std::optional<bool> reopen() override { return open_device(); }

  // Asks the server to open the device on this stream (the handshake, also repeated on a kept
  // connection): true open, false refused, nullopt when the stream is broken.
  std::optional<bool> open_device() {
    const auto hello = frame::encode_open();
    std::optional<uint32_t> answer;
    if (frame::write_all(fd_.get(), hello.data(), hello.size())) {
      answer = receive_u32_by(fd_.get(), clock::monotonic_ms() + kReplyTimeoutMs);
    }
    if (!answer) {
      broken_ = true;
      return std::nullopt;
    }
    // A server closes the connection after a refusal.
    if (*answer != frame::kOpenAccepted) broken_ = true;
    return *answer == frame::kOpenAccepted;
  }

 private:
  std::optional<IoctlReply> round_trip(uint32_t code, const void* in, uint32_t in_size,
                                       uint32_t out_size) {
    const auto request = frame::encode_request(code, in, in_size, out_size);
    const int fd = fd_.get();
    if (!frame::write_all(fd, request.data(), request.size())) return std::nullopt;
    const int64_t deadline = clock::monotonic_ms() + kReplyTimeoutMs;
    auto status = receive_u32_by(fd, deadline);
    if (!status) return std::nullopt;
    auto length = receive_u32_by(fd, deadline);
    if (!length || *length > frame::kMaxPayload) return std::nullopt;
    std::vector<uint8_t> output(*length);
    if (*length > 0 && !receive_by(fd, output.data(), output.size(), deadline)) return std::nullopt;
    return IoctlReply{*status == 1, std::move(output)};
  }

  UniqueFd fd_;
  std::string path_;
  bool broken_ = false;
};

std::unique_ptr<SocketConnection> connect_socket(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return nullptr;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  UniqueFd owned(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!owned.valid()) return nullptr;
  const int fd = owned.get();
  auto conn = std::make_unique<SocketConnection>(std::move(owned), path);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) return nullptr;
  return conn->open_device().value_or(false) ? std::move(conn) : nullptr;
}

// A new connection costs a connect, a handshake and a server thread, several times one request,
// and an open of the kernel's driver costs as much as a request; the system opens a device anew
// for each request. So a closed handle's connection (a socket, or the driver's file) is kept by
// the thread that closed it, one per device, and the next open of that device on that thread
// reuses it (a socket asks the server on it whether the device opens). Kept per thread, a
// connection is never used by two threads at once; it closes with its thread.
struct KeptConnection {
  pid_t pid = 0;  // a child process must not share its parent's stream or file
  std::unique_ptr<Connection> conn;
};

thread_local bool t_kept_gone = false;  // the thread's kept connections are destroyed

// The process id, without a system call per request: set again in a child after fork.
std::atomic<pid_t> g_pid{0};

pid_t current_pid() {
  static const bool watched = [] {
    g_pid = ::getpid();
    ::pthread_atfork(nullptr, nullptr, [] { g_pid = ::getpid(); });
    return true;
  }();
  (void)watched;
  return g_pid.load(std::memory_order_relaxed);
}

struct KeptConnections {
  std::map<std::string, KeptConnection, std::less<>> by_origin;
  ~KeptConnections() { t_kept_gone = true; }
};

// Null once the thread is ending (a handle closed by a thread-local destructor).
KeptConnections* kept_connections() {
  if (t_kept_gone) return nullptr;
  thread_local KeptConnections kept;
  return &kept;
}

// Called from destructors: a connection that cannot be kept is closed.
void keep(std::unique_ptr<Connection> conn) noexcept {
  KeptConnections* kept = kept_connections();
  if (kept == nullptr) return;
  try {
    const std::string_view origin = conn->kept_origin();
    if (origin.empty()) return;
    auto it = kept->by_origin.find(origin);
    if (it == kept->by_origin.end()) it = kept->by_origin.emplace(origin, KeptConnection{}).first;
    it->second = {current_pid(), std::move(conn)};
  } catch (...) {
  }
}

std::unique_ptr<Connection> take_kept(std::string_view origin) {
  KeptConnections* kept = kept_connections();
  if (kept == nullptr) return nullptr;
  auto it = kept->by_origin.find(origin);
  if (it == kept->by_origin.end()) return nullptr;
  KeptConnection entry = std::move(it->second);
  kept->by_origin.erase(it);
  // A stream or file inherited from the parent process (closing the child's descriptor leaves
  // the parent's alone): never reused.
  if (entry.pid != current_pid()) return nullptr;
  return std::move(entry.conn);
}

// Opens the device on the thread's connection kept for origin (a device socket's path, or the
// kernel driver's kKernelIpmiOrigin): nullopt when there is none or it no longer serves (the
// server restarted or went away), so a new one is made, once.
std::optional<std::unique_ptr<Connection>> reopen_kept(std::string_view origin) {
  auto conn = take_kept(origin);
  if (!conn) return std::nullopt;
  const std::optional<bool> open = conn->reopen();
  if (!open) return std::nullopt;
  if (!*open) return nullptr;
  return conn;
}

std::unique_ptr<Connection> open_socket(const std::string& name) {
  const std::string path = sysroot_path("devices/" + name);
  if (auto kept = reopen_kept(path)) return std::move(*kept);
  return connect_socket(path);
}

// HALWICK_DEVICES forces the simulator's sockets ("sockets") or the real server's drivers
// ("kernel"); otherwise a socket in the sysroot wins, so the simulator can always stand in.
bool prefer_socket(const std::string& name) {
  const char* forced = std::getenv("HALWICK_DEVICES");
  const std::string choice = forced != nullptr ? forced : "";
  if (choice == "sockets") return true;
  if (choice == "kernel") return false;
  struct stat st {};
  return ::lstat(sysroot_path("devices/" + name).c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

std::unique_ptr<Connection> open_real_server_device(const std::string& name) {
  if (name == "IPMIDEV") {
    if (auto kept = reopen_kept(kKernelIpmiOrigin)) return std::move(*kept);
    return open_kernel_ipmi();
  }
  return open_from_tables(name);
}

}  // namespace

std::optional<IoctlReply> HandlerConnection::exchange(uint32_t code, const void* in,
                                                      uint32_t in_size, uint32_t out_size) {
  return call_handler(handler_, code, in, in_size, out_size);
}

Handle::Handle() = default;
Handle::~Handle() { close(); }
Handle::Handle(Handle&&) noexcept = default;

Handle& Handle::operator=(Handle&& other) noexcept {
  if (this != &other) {
    close();
    conn_ = std::move(other.conn_);
  }
  return *this;
}

bool Handle::valid() const { return conn_ != nullptr; }
void Handle::close() {
  if (conn_) keep(std::move(conn_));
}

namespace {
thread_local uint64_t t_backend_answers = 0;
}  // namespace

uint64_t backend_answers_on_this_thread() { return t_backend_answers; }

bool Handle::ioctl(uint32_t code, const void* in, uint32_t in_size, void* out, uint32_t out_size,
                   uint32_t* returned) {
  if (returned != nullptr) *returned = 0;
  if (!conn_) return false;
  if (in == nullptr) in_size = 0;
  if (out == nullptr) out_size = 0;
  auto reply = conn_->exchange(code, in, in_size, out_size);
  if (!reply || !reply->ok) return false;
  if (reply->from_backend) ++t_backend_answers;
  // Part of an answer is no answer: one that does not fit fails, as the driver's would.
  if (reply->output.size() > out_size) {
    note("[ERROR] answer of " + std::to_string(reply->output.size()) + " bytes does not fit a " +
         std::to_string(out_size) + "-byte buffer");
    return false;
  }
  const auto n = static_cast<uint32_t>(reply->output.size());
  if (n > 0) std::memcpy(out, reply->output.data(), n);
  if (returned != nullptr) *returned = n;
  return true;
}

Handle open(const std::string& name) {
  Handle h;
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
    return h;
  }
  if (auto entry = find_in_process(name)) {
    if (!entry->can_open || entry->can_open()) {
      h.conn_ = std::make_unique<InProcessConnection>(name);
    }
    return h;
  }
  h.conn_ = prefer_socket(name) ? open_socket(name) : open_real_server_device(name);
  return h;
}

void serve_in_process(const std::string& name, Handler handler, OpenCheck can_open) {
  auto entry = std::make_shared<const Entry>(Entry{std::move(handler), std::move(can_open)});
  std::lock_guard lock(g_table_mutex);
  table()[name] = std::move(entry);
}

void stop_serving_in_process(const std::string& name) {
  std::lock_guard lock(g_table_mutex);
  table().erase(name);
}

}  // namespace platform::device
