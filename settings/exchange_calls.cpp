#include "settings/exchange_calls.h"

namespace settings {
namespace {

int answer_no() { return 0; }
int fails() { return -1; }
int fails_u8(uint8_t) { return -1; }
int fails_progress(uint8_t*, uint8_t) { return -1; }
int fails_value(uint8_t, uint8_t) { return -1; }
int fails_switch(uint32_t*, uint8_t) { return -1; }
int fails_set_switch(const uint32_t*, uint8_t) { return -1; }
int fails_text(char*, uint8_t) { return -1; }
int fails_set_text(const char*, uint8_t) { return -1; }

const ExchangeCalls kDefaults{
    answer_no,  // is_SharedLan
    answer_no,  // is_ConnectionType
    answer_no,  // is_RandomSupport
    answer_no,  // is_StandbyPwSv
    answer_no,  // getDelayTime
    fails,      // getPEF_Enable
    fails_u8,   // setPEF_Enable
    fails,      // get_biosStatus
    fails_u8,   // getBios_StandbyPwSv
    fails_progress, fails_value, fails_switch, fails_switch, fails_set_switch,
    fails_text, fails_text, fails_text, fails_set_text, fails_set_text, fails_set_text,
};

ExchangeCalls calls = kDefaults;

}  // namespace

ExchangeCalls& exchange_engine() { return calls; }
const ExchangeCalls& exchange_engine_defaults() { return kDefaults; }

}  // namespace settings
