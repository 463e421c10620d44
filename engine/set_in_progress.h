#pragma once
// Standard configuration parameters (PEF, LAN, system boot options) read and written one by one,
// and the one set-in-progress bracket that guards a series of changes to them: parameter 0 is
// read until no other set is in progress, marked in progress, the changes are made, and the mark
// is always taken off again.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "protocol/ipmi.h"

namespace engine {

// How one family of parameters is requested.
struct ParameterFamily {
  protocol::Command getCommand;
  protocol::Command setCommand;
  bool hasChannel;  // LAN: the channel follows the command
  uint8_t channel;
  uint8_t dataOffset;  // response byte of the first parameter data byte
};

ParameterFamily pefParameters();
ParameterFamily lanParameters(uint8_t channel);
ParameterFamily bootParameters();

// Reads `length` data bytes of a parameter into out; -1 when the request fails or the reply
// does not hold them all.
int readParameter(const ParameterFamily& family, uint8_t parameter, uint8_t setSelector,
                  uint8_t blockSelector, uint8_t* out, size_t length);
// Writes a parameter: the parameter number, then `length` data bytes. completionCode receives
// the reply's code (0xFF when none came).
int writeParameter(const ParameterFamily& family, uint8_t parameter, const uint8_t* data,
                   size_t length, uint8_t* completionCode = nullptr);

inline constexpr uint8_t kSetInProgressParameter = 0;
inline constexpr uint8_t kSetInProgressBit = 0x01;
// A BMC with parameter rollback keeps a bracket's writes only when this comes before set
// complete; one without it may refuse it.
inline constexpr uint8_t kCommitWrite = 0x02;
inline constexpr int kSetInProgressReads = 5;
inline constexpr uint32_t kSetInProgressWaitMs = 1000;

enum class ProgressWait { Free, ReadFailed, Busy };

// Reads parameter 0 up to 5 times, 1000 ms apart, until bit 0 is clear; *last receives the last
// value read.
ProgressWait waitForSetComplete(const ParameterFamily& family, uint8_t* last);

// The callers' own wait before they open a bracket: 0 once no set is in progress, else -1;
// logs "Failed to get Set In Progress(NAME)." or "Success of Set In Progress(NAME)." under
// `function`.
int waitForSetComplete(const ParameterFamily& family, const char* function, const char* name,
                       uint8_t* progress);

// The bracket around `change`, logging under `function`: -1 when parameter 0 cannot be read,
// stays in progress or cannot be marked; otherwise the change is committed (commit write, whose
// refusal by a BMC without rollback is no failure) and the mark taken off, and the result is
// that of the change, or -1 when the commit or the closing write fails (the changes would be
// lost, or the BMC stay locked, while the caller hears of success).
int withSetInProgress(const ParameterFamily& family, const char* function,
                      const std::function<int()>& change);
// The same bracket for the settings exchange's series of writes: its wait logs "Failed to get
// Set In Progress(NAME)." or "Success of Set In Progress(NAME)." as the callers' wait does.
int withCallerSetInProgress(const ParameterFamily& family, const char* function, const char* name,
                            const std::function<int()>& change);

}  // namespace engine
