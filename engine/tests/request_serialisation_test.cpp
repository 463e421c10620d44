// Two processes send requests through one simulated BMC at once: the named mutex keeps the
// attempts of one request that are retried at once together. (A busy wait lets the others in:
// ipmi_request_test.)
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/ipmi_request.h"
#include "platform/clock.h"
#include "platform/testing/temp_sysroot.h"
#include "sim/simulator.h"

namespace {

constexpr int kRequestsPerProcess = 20;
constexpr uint8_t kNetFn = 0x30;
constexpr uint8_t kCommand = 0x77;

// Sends its requests, each tagged with the process and its number; exits 0 when all succeeded.
[[noreturn]] void sender(uint8_t tag) {
  int failures = 0;
  for (int i = 0; i < kRequestsPerProcess; ++i) {
    uint8_t request[] = {kNetFn << 2, kCommand, tag, static_cast<uint8_t>(i)};
    uint8_t response[engine::kIpmiBufferSize];
    BmcCommandDesc desc{request, response, sizeof request, 0};
    if (bmcCommand(&desc) != 0) ++failures;
  }
  _exit(failures == 0 ? 0 : 1);
}

TEST(RequestSerialisationTest, TwoProcessesNeverInterleaveTheAttemptsOfOneRequest) {
  testing_support::TempSysroot root;
  platform::clock::TestClock clock;
  sim::Simulator::Options options;
  options.in_process = false;
  options.sockets = true;
  sim::Simulator machine("standard", options);
  ASSERT_TRUE(machine.serving());

  // Every request is refused twice with a code retried at once, then accepted: each takes three
  // attempts in a row unless another process's request comes between them.
  std::vector<sim::Answer> answers;
  for (int i = 0; i < 2 * kRequestsPerProcess; ++i) {
    answers.push_back(sim::Answer::completion(0xC1));
    answers.push_back(sim::Answer::completion(0xC1));
    answers.push_back(sim::Answer::reply({}));
  }
  machine.script(sim::Target::Bmc, {kNetFn, kCommand, {}}, answers);

  std::vector<pid_t> children;
  for (uint8_t tag : {uint8_t{0xA1}, uint8_t{0xB2}}) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) sender(tag);
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  std::vector<sim::JournalEntry> sent;
  for (auto& e : machine.journal()) {
    if (e.request.size() == 4 && e.request[1] == kCommand) sent.push_back(e);
  }
  ASSERT_EQ(sent.size(), 3u * 2 * kRequestsPerProcess);
  for (size_t i = 0; i < sent.size(); i += 3) {
    EXPECT_EQ(sent[i + 1].request, sent[i].request) << i;
    EXPECT_EQ(sent[i + 2].request, sent[i].request) << i;
    EXPECT_EQ(sent[i].response.at(2), 0xC1);
    EXPECT_EQ(sent[i + 1].response.at(2), 0xC1);
    EXPECT_EQ(sent[i + 2].response.at(2), 0x00);
  }
}

}  // namespace
