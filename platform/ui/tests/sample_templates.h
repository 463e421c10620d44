#pragma once
// Hand-written templates as the resource compiler emits them: a tall page with every kind of
// control (English and Japanese), a main dialog with a page area, and a status dialog.
#include "platform/resource_types.h"

namespace sample {

enum : int32_t {
  kPage = 700,
  kMain = 100,
  kStatus = 951,
  // page controls
  kNetworkGroup = 100,
  kHostLabel = 101,
  kMacValue = 102,
  kPortLabel = 103,
  kOptionsGroup = 104,
  kIntervalLabel = 105,
  kHost = 110,
  kPort = 111,
  kPassword = 112,
  kReadOnly = 113,
  kNotes = 114,
  kLog = 115,
  kDhcp = 120,
  kEnable = 130,
  kDisable = 131,
  kAuto = 132,
  kStatic = 140,
  kDynamic = 141,
  kInterval = 150,
  kReset = 160,
  kLed = 170,
  kPageTree = 180,
  kEnd = 199,
  // main dialog controls
  kTree = 1000,
  kDefault = 3,
  kApply = 1003,
  kExit = 4,
  kHelp = 1004,
  // status dialog
  kStatusText = 9501,
};

extern const platform::resources::DialogTemplate kPageEnglish;
extern const platform::resources::DialogTemplate kPageJapanese;
extern const platform::resources::DialogTemplate kMainEnglish;
extern const platform::resources::DialogTemplate kStatusEnglish;
extern const platform::resources::DialogTemplate kStatusJapanese;

}  // namespace sample
