#include <cstring>

#include "engine/field_bounds.h"
#include "engine/user_commands.h"
#include "settings/battery_exchange.h"
#include "settings/engine_calls.h"
#include "settings/json_document.h"
#include "settings/record_values.h"

namespace {

constexpr uint8_t kUserDisable = 0;

}  // namespace

void init_CorvaneMng(CorvaneMngRec* rec, uint32_t userId, uint32_t channel, const char* name) {
  std::memset(rec, 0, sizeof *rec);
  rec->userId = userId;
  rec->channel = channel;
  const size_t length = settings::utf8_cut_length(name, std::strlen(name), sizeof rec->name - 1);
  std::memcpy(rec->name, name, length);
}

// The password is set before the user is enabled, so an enabled user never goes without it;
// when a later step fails the user is disabled again.
int set_CorvaneMng(CorvaneMngRec* rec) {
  // An ID or channel beyond its field would name another user or channel.
  if (!engine::fieldCarries(rec->userId, engine::kUserIdMost, "User ID") ||
      !engine::fieldCarries(rec->channel, engine::kChannelMost, "Channel")) {
    return -1;
  }
  const auto id = static_cast<uint8_t>(rec->userId);
  const auto channel = static_cast<uint8_t>(rec->channel);
  char password[sizeof rec->password] = {};
  settings::copy_text(password, rec->password);
  int result = set_UserAccess(id, channel);
  if (result == 0) result = set_UserName(id, rec->name);
  if (result == 0) result = set_UserPassword(id, password, engine::kUserSetPassword);
  explicit_bzero(password, sizeof password);
  if (result != 0) return result;
  result = set_UserPassword(id, "", engine::kUserEnable);
  if (result == 0) result = set_UserPayloadAccessEnable(channel, id);
  if (result != 0) {
    // The enable may have taken effect even when its answer was lost.
    set_UserPassword(id, "", kUserDisable);
    settings::put_log("set_CorvaneMng", __LINE__,
                      settings::text_printf("user %u disabled again : %d", rec->userId, result));
  }
  return result;
}
