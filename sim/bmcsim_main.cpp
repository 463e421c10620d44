// bmcsim: serves the simulated machine's device sockets until SIGTERM or SIGINT.
//   bmcsim --sysroot DIR --profile NAME [--profiles DIR]
//   bmcsim ctl --sysroot DIR COMMAND [ARGS...]
#include <malloc.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/device.h"
#include "sim/control.h"
#include "sim/simulator.h"
#include "sim/wmi_provider.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: bmcsim --sysroot DIR --profile NAME [--profiles DIR]\n"
               "       bmcsim ctl --sysroot DIR COMMAND [ARGS...]\n");
  return 2;
}

// A command that failed on the way or in the simulator: its message.
struct ControlFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string ask(platform::device::Handle& h, const std::vector<std::string>& words) {
  const std::string request = sim::join_words(words);
  std::vector<uint8_t> reply(sim::kControlReplySize);
  uint32_t got = 0;
  if (!h.ioctl(sim::kControlCode, request.data(), static_cast<uint32_t>(request.size()),
               reply.data(), sim::kControlReplySize, &got) ||
      got == 0) {
    throw ControlFailure("bmcsim ctl: the simulator did not answer");
  }
  std::string text(reply.begin() + 1, reply.begin() + got);
  if (reply[0] != 1) throw ControlFailure(text);
  return text;
}

int control_client(const std::vector<std::string>& words) {
  platform::device::Handle h = platform::device::open(sim::kControlDevice);
  if (!h.valid()) {
    std::fprintf(stderr, "bmcsim ctl: no simulator serves this sysroot\n");
    return 1;
  }
  try {
    const auto asked = [&](const std::vector<std::string>& w) { return ask(h, w); };
    const std::string text =
        words == std::vector<std::string>{"journal"} ? sim::read_journal(asked) : asked(words);
    std::fputs(text.c_str(), stdout);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}

platform::device::IoctlReply serve_control(sim::Simulator& sim, uint32_t code,
                                           const std::vector<uint8_t>& input) {
  if (code != sim::kControlCode) return {};
  std::string text;
  uint8_t status = 1;
  try {
    text = sim::run_control(sim, sim::split_words(std::string(input.begin(), input.end())));
  } catch (const std::exception& e) {
    status = 0;
    text = e.what();
  }
  if (text.size() > sim::kControlTextLimit) {
    // Cut to one answer, it would say less than it seems to.
    status = 0;
    text = "the answer (" + std::to_string(text.size()) + " bytes) is larger than one reply";
  }
  std::vector<uint8_t> out = {status};
  out.insert(out.end(), text.begin(), text.end());
  return {true, std::move(out)};
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const bool ctl = !args.empty() && args[0] == "ctl";
  if (ctl) args.erase(args.begin());

  std::string sysroot, profile, profiles;
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if ((a == "--sysroot" || a == "--profile" || a == "--profiles") && rest.empty()) {
      if (i + 1 >= args.size()) return usage();
      (a == "--sysroot" ? sysroot : a == "--profile" ? profile : profiles) = args[++i];
    } else if (ctl) {
      rest.push_back(a);
    } else {
      return usage();
    }
  }
  if (sysroot.empty()) return usage();
  setenv("HALWICK_SYSROOT", sysroot.c_str(), 1);
  if (ctl) return rest.empty() ? usage() : control_client(rest);
  if (profile.empty()) return usage();

  // Every connection is served on a thread of its own, and glibc would give such threads
  // arenas of their own, each keeping what it freed for itself: over months of requests the
  // daemon would grow until every arena had reached its own peak. Requests are answered one at
  // a time anyway (the simulator's lock; only waits out a silence overlap), so one arena costs
  // nothing.
  mallopt(M_ARENA_MAX, 1);

  // The signals are taken by sigwait below; every thread started from here inherits the mask.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  try {
    sim::Simulator::Options options;
    options.profiles_dir = profiles;
    options.in_process = false;
    options.sockets = true;
    sim::Simulator machine(profile, options);
    sim::WmiService wmi(machine, options);
    platform::device::SocketServer control(
        sim::kControlDevice, [&machine](uint32_t code, const std::vector<uint8_t>& in, uint32_t) {
          return serve_control(machine, code, in);
        });
    if (!machine.serving() || !control.listening()) {
      std::fprintf(stderr, "bmcsim: cannot serve the devices of %s (another simulator?)\n",
                   sysroot.c_str());
      return 1;
    }
    std::printf("bmcsim: ready, profile %s, devices in %s/devices\n", profile.c_str(),
                sysroot.c_str());
    std::fflush(stdout);
    int sig = 0;
    sigwait(&stop_signals, &sig);
    // Each server waits for the requests it is answering as it stops: none waits out a
    // silence any longer (the WMI service stops first, before the simulator would end them).
    machine.end_silence_waits();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bmcsim: %s\n", e.what());
    return 1;
  }
  return 0;
}
