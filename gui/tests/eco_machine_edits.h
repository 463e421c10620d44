#pragma once
// Variants of the standard machine without the management engine's optional ECO features, as
// edits of its profile: no profile of the simulator lacks them.
#include <json-c/json.h>

namespace gui_testing {

inline json_object* NodeManagerSection(json_object* profile) {
  json_object* nm = nullptr;
  json_object_object_get_ex(profile, "node_manager", &nm);
  return nm;
}

// The engine has no memory throttling (byte 11 of its Get Device ID is 1).
inline void WithoutMemoryThrottling(json_object* profile) {
  json_object* me = nullptr;
  json_object_object_get_ex(profile, "me", &me);
  json_object_object_add(me, "device_id",
                         json_object_new_string("50 01 04 05 02 21 57 01 00 01 0B 00 00 00 00"));
}

// The BMC reports no safe power capping.
inline void WithoutSafePowerCapping(json_object* profile) {
  json_object_object_add(NodeManagerSection(profile), "safe_power_capping",
                         json_object_new_boolean(false));
}

// The engine offers no boot-time policy: it has no capabilities of type 0x14.
inline void WithoutBootTime(json_object* profile) {
  json_object* caps = nullptr;
  json_object_object_get_ex(NodeManagerSection(profile), "capabilities", &caps);
  json_object_object_del(caps, "0x14");
}

// The BMC reports this core count for every socket's selector (the last stays "0").
inline void WithCoreCounts(json_object* profile, const char* count) {
  json_object* cores = nullptr;
  json_object_object_get_ex(NodeManagerSection(profile), "cpu_cores", &cores);
  for (const char* selector : {"0x0A", "0x12", "0x1A"})
    json_object_object_add(cores, selector, json_object_new_string(count));
}

inline void WithoutOptionalEcoFeatures(json_object* profile) {
  WithoutBootTime(profile);
  WithoutSafePowerCapping(profile);
  WithoutMemoryThrottling(profile);
}

}  // namespace gui_testing
