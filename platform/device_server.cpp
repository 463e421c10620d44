/*
 * Serves a device on a Unix socket in the devices folder: one thread accepts connections, and a
 * thread per client reads requests, passes them to the handler and writes the replies. The
 * constructor does all the setup and starts the acceptor last, so a step that fails early leaves
 * listening() false. A client thread that ends only marks itself done; joining it and closing its
 * descriptor are left to reap(). stop() wakes the acceptor through an eventfd, joins it, and then
 * ends the remaining clients.
 */
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <exception>
#include <filesystem>
#include <list>
#include <mutex>
#include <thread>

#include "platform/device.h"
#include "platform/device_frame.h"
#include "platform/sysroot.h"
#include "platform/unique_fd.h"

namespace platform::device {

namespace {

bool peer_allowed(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  // The kernel supplies these credentials, not the client. Root and the server's own effective
  // user are let in; a failed lookup refuses.
  return cred.uid == 0 || cred.uid == ::geteuid();
}

// True when another process already answers on the socket path.
bool someone_listens(const sockaddr_un& addr) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool up = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return up;
}

struct Client {
  // Closed by reap() after the join, so the number cannot be reused for another file while the
  // thread or reap() still works on it.
  int fd;
  std::thread thread;
  std::atomic<bool> done{false};
};

}  // namespace

struct SocketServer::Impl {
  Handler handler;
  OpenCheck can_open;
  std::string path;
  ino_t inode = 0;
  UniqueFd listen_fd;
  UniqueFd wake_fd;
  std::thread acceptor;
  std::mutex clients_mutex;
  // A list, because each client thread keeps a reference to its entry while others are added and
  // erased.
  std::list<Client> clients;
  Calls calls = Calls::OneAtATime;
  std::mutex handler_mutex;  // held around each call unless the handler takes calls concurrently
  bool stopped = false;

  // The returned lock owns nothing when calls may run concurrently; the caller keeps it in scope
  // for the length of the call either way.
  std::unique_lock<std::mutex> handler_turn() {
    std::unique_lock lock(handler_mutex, std::defer_lock);
    if (calls == Calls::OneAtATime) lock.lock();
    return lock;
  }

  void accept_loop();
  bool answer_open(int fd);
  void serve(Client& client);
  void reap(bool all);
};

// Answers an open (its magic already read): true when the device opened.
bool SocketServer::Impl::answer_open(int fd) {
  auto version = frame::read_u32(fd);
  if (!version || *version != frame::kVersion) return false;
  bool accepted = true;
  if (can_open) {
    const auto turn = handler_turn();
    accepted = can_open();
  }
  std::vector<uint8_t> answer;
  frame::put_u32(answer, accepted ? frame::kOpenAccepted : frame::kOpenRefused);
  // A refusal is still sent to the client; the false result then ends the connection in serve().
  return frame::write_all(fd, answer.data(), answer.size()) && accepted;
}

void SocketServer::Impl::serve(Client& client) {
  const int fd = client.fd;
  auto magic = frame::read_u32(fd);
  if (!magic || *magic != frame::kOpenMagic || !answer_open(fd)) return;
  for (;;) {
    auto head = frame::read_u32(fd);
    if (!head) return;
    // A client that keeps its connection opens the device again on it.
    if (*head == frame::kOpenMagic) {
      if (!answer_open(fd)) return;
      continue;
    }
    // The word already taken from the stream is handed on, as it is the start of the request.
    auto request = frame::read_request(fd, *head);
    if (!request) return;
    IoctlReply reply;
    try {
      // The turn ends with the try block, so a client slow to take its reply does not hold up the
      // others' calls.
      const auto turn = handler_turn();
      reply = handler(request->code, request->input, request->output_size);
    } catch (const std::exception&) {  // not a cancelled thread's unwinding, which must go on
      return;  // a handler that gives up drops the connection, as a vanished driver would
    }
    const auto bytes = frame::encode_reply(reply.ok, reply.output, request->output_size);
    if (!frame::write_all(fd, bytes.data(), bytes.size())) return;
  }
}

