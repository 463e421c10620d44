#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>

#include "platform/clock.h"
#include "platform/device.h"
#include "platform/testing/temp_sysroot.h"
#include "protocol/message.h"

namespace dev = platform::device;

namespace {

// Answers with the code's low byte, then the input reversed; code 0xDEAD fails with data.
dev::IoctlReply reversing(uint32_t code, const std::vector<uint8_t>& in, uint32_t out_size) {
  dev::IoctlReply r;
  r.ok = code != 0xDEAD;
  r.output.push_back(static_cast<uint8_t>(code));
  protocol::append(r.output, std::vector<uint8_t>(in.rbegin(), in.rend()));
  r.output.push_back(static_cast<uint8_t>(out_size));
  return r;
}

struct Outcome {
  bool ok;
  uint32_t returned;
  std::vector<uint8_t> out;
  bool operator==(const Outcome&) const = default;
};

Outcome call(dev::Handle& h, uint32_t code, std::vector<uint8_t> in, uint32_t out_size) {
  std::vector<uint8_t> out(out_size + 4, 0xEE);  // guard bytes show any overrun
  Outcome o{};
  o.ok =
      h.ioctl(code, in.data(), static_cast<uint32_t>(in.size()), out.data(), out_size, &o.returned);
  o.out = out;
  return o;
}

struct Exchange {
  uint32_t code;
  std::vector<uint8_t> in;
  uint32_t out_size;
};

const std::vector<Exchange> kExchanges = {
    {0x810C2004, {0x18, 0x01}, 64},       // fits
    {0x22, {1, 2, 3, 4, 5, 6, 7, 8}, 4},  // longer than the caller's size: fails, never cut
    {0x33, {}, 2},                        // nothing in; an answer that just fits
    {0xDEAD, {9}, 16},                    // the driver's failure flag
};

}  // namespace

TEST(DeviceTest, InProcessAndSocketAnswerTheSameBytes) {
  testing_support::TempSysroot root;
  std::vector<Outcome> in_process;
  dev::serve_in_process("ECHO", reversing);
  {
    dev::Handle h = dev::open("ECHO");
    ASSERT_TRUE(h.valid());
    for (const auto& e : kExchanges) in_process.push_back(call(h, e.code, e.in, e.out_size));
  }
  dev::stop_serving_in_process("ECHO");

  dev::SocketServer server("ECHO", reversing);
  ASSERT_TRUE(server.listening());
  dev::Handle h = dev::open("ECHO");
  ASSERT_TRUE(h.valid());
  for (size_t i = 0; i < kExchanges.size(); ++i) {
    const auto& e = kExchanges[i];
    EXPECT_EQ(call(h, e.code, e.in, e.out_size), in_process[i]) << "exchange " << i;
  }

  // The expected bytes themselves: an answer too long for the buffer and a failure deliver
  // nothing.
  EXPECT_EQ(in_process[0].returned, 4u);
  EXPECT_EQ(std::vector<uint8_t>(in_process[0].out.begin(), in_process[0].out.begin() + 5),
            (std::vector<uint8_t>{0x04, 0x01, 0x18, 64, 0xEE}));
  EXPECT_FALSE(in_process[1].ok);
  EXPECT_EQ(in_process[1].returned, 0u);
  EXPECT_EQ(in_process[1].out, std::vector<uint8_t>(8, 0xEE));
  EXPECT_TRUE(in_process[2].ok);
  EXPECT_EQ(in_process[2].returned, 2u);
  EXPECT_FALSE(in_process[3].ok);
  EXPECT_EQ(in_process[3].returned, 0u);
}

TEST(DeviceTest, InProcessDeviceWinsOverSocketAndItsHandlesFailOnceItStops) {
  testing_support::TempSysroot root;
  dev::SocketServer server("DEV", [](uint32_t, const std::vector<uint8_t>&, uint32_t) {
    return dev::IoctlReply{true, {0x50}};
  });
  dev::serve_in_process("DEV", [](uint32_t, const std::vector<uint8_t>&, uint32_t) {
    return dev::IoctlReply{true, {0x17}};
  });
  dev::Handle h = dev::open("DEV");
  EXPECT_EQ(call(h, 1, {}, 1).out[0], 0x17);
  dev::stop_serving_in_process("DEV");
  EXPECT_FALSE(call(h, 1, {}, 1).ok);
  dev::Handle again = dev::open("DEV");
  EXPECT_EQ(call(again, 1, {}, 1).out[0], 0x50);
}

