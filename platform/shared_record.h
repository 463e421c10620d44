#pragma once
// Small records that processes share through a file, in place: a checksum that tells a record
// from a damaged or cut-short one, a random generation that tells one made anew from the one a
// process saw before, and the rule for the names of such files and of named mutexes in the
// locks folder.
#include <sys/random.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// FNV-1a of a record's bytes from `from` to its end (past its magic number and checksum).
template <typename Record>
uint32_t record_checksum(const Record& record, size_t from) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
  uint32_t hash = 2166136261u;
  for (size_t i = from; i < sizeof record; ++i) hash = (hash ^ bytes[i]) * 16777619u;
  return hash;
}

// A generation for a record made anew; without the kernel's random numbers, one of the process.
inline uint64_t new_generation() {
  uint64_t generation = 0;
  if (::getrandom(&generation, sizeof generation, GRND_NONBLOCK) != sizeof generation) {
    generation = static_cast<uint64_t>(::getpid()) << 32 ^ reinterpret_cast<uintptr_t>(&generation);
  }
  return generation;
}

// A name in the locks folder: not empty, no hidden file (the handles' marks are), no folder.
inline bool valid_lock_name(const std::string& name) {
  return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace platform
