#pragma once
#include <cstdint>

// The sensor rows of each machine class for which alert policies are kept.
namespace settings {

inline constexpr uint8_t kNoError = 1;
inline constexpr uint8_t kNoWarning = 2;
inline constexpr uint8_t kNoInformation = 4;

struct SensorRow {
  uint8_t eventType;
  uint8_t sensorType;
  int labelId;           // the row's text in the string table; 0 for none
  uint8_t notSupported;  // kNoError, kNoWarning, kNoInformation
};

struct SensorList {
  const SensorRow* rows;
  int count;
};

extern const SensorList kNormalSensorList;         // 47 rows
extern const SensorList kHighendSensorList;        // 36 rows
extern const SensorList kFaultTolerantSensorList;  // 19 rows, no labels or default columns

}  // namespace settings