TEST(DeviceTest, OpenFailsWhenNothingServesOrTheDeviceRefuses) {
  testing_support::TempSysroot root;
  EXPECT_FALSE(dev::open("NOPE").valid());
  EXPECT_FALSE(dev::open("../registry").valid());

  {
    // A socket left behind by a server that is gone.
    dev::SocketServer gone("STALE", reversing);
    ASSERT_TRUE(gone.listening());
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, root.file("devices/STALE").c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);
  EXPECT_FALSE(dev::open("STALE").valid());

  bool allow = false;
  auto gate = [&allow] { return allow; };
  dev::serve_in_process("GATED", reversing, gate);
  dev::SocketServer gated_socket("GATED_S", reversing, gate);
  EXPECT_FALSE(dev::open("GATED").valid());
  EXPECT_FALSE(dev::open("GATED_S").valid());
  allow = true;
  EXPECT_TRUE(dev::open("GATED").valid());
  EXPECT_TRUE(dev::open("GATED_S").valid());
  dev::stop_serving_in_process("GATED");
}

TEST(DeviceTest, ServerStartsOverAStaleSocketButNotOverALiveOne) {
  testing_support::TempSysroot root;
  dev::SocketServer first("DEV", reversing);
  dev::SocketServer second("DEV", reversing);
  EXPECT_TRUE(first.listening());
  EXPECT_FALSE(second.listening());
  second.stop();
  EXPECT_TRUE(dev::open("DEV").valid()) << "the losing server must not remove the live socket";
}

// A raw listening socket for device NAME of the sysroot; -1 when it cannot listen.
int listen_as(testing_support::TempSysroot& root, const char* name) {
  ::mkdir(root.file("devices").c_str(), 0700);
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, root.file(std::string("devices/") + name).c_str());
  if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener, 1) != 0) {
    ::close(listener);
    return -1;
  }
  return listener;
}

// A server written from docs/devices.md alone: checks the bytes of the handshake and of one
// request, answers it, then drops the connection in the middle of the next exchange.
TEST(DeviceTest, ServerThatDropsTheConnectionMakesIoctlFail) {
  testing_support::TempSysroot root;
  const int listener = listen_as(root, "RAW");
  ASSERT_GE(listener, 0);

  std::vector<uint8_t> handshake(8), request(15);
  std::thread server([&] {
    const int fd = ::accept(listener, nullptr, nullptr);
    ::recv(fd, handshake.data(), handshake.size(), MSG_WAITALL);
    const uint8_t accepted[] = {1, 0, 0, 0};
    ::send(fd, accepted, sizeof accepted, MSG_NOSIGNAL);
    ::recv(fd, request.data(), request.size(), MSG_WAITALL);
    const uint8_t reply[] = {1, 0, 0, 0, 2, 0, 0, 0, 0xAB, 0xCD};
    ::send(fd, reply, sizeof reply, MSG_NOSIGNAL);
    uint8_t head[4];
    ::recv(fd, head, sizeof head, MSG_WAITALL);
    ::close(fd);
  });

  dev::Handle h = dev::open("RAW");
  ASSERT_TRUE(h.valid());
  Outcome first = call(h, 0x810C3C44, {0x06, 0x01, 0x00}, 2);
  EXPECT_EQ(first, (Outcome{true, 2, {0xAB, 0xCD, 0xEE, 0xEE, 0xEE, 0xEE}}));
  EXPECT_FALSE(call(h, 0x810C3C44, {0x06, 0x01, 0x00}, 2).ok);
  server.join();
  ::close(listener);
  EXPECT_FALSE(call(h, 1, {}, 0).ok) << "a broken connection stays failed";

  EXPECT_EQ(handshake, (std::vector<uint8_t>{'H', 'D', 'E', 'V', 1, 0, 0, 0}));
  EXPECT_EQ(request, (std::vector<uint8_t>{0x44, 0x3C, 0x0C, 0x81, 3, 0, 0, 0, 2, 0, 0, 0, 0x06,
                                           0x01, 0x00}));
}

