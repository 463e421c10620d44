// The configuration-block store (OEM read and write commands): one JSON text per block
// kind, moved in 16-byte chunks, one transfer at a time. A read is opened, prepared (polled),
// read chunk by chunk and ended; a write is opened, written chunk by chunk, ended, and applied
// when its completion is polled. Texts come from the state file, else from the profile's
// `config_blocks` section, else from the factory documents (sim/documents). A written document
// is merged into the one held and goes to the state file; a read sees the current time. A
// transfer that no request has touched for kAbandonMs of platform::clock is dropped, as a BMC
// drops the transfer of a client that died, so the next start is not refused for ever.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "sim/bmc.h"
#include "sim/config_documents.h"
#include "sim/handlers.h"

namespace sim {

namespace {

// A transfer remembers which of the two commands opened it.
constexpr uint8_t kRead = static_cast<uint8_t>(protocol::OemCommand::ReadConfigBlock);
constexpr uint8_t kWrite = static_cast<uint8_t>(protocol::OemCommand::WriteConfigBlock);
constexpr uint32_t kChunk = 16;
// A live client touches its transfer at least every second (its polls wait 1 s), except while
// a test scripts up to 20 preparation polls that never reach this store.
constexpr int64_t kAbandonMs = 25000;

// Status bytes of the preparation and completion polls.
constexpr uint8_t kReady = 0;

bool known_kind(uint8_t kind) {
  switch (kind) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
    case 8:
    case 80:
    case 81:
    case 82:
      return true;
    default:
      return false;
  }
}

std::string state_key(uint8_t kind) { return "config_block." + std::to_string(kind); }

uint32_t offset_of(const std::vector<uint8_t>& data) {
  return data[2] | data[3] << 8 | data[4] << 16 | static_cast<uint32_t>(data[5]) << 24;
}

class BlockStore {
 public:
  IpmiReply read(Bmc& bmc, const IpmiRequest& r);
  IpmiReply write(Bmc& bmc, const IpmiRequest& r);

 private:
  struct Transfer {
    uint8_t handle;
    uint8_t cmd;
    uint8_t kind;
    std::string text;  // read: the block as it was at the start; write: what has arrived
    bool prepared = false;
    int64_t touched_ms = 0;
  };

  static std::string text(Bmc& bmc, uint8_t kind) {
    return held_document(bmc.profile(), bmc.state(), kind);
  }
  IpmiReply start(Bmc& bmc, uint8_t cmd, uint8_t kind);
  bool is_open(uint8_t cmd, uint8_t handle) const {
    return open_ && open_->cmd == cmd && open_->handle == handle;
  }
  // Drops a transfer that its client has not touched for kAbandonMs; another client's start
  // does not keep it alive.
  void drop_abandoned() {
    if (open_ && platform::clock::monotonic_ms() - open_->touched_ms >= kAbandonMs) open_.reset();
  }
  // A request on the open transfer: it is alive.
  bool touch(uint8_t cmd, uint8_t handle) {
    if (!is_open(cmd, handle)) return false;
    open_->touched_ms = platform::clock::monotonic_ms();
    return true;
  }

  std::optional<Transfer> open_;
  std::map<uint8_t, Transfer> applying_;  // ended writes by handle, until their completion poll
  uint8_t next_handle_ = 1;
};

IpmiReply BlockStore::start(Bmc& bmc, uint8_t cmd, uint8_t kind) {
  if (open_) return IpmiReply::error(cc::kBlockBusy);
  if (!known_kind(kind)) return IpmiReply::error(cc::kInvalidData);
  const uint8_t handle = next_handle_;
  next_handle_ = next_handle_ == 0xFF ? 1 : next_handle_ + 1;
  open_ = Transfer{handle, cmd, kind,
                   cmd == kRead ? document_for_read(text(bmc, kind), platform::clock::wall_time())
                                : std::string()};
  open_->touched_ms = platform::clock::monotonic_ms();
  return IpmiReply::ok({handle});
}

IpmiReply BlockStore::read(Bmc& bmc, const IpmiRequest& r) {
  drop_abandoned();
  if (r.data.size() < 2) return IpmiReply::error(cc::kRequestLength);
  const uint8_t phase = r.data[0];
  if (phase == 0) return start(bmc, kRead, r.data[1]);
  if (!touch(kRead, r.data[1])) return IpmiReply::error(cc::kInvalidData);
  switch (phase) {
    case 1:
      open_->prepared = true;
      return IpmiReply::ok({kReady});
    case 2: {
      if (r.data.size() != 7) return IpmiReply::error(cc::kRequestLength);
      if (!open_->prepared || r.data[6] != kChunk) return IpmiReply::error(cc::kOutOfRange);
      const uint32_t offset = offset_of(r.data);
      const std::string& text = open_->text;
      std::vector<uint8_t> data(1 + kChunk, 0);
      data[0] = offset + kChunk >= text.size() ? 1 : 0;  // the last chunk
      for (uint32_t i = 0; i < kChunk && offset + i < text.size(); ++i) {
        data[1 + i] = static_cast<uint8_t>(text[offset + i]);
      }
      return IpmiReply::ok(std::move(data));
    }
    case 3:
      open_.reset();
      return IpmiReply::ok();
    default:
      return IpmiReply::error(cc::kInvalidData);
  }
}

IpmiReply BlockStore::write(Bmc& bmc, const IpmiRequest& r) {
  drop_abandoned();
  if (r.data.size() < 2) return IpmiReply::error(cc::kRequestLength);
  const uint8_t phase = r.data[0];
  const uint8_t id = r.data[1];
  if (phase == 0) return start(bmc, kWrite, id);
  if (phase == 3) {
    auto it = applying_.find(id);
    if (it == applying_.end()) return IpmiReply::error(cc::kInvalidData);
    // The BMC keeps what it owns of a document; a text that is no document is kept as written.
    std::string held = text(bmc, it->second.kind);
    if (!merge_written_document(held, it->second.text)) held = it->second.text;
    bmc.state().set_text(state_key(it->second.kind), held);
    applying_.erase(it);
    return IpmiReply::ok({kReady});
  }
  if (!touch(kWrite, id)) return IpmiReply::error(cc::kInvalidData);
  switch (phase) {
    case 1: {
      if (r.data.size() < 6 || r.data.size() > 6 + kChunk) {
        return IpmiReply::error(cc::kRequestLength);
      }
      // Chunks arrive in order; anything else would leave a hole in the text.
      if (offset_of(r.data) != open_->text.size()) return IpmiReply::error(cc::kOutOfRange);
      open_->text.append(r.data.begin() + 6, r.data.end());
      return IpmiReply::ok();
    }
    case 2:
      applying_[id] = std::move(*open_);
      open_.reset();
      return IpmiReply::ok();
    default:
      return IpmiReply::error(cc::kInvalidData);
  }
}

}  // namespace

std::string held_document(const Profile& profile, const StateStore& state, uint8_t kind) {
  if (auto stored = state.text(state_key(kind))) return *stored;
  if (auto listed = profile.text("config_blocks." + std::to_string(kind))) return *listed;
  return factory_document(profile.name(), kind);
}

void register_config_block_handlers(Bmc& bmc) {
  auto store = std::make_shared<BlockStore>();
  auto& t = bmc.commands();
  t.add(protocol::OemCommand::ReadConfigBlock,
        [store](Bmc& b, const IpmiRequest& r) { return store->read(b, r); });
  t.add(protocol::OemCommand::WriteConfigBlock,
        [store](Bmc& b, const IpmiRequest& r) { return store->write(b, r); });
}

}  // namespace sim