void SocketServer::Impl::reap(bool all) {
  std::lock_guard lock(clients_mutex);
  for (auto it = clients.begin(); it != clients.end();) {
    // Ends a read or write the client thread is blocked in; otherwise the join below could wait
    // for as long as the peer stays connected.
    if (all) ::shutdown(it->fd, SHUT_RDWR);
    if (all || it->done.load()) {
      it->thread.join();
      ::close(it->fd);
      it = clients.erase(it);
    } else {
      ++it;
    }
  }
}

void SocketServer::Impl::accept_loop() {
  for (;;) {
    pollfd fds[2] = {{listen_fd.get(), POLLIN, 0}, {wake_fd.get(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Looked at before the listening socket, so a stop wins over a connection that is already
    // waiting.
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & POLLIN) == 0) continue;
    const int fd = ::accept4(listen_fd.get(), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    if (!peer_allowed(fd)) {
      ::close(fd);
      continue;
    }
    // Must come before the lock below: reap() takes the same mutex, which is not recursive.
    reap(false);
    std::lock_guard lock(clients_mutex);
    Client& c = clients.emplace_back();
    c.fd = fd;
    c.thread = std::thread([this, &c] {
      serve(c);
      // The peer must see the end at once; the descriptor is closed when the thread is reaped.
      ::shutdown(c.fd, SHUT_RDWR);
      c.done.store(true);
    });
  }
}

SocketServer::SocketServer(const std::string& name, Handler handler, OpenCheck can_open,
                           Calls calls)
    : impl_(std::make_unique<Impl>()) {
  impl_->handler = std::move(handler);
  impl_->can_open = std::move(can_open);
  impl_->calls = calls;
  if (name.empty() || name.find('/') != std::string::npos) return;
  const std::string dir = sysroot_path("devices");
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  impl_->path = dir + "/" + name;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The terminator has to fit as well: with the 108 bytes of sun_path on Linux, a path may have at
  // most 107.
  if (impl_->path.size() >= sizeof addr.sun_path) return;
  std::memcpy(addr.sun_path, impl_->path.c_str(), impl_->path.size() + 1);
  if (someone_listens(addr)) return;
  ::unlink(impl_->path.c_str());  // a socket left behind by a server that died

  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) return;
  struct stat st {};
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) return;
  UniqueFd wake(::eventfd(0, EFD_CLOEXEC));
  // The mode is set before listen(), so no client can connect while the socket still has the
  // permissions the umask gave it.
  if (::chmod(impl_->path.c_str(), 0600) != 0 || ::stat(impl_->path.c_str(), &st) != 0 ||
      ::listen(fd.get(), 16) != 0 || !wake.valid()) {
    ::unlink(impl_->path.c_str());
    return;
  }
  impl_->inode = st.st_ino;
  impl_->wake_fd = std::move(wake);
  impl_->listen_fd = std::move(fd);
  // Started after both descriptors are in place, since the loop reads them without a lock.
  impl_->acceptor = std::thread([impl = impl_.get()] { impl->accept_loop(); });
}

SocketServer::~SocketServer() { stop(); }

bool SocketServer::listening() const { return impl_->listen_fd.valid() && !impl_->stopped; }

void SocketServer::stop() {
  if (!impl_->listen_fd.valid() || impl_->stopped) return;
  impl_->stopped = true;
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(impl_->wake_fd.get(), &one, sizeof one);
  // Joined before reap(), so no client can be added once the list has been emptied, and before the
  // reset of the descriptors it polls.
  impl_->acceptor.join();
  impl_->reap(true);
  impl_->listen_fd.reset();
  impl_->wake_fd.reset();
  // Remove the socket only while it is still ours: a newer server may have replaced it.
  struct stat st {};
  if (::stat(impl_->path.c_str(), &st) == 0 && st.st_ino == impl_->inode) {
    ::unlink(impl_->path.c_str());
  }
}

}  // namespace platform::device