TEST(DeviceTest, HandlerThatThrowsFailsTheRequestOnBothTransports) {
  testing_support::TempSysroot root;
  auto throwing = [](uint32_t code, const std::vector<uint8_t>&, uint32_t) {
    if (code == 7) throw std::runtime_error("gone");
    return dev::IoctlReply{true, {1}};
  };
  dev::SocketServer server("DEV", throwing);
  dev::Handle a = dev::open("DEV");
  dev::Handle b = dev::open("DEV");
  EXPECT_FALSE(call(a, 7, {}, 1).ok);
  EXPECT_TRUE(call(b, 1, {}, 1).ok) << "only the connection of the failed request is dropped";

  dev::serve_in_process("LOCAL", throwing);
  dev::Handle local = dev::open("LOCAL");
  EXPECT_FALSE(call(local, 7, {}, 1).ok);
  EXPECT_TRUE(call(local, 1, {}, 1).ok);
  dev::stop_serving_in_process("LOCAL");
}

// The reply limit (30 s of platform::clock) holds for the whole reply: a server that drips its
// bytes cannot hold a client, and everyone waiting behind it, longer than that.
TEST(DeviceTest, OneDeadlinePerReplyHoldsAgainstADrippingServer) {
  struct Case {
    int64_t step_ms;  // clock time the server lets pass before each byte of its reply
    bool ok;
  } cases[] = {{2000, true}, {5000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step_ms);
    testing_support::TempSysroot root;
    platform::clock::TestClock clock;
    const int listener = listen_as(root, "DRIP");
    ASSERT_GE(listener, 0);

    std::thread server([&] {
      const int fd = ::accept(listener, nullptr, nullptr);
      uint8_t handshake[8];
      ::recv(fd, handshake, sizeof handshake, MSG_WAITALL);
      const uint8_t accepted[] = {1, 0, 0, 0};
      ::send(fd, accepted, sizeof accepted, MSG_NOSIGNAL);
      uint8_t request[12];
      ::recv(fd, request, sizeof request, MSG_WAITALL);
      const uint8_t reply[] = {1, 0, 0, 0, 4, 0, 0, 0, 0x1C, 0x01, 0x00, 0x20};  // 12 bytes
      for (uint8_t byte : reply) {
        // The time passes once the client has taken the byte before (or has gone).
        int unread = 0;
        while (::ioctl(fd, SIOCOUTQ, &unread) == 0 && unread > 0) std::this_thread::yield();
        clock.advance_ms(c.step_ms);
        if (::send(fd, &byte, 1, MSG_NOSIGNAL) != 1) break;
      }
      ::close(fd);
    });

    dev::Handle h = dev::open("DRIP");
    ASSERT_TRUE(h.valid());
    const int64_t start = platform::clock::monotonic_ms();
    const Outcome o = call(h, 1, {}, 4);
    EXPECT_EQ(o.ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(o.returned, 4u);
    } else {
      EXPECT_LE(platform::clock::monotonic_ms() - start, 30000 + c.step_ms);
    }
    h.close();
    server.join();
    ::close(listener);
  }
}

