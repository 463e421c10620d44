// halwick-reg: reads and writes values of the registry store of $HALWICK_SYSROOT, for the
// install script and for administrators.
//   halwick-reg set KEY NAME string|dword VALUE      writes the value, creating the key
//   halwick-reg default KEY NAME string|dword VALUE  writes it only when the key lacks it
//   halwick-reg key KEY                              creates the key
//   halwick-reg get KEY NAME                         prints the value
// Exit status: 0 done, 1 the store refused, 2 bad command line.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>

#include "platform/registry.h"

namespace {

using platform::registry::Key;
using platform::registry::Status;
using platform::registry::Value;

int usage() {
  std::fprintf(stderr,
               "usage: halwick-reg set KEY NAME string|dword VALUE\n"
               "       halwick-reg default KEY NAME string|dword VALUE\n"
               "       halwick-reg key KEY\n"
               "       halwick-reg get KEY NAME\n");
  return 2;
}

const char* describe(Status status) {
  switch (status) {
    case Status::Ok:
      return "ok";
    case Status::NotFound:
      return "not found";
    case Status::WrongType:
      return "wrong type";
    case Status::IoError:
      return "cannot read or write the registry store";
  }
  return "failed";
}

int fail(const std::string& what, Status status) {
  std::fprintf(stderr, "halwick-reg: %s: %s\n", what.c_str(), describe(status));
  return 1;
}

// A DWORD in decimal (a leading 0 makes no octal) or in hex after 0x; nothing else, and nothing
// above 32 bits.
bool parse_dword(const std::string& text, uint32_t& out) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  const auto is_digit = [hex](unsigned char c) {
    return hex ? std::isxdigit(c) != 0 : std::isdigit(c) != 0;
  };
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), is_digit)) return false;
  errno = 0;
  const unsigned long long value = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
  if (errno != 0 || value > 0xFFFFFFFFull) return false;
  out = static_cast<uint32_t>(value);
  return true;
}

bool parse_value(const std::string& type, const std::string& text, Value& out) {
  if (type == "string") {
    out = text;
    return true;
  }
  uint32_t dword = 0;
  if (type == "dword" && parse_dword(text, dword)) {
    out = dword;
    return true;
  }
  return false;
}

Status write(Key& key, const std::string& name, const Value& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return key.set_string(name, *text);
  return key.set_dword(name, std::get<uint32_t>(value));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string command = argv[1];
  const std::string path = argv[2];
  Key key;

  if (command == "key" && argc == 3) {
    const Status status = Key::create(path, key);
    return status == Status::Ok ? 0 : fail(path, status);
  }
  if (command == "get" && argc == 4) {
    Status status = Key::open(path, key);
    Value value;
    if (status == Status::Ok) status = key.get(argv[3], value);
    if (status != Status::Ok) return fail(path + " " + argv[3], status);
    if (const auto* text = std::get_if<std::string>(&value)) {
      std::printf("%s\n", text->c_str());
    } else {
      std::printf("%" PRIu32 "\n", std::get<uint32_t>(value));
    }
    return 0;
  }
  if ((command == "set" || command == "default") && argc == 6) {
    const std::string name = argv[3];
    Value value;
    if (!parse_value(argv[4], argv[5], value)) return usage();
    Status status = Key::create(path, key);
    if (status != Status::Ok) return fail(path, status);
    if (command == "default") {
      // Any value already there is kept, whatever its type: it may be the user's.
      Value current;
      status = key.get(name, current);
      if (status == Status::Ok) return 0;
      if (status != Status::NotFound) return fail(path + " " + name, status);
    }
    status = write(key, name, value);
    return status == Status::Ok ? 0 : fail(path + " " + name, status);
  }
  return usage();
}
