#pragma once
// The BMC's configuration-block store: one JSON text per block kind, moved in 16-byte chunks
// through OEM NetFn 0x3E (0x35 read, 0x34 write), one transfer at a time.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// Failure paths of the store; each count is used up one request at a time.
struct ConfigBlockKnobs {
  int busy_starts = 0;       // starts refused with 0x80 although nothing else runs
  int prep_pending = 0;      // preparation polls that answer "still preparing"
  bool prep_fails = false;   // then the preparation answers "failed"
  int comp_pending = 0;      // completion polls that answer "still applying"
  bool comp_fails = false;   // then the completion answers "failed"
  int short_chunks = 0;      // read replies that carry only half a chunk
  int dropped_replies = 0;   // block requests that get no reply at all
};

class ConfigBlockStore {
 public:
  static constexpr uint8_t kNetFn = 0x3E;
  static constexpr uint8_t kRead = 0x35;
  static constexpr uint8_t kWrite = 0x34;
  static constexpr uint32_t kChunk = 16;

  static bool knownKind(uint8_t kind);

  // Answers one request (NetFn << 2, command, data...): the response bytes (NetFn << 2 | 4,
  // command, completion code, data), or nothing when the reply is dropped.
  std::optional<std::vector<uint8_t>> handle(const std::vector<uint8_t>& request);

  void setText(uint8_t kind, std::string text) { texts_[kind] = std::move(text); }
  std::string text(uint8_t kind) const;
  ConfigBlockKnobs& knobs() { return knobs_; }
  bool transferOpen() const { return open_.has_value(); }

 private:
  struct Transfer {
    uint8_t handle;
    uint8_t command;
    uint8_t kind;
    std::string text;  // read: the snapshot; write: what has arrived
    bool prepared = false;
  };
  struct Applying {
    uint8_t kind;
    std::string text;
  };

  std::vector<uint8_t> read(uint8_t phase, const std::vector<uint8_t>& request);
  std::vector<uint8_t> write(uint8_t phase, const std::vector<uint8_t>& request);
  std::vector<uint8_t> start(uint8_t command, uint8_t kind);
  std::vector<uint8_t> reply(uint8_t command, uint8_t cc, std::vector<uint8_t> data = {}) const;
  bool isOpen(uint8_t command, uint8_t handle) const;

  std::map<uint8_t, std::string> texts_;
  std::optional<Transfer> open_;
  std::map<uint8_t, Applying> applying_;  // written blocks by handle, until their completion
  uint8_t next_handle_ = 1;
  ConfigBlockKnobs knobs_;
};

}  // namespace sim