// A server written from docs/devices.md: the handle closed is kept by its thread, so later opens
// of the device travel on the same connection and the server still decides each open.
TEST(DeviceTest, OpensAfterTheFirstTravelOnTheKeptConnection) {
  testing_support::TempSysroot root;
  const int listener = listen_as(root, "RAW");
  ASSERT_GE(listener, 0);

  const std::vector<uint8_t> open = {'H', 'D', 'E', 'V', 1, 0, 0, 0};
  std::vector<std::vector<uint8_t>> opens;
  std::thread server([&] {
    const int fd = ::accept(listener, nullptr, nullptr);
    // Two opens that each carry a request, then a refused one: the server closes.
    for (const uint8_t status : {1, 1, 0}) {
      std::vector<uint8_t> frame(8);
      ::recv(fd, frame.data(), frame.size(), MSG_WAITALL);
      opens.push_back(frame);
      const uint8_t answer[] = {status, 0, 0, 0};
      ::send(fd, answer, sizeof answer, MSG_NOSIGNAL);
      if (status == 0) break;
      uint8_t request[12];
      ::recv(fd, request, sizeof request, MSG_WAITALL);
      const uint8_t reply[] = {1, 0, 0, 0, 1, 0, 0, 0, request[0]};
      ::send(fd, reply, sizeof reply, MSG_NOSIGNAL);
    }
    ::close(fd);
    // The next open after a refusal needs a connection of its own.
    const int again = ::accept(listener, nullptr, nullptr);
    std::vector<uint8_t> frame(8);
    ::recv(again, frame.data(), frame.size(), MSG_WAITALL);
    opens.push_back(frame);
    const uint8_t accepted[] = {1, 0, 0, 0};
    ::send(again, accepted, sizeof accepted, MSG_NOSIGNAL);
    ::close(again);
  });

  for (uint8_t code : {0x21, 0x22}) {
    dev::Handle h = dev::open("RAW");
    ASSERT_TRUE(h.valid());
    EXPECT_EQ(call(h, code, {}, 1), (Outcome{true, 1, {code, 0xEE, 0xEE, 0xEE, 0xEE}}));
  }
  EXPECT_FALSE(dev::open("RAW").valid()) << "the server refused the open on the kept connection";
  EXPECT_TRUE(dev::open("RAW").valid());
  server.join();
  ::close(listener);
  EXPECT_EQ(opens, std::vector<std::vector<uint8_t>>(4, open));
}

// A server that restarted leaves the kept connection broken: the next open connects anew, and
// one that is gone for good fails the open as before.
TEST(DeviceTest, AKeptConnectionToARestartedServerIsReplacedOnce) {
  testing_support::TempSysroot root;
  auto first = std::make_unique<dev::SocketServer>("DEV", reversing);
  {
    dev::Handle h = dev::open("DEV");
    EXPECT_TRUE(call(h, 1, {}, 2).ok);
  }
  first.reset();
  dev::SocketServer second("DEV", [](uint32_t, const std::vector<uint8_t>&, uint32_t) {
    return dev::IoctlReply{true, {0x02}};
  });
  {
    dev::Handle h = dev::open("DEV");
    ASSERT_TRUE(h.valid());
    EXPECT_EQ(call(h, 1, {}, 1), (Outcome{true, 1, {0x02, 0xEE, 0xEE, 0xEE, 0xEE}}));
  }
  second.stop();
  EXPECT_FALSE(dev::open("DEV").valid());
}

// Threads that open, ask and close the same device at once each keep a connection of their own:
// no reply ever reaches the wrong thread.
TEST(DeviceTest, ThreadsNeverShareAKeptConnection) {
  testing_support::TempSysroot root;
  dev::SocketServer server("DEV", reversing);
  constexpr int kThreads = 4;
  constexpr int kRounds = 200;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &wrong] {
      for (int i = 0; i < kRounds; ++i) {
        dev::Handle h = dev::open("DEV");
        const uint8_t mark = static_cast<uint8_t>(t * kRounds + i);
        const Outcome o = call(h, 0x40u + static_cast<uint32_t>(t), {mark}, 3);
        if (o !=
            Outcome{true, 3, {static_cast<uint8_t>(0x40 + t), mark, 3, 0xEE, 0xEE, 0xEE, 0xEE}}) {
          ++wrong;
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
}

// A child process inherits its parent's kept connections but never uses them: parent and child
// asking at once each get their own answers.
TEST(DeviceTest, AChildProcessConnectsOnItsOwn) {
  testing_support::TempSysroot root;
  dev::SocketServer server("DEV", reversing);
  auto ask_rounds = [](uint8_t who) {
    int wrong = 0;
    for (int i = 0; i < 200; ++i) {
      dev::Handle h = dev::open("DEV");
      const uint8_t mark = static_cast<uint8_t>(i);
      if (call(h, who, {mark}, 3) != Outcome{true, 3, {who, mark, 3, 0xEE, 0xEE, 0xEE, 0xEE}}) {
        ++wrong;
      }
    }
    return wrong;
  };
  ASSERT_EQ(ask_rounds(0x10), 0);  // the parent now keeps a connection
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(ask_rounds(0x20) == 0 ? 0 : 1);
  EXPECT_EQ(ask_rounds(0x10), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child got wrong answers";
}
