/*
 * Exercises the input validators for miscellaneous management settings, remote KVM and media
 * ports, power capping, battery, serial port and monitoring records. Most tests fill one record
 * that passes, then give run_cases a table in which each case names a change to that record and
 * the messages it must produce, in order. The cases do not build on each other, so a new one has
 * to set up everything it needs starting from the valid record. Where a validator takes two
 * records or a pointer, a small struct or lambda adapts it to the one-record shape of the table.
 * The whole set is instantiated over the languages, with expected texts named by resource id.
 */
#include "common/validate_misc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/resources/orrin_lib_ids.h"
#include "common/tests/validation_test_support.h"

namespace {

using namespace validation_test;
using MiscValidatorTest = ValidatorTest;

TEST_P(MiscValidatorTest, Miscellaneous) {
  BmcMiscRec base{};
  put(base.delay, "120");
  put(base.password, "Key123");
  base.acLink = 1;
  base.randomDelay = 1;
  // The lower limit of the delay comes from this field, not from a constant: with 45 here, "45"
  // passes and "44" is reported as outside 45 to 600.
  base.delayTime = 45;
  const Msg delay = Digits(IDS_NAME_DELAY_TIME, 45, 600);
  run_cases(
      base, check_MiscellaneousInput,
      std::vector<Case<BmcMiscRec>>{
          {"valid", [](BmcMiscRec&) {}, {}},
          {"bounds", [](BmcMiscRec& r) { put(r.delay, "45"); }, {}},
          {"600", [](BmcMiscRec& r) { put(r.delay, "600"); }, {}},
          {"601", [](BmcMiscRec& r) { put(r.delay, "601"); }, {delay}},
          {"below the machine's delay", [](BmcMiscRec& r) { put(r.delay, "44"); }, {delay}},
          {"power on, no random-delay support",
           [](BmcMiscRec& r) {
             // Of the random-delay values tried, only 0 lifts the delay check. With -2 the text is
             // still validated, and a non-numeric "x" gives the same range message as a number out
             // of range.
             r.acLink = 2;
             r.randomDelay = -2;
             put(r.delay, "x");
           },
           {delay}},
          {"power off accepts any delay",
           [](BmcMiscRec& r) {
             // With acLink at 0 the delay text is not judged at all, so even "x" passes while
             // randomDelay keeps its base value of 1.
             r.acLink = 0;
             put(r.delay, "x");
           },
           {}},
          {"random delay accepts any delay",
           [](BmcMiscRec& r) {
             // 999 is above the upper limit of 600, so this passes only because randomDelay 0
             // switches the check off.
             r.randomDelay = 0;
             put(r.delay, "999");
           },
           {}},
          {"key empty", [](BmcMiscRec& r) { put(r.password, ""); }, {Enter(IDS_NAME_AUTH_KEY)}},
          {"key not alphanumeric, after the delay",
           [](BmcMiscRec& r) {
             // Both fields fail at once, which fixes the order of the messages: delay first, then
             // key. A failed delay must not stop the key from being checked. The underscore is
             // what makes the key fail the alphanumeric rule.
             put(r.delay, "");
             put(r.password, "key_1");
           },
           {Enter(IDS_NAME_DELAY_TIME), Fmt(IDS_FMT_ALNUM, IDS_NAME_AUTH_KEY)}},
          {"management off",
           [](BmcMiscRec& r) {
             // In this record valid = 1 stands for the off state. The bad key then goes
             // unreported, so the switch covers the key as well as the delay.
             r.valid = 1;
             put(r.password, "key_1");
           },
           {}},
      });
}

TEST_P(MiscValidatorTest, AuthenticationKey) {
  // The list starts out null and is passed to all three calls. The good key adds nothing, and the
  // two failing ones each append a message, so the list ends with the empty-key message followed
  // by the character message.
  MessageList list = nullptr;
  EXPECT_EQ(check_AuthenticationKeyInput("abc123", &list), 0);
  EXPECT_EQ(check_AuthenticationKeyInput("", &list), 1);
  EXPECT_EQ(check_AuthenticationKeyInput("a b", &list), 1);
  EXPECT_EQ(take_messages(&list),
            render({Enter(IDS_NAME_AUTH_KEY), Fmt(IDS_FMT_ALNUM, IDS_NAME_AUTH_KEY)}));
}

// The table machinery changes one record per case, while the port validators need the KVM and
// media records together, so both travel in one value.
struct RemotePorts {
  BmcOprtKvmRec kvm{};
  BmcOprtMdiaRec media{};
};

// Conflict-free starting point. A media port p also occupies p+2 and p+3, so 5902 takes 5904 and
// 5905, and 5910 takes 5912 and 5913. None of these meets KVM's 5900 and 5901 or the other media
// port. Changing one number here can alter which cases below collide.
RemotePorts valid_ports() {
  RemotePorts p;
  put(p.kvm.port, "5900");
  put(p.kvm.portEnc, "5901");
  put(p.media.port, "5902");
  put(p.media.portEnc, "5910");
  return p;
}

// The page's sequence: KVM without the conflict test, then media with it when KVM passed.
int check_operation_page(RemotePorts p, MessageList* list) {
  // The final 0 turns the conflict test off. The call stands in its own statement so that KVM
  // messages enter the list first and its result is known before the media call chooses its flag.
  const int kvm = check_RemoteKvmPortInput(p.kvm, p.media, list, 0);
  // The media ports are validated even when KVM failed, so the user sees all the bad fields
  // together. Only the conflict test depends on the KVM result, and the combined value is nonzero
  // if either call fails.
  return kvm | check_RemoteMediaPortInput(p.kvm, p.media, list, kvm == 0 ? 1 : 0);
}

// Conflicts are reported once, however many ports meet. With the encrypted media port at 5899, p+3
// is 5902, the plain media port, and p+2 is 5901, the encrypted KVM port, yet one message is
// expected. Two equal KVM ports are also caught, through the media call, since the KVM call runs
// without the test.
TEST_P(MiscValidatorTest, RemotePorts) {
  const Msg conflict = Plain(IDS_MSG_KVM_MEDIA_PORT_CONFLICT);
  run_cases(valid_ports(), check_operation_page,
            std::vector<Case<RemotePorts>>{
                {"valid", [](RemotePorts&) {}, {}},
                {"media p+2 meets a KVM port",
                 [](RemotePorts& p) { put(p.media.port, "5899"); },
                 {conflict}},
                {"media p+3 meets the other media port",
                 [](RemotePorts& p) { put(p.media.portEnc, "5899"); },
                 {conflict}},
                {"media p+1 takes no part",
                 [](RemotePorts& p) {
                   // 5899+1 is 5900, the plain KVM port, and that must not count as a conflict.
                   // The encrypted KVM port moves to 5903 because 5899+2 would otherwise hit it at
                   // 5901 and hide the point of the case.
                   put(p.media.port, "5899");
                   put(p.kvm.portEnc, "5903");
                 },
                 {}},
                {"KVM ports equal", [](RemotePorts& p) { put(p.kvm.portEnc, "5900"); }, {conflict}},
                {"media bounds",
                 [](RemotePorts& p) {
                   // The media ports stop at 65532 because p+3 is used as well: 65532+3 is 65535,
                   // the highest port number. The KVM ports have no such offset and may go up to
                   // 65535 themselves.
                   put(p.media.port, "1024");
                   put(p.media.portEnc, "65532");
                 },
                 {}},
                {"media 65533",
                 [](RemotePorts& p) { put(p.media.port, "65533"); },
                 {Digits(IDS_NAME_MEDIA_PORT_PLAIN, 1024, 65532)}},
                {"KVM 65535", [](RemotePorts& p) { put(p.kvm.port, "65535"); }, {}},
                {"KVM 1023",
                 [](RemotePorts& p) { put(p.kvm.portEnc, "1023"); },
                 {Digits(IDS_NAME_KVM_PORT_ENCRYPTED, 1024, 65535)}},
                {"bad KVM port suppresses the conflict test",
                 [](RemotePorts& p) {
                   // Media port 5899 would collide with KVM's 5901 through p+2, but the KVM
                   // failure makes the page pass 0 as the conflict flag, so only the bad port is
                   // reported.
                   put(p.kvm.port, "x");
                   put(p.media.port, "5899");
                 },
                 {Digits(IDS_NAME_KVM_PORT_PLAIN, 1024, 65535)}},
                {"bad media port suppresses the conflict test",
                 [](RemotePorts& p) {
                   // Here KVM passes and the conflict flag is 1, so it is the media validator
                   // itself that must drop the test once one of its own ports is bad.
                   put(p.media.portEnc, "");
                   put(p.media.port, "5899");
                 },
                 {Enter(IDS_NAME_MEDIA_PORT_ENCRYPTED)}},
                {"all bad, in order",
                 [](RemotePorts& p) {
                   // Four failures, one per field, in the order KVM plain, KVM encrypted, media
                   // plain, media encrypted. A sign as in "+1" is not accepted as part of a number
                   // and gives the range message.
                   put(p.kvm.port, "");
                   put(p.kvm.portEnc, "99999");
                   put(p.media.port, "+1");
                   put(p.media.portEnc, "0");
                 },
                 {Enter(IDS_NAME_KVM_PORT_PLAIN), Digits(IDS_NAME_KVM_PORT_ENCRYPTED, 1024, 65535),
                  Digits(IDS_NAME_MEDIA_PORT_PLAIN, 1024, 65532),
                  Digits(IDS_NAME_MEDIA_PORT_ENCRYPTED, 1024, 65532)}},
            });
  // A conflict is reported by whichever validator is asked to test it, once.
  const RemotePorts clash = [] {
    // 5899+2 equals the encrypted KVM port 5901, so these records hold exactly the conflict the
    // two direct calls below look for.
    RemotePorts p = valid_ports();
    put(p.media.port, "5899");
    return p;
  }();
  // With the flag at 1 the KVM validator finds the conflict too, although the page sequence never
  // asks it to.
  expect_messages(
      [&](MessageList* l) { return check_RemoteKvmPortInput(clash.kvm, clash.media, l, 1); },
      {conflict});
  // The same clash with the flag at 0 must give no message. Otherwise a page that lets both
  // validators run could report one conflict twice.
  expect_messages(
      [&](MessageList* l) { return check_RemoteMediaPortInput(clash.kvm, clash.media, l, 0); }, {});
}

// The limits are texts in the record itself: power 100 to 500, time 1 to 600. Pa lies above Pn
// (300 over 250), so the thresholds do not restrict each other and the shorter Pa time of 10
// against 20 is allowed.
NodeManagerPowerRec valid_eco() {
  NodeManagerPowerRec rec{};
  put(rec.paPower, "300");
  put(rec.paTime, "10");
  put(rec.pnPower, "250");
  put(rec.pnTime, "20");
  put(rec.cores, "2");
  put(rec.powerMin, "100");
  put(rec.powerMax, "500");
  put(rec.timeMin, "1");
  put(rec.timeMax, "600");
  rec.maxCores = 6;
  return rec;
}

// The limits shown in a message depend on the other fields. A valid, active Pn becomes the lower
// limit of Pa, and a valid, active Pa the upper limit of Pn. When the two thresholds are equal,
// the Pn time also becomes the lower limit of the Pa time.
TEST_P(MiscValidatorTest, EcoConfiguration) {
  run_cases(
      valid_eco(), check_EcoConfigInput,
      std::vector<Case<NodeManagerPowerRec>>{
          {"valid", [](NodeManagerPowerRec&) {}, {}},
          {"Pa below Pn, Pn above Pa",
           [](NodeManagerPowerRec& r) {
             // Each value lies within 100 to 500, but they are in the wrong order. Pa must then be
             // 120 to 500, and Pn is held to Pa's 100, leaving 100 to 100. Both sides are
             // reported, so the user may correct either.
             put(r.paPower, "100");
             put(r.pnPower, "120");
           },
           {Digits(IDS_NAME_POWER_THRESHOLD_PA, 120, 500),
            Digits(IDS_NAME_POWER_THRESHOLD_PN, 100, 100)}},
          {"Pn off: Pa from the range",
           [](NodeManagerPowerRec& r) {
             // Without Pn the lower limit of Pa falls back to the range minimum, so 99 fails
             // against 100. The "x" in the unused Pn field is not reported.
             r.pnOff = 1;
             put(r.paPower, "99");
             put(r.pnPower, "x");
           },
           {Digits(IDS_NAME_POWER_THRESHOLD_PA, 100, 500)}},
          {"thresholds outside the range bound each other no more",
           [](NodeManagerPowerRec& r) {
             // 50 and 99 both lie below 100. A value that is itself invalid must not serve as a
             // limit for its partner, so both messages show the plain range of 100 to 500.
             put(r.pnPower, "50");
             put(r.paPower, "99");
           },
           {Digits(IDS_NAME_POWER_THRESHOLD_PA, 100, 500),
            Digits(IDS_NAME_POWER_THRESHOLD_PN, 100, 500)}},
          {"Pa off: Pn up to the range",
           [](NodeManagerPowerRec& r) {
             r.paOff = 1;
             put(r.paPower, "x");
             put(r.pnPower, "501");
           },
           {Digits(IDS_NAME_POWER_THRESHOLD_PN, 100, 500)}},
          {"equal thresholds: Pa time not shorter than Pn time",
           [](NodeManagerPowerRec& r) { put(r.paPower, "250"); },
           {Digits(IDS_NAME_CORRECTION_TIME_AGGRESSIVE, 20, 600)}},
          {"equal thresholds and times",
           [](NodeManagerPowerRec& r) {
             // The time limit is inclusive: with equal thresholds a Pa time of 20 against a Pn
             // time of 20 passes, while the 10 of the earlier case is refused.
             put(r.paPower, "250");
             put(r.paTime, "20");
           },
           {}},
          {"equal thresholds, Pn policy missing",
           [](NodeManagerPowerRec& r) {
             put(r.paPower, "250");
             // The time rule compares two existing policies. With one of them missing the Pa time
             // of 10 is measured against the plain 1 to 600 and passes, and the next case shows
             // the same for Pa.
             r.pnMissing = 1;
           },
           {}},
          {"equal thresholds, Pa policy missing",
           [](NodeManagerPowerRec& r) {
             put(r.paPower, "250");
             r.paMissing = 1;
           },
           {}},
          {"equal thresholds, Pn time out of range",
           [](NodeManagerPowerRec& r) {
             put(r.paPower, "250");
             // 700 is invalid, so it may not become the lower limit of the Pa time. Only the Pn
             // time is reported.
             put(r.pnTime, "700");
           },
           {Digits(IDS_NAME_CORRECTION_TIME_NON_AGGRESSIVE, 1, 600)}},
          {"times out of range",
           [](NodeManagerPowerRec& r) {
             put(r.paTime, "0");
             put(r.pnTime, "601");
           },
           {Digits(IDS_NAME_CORRECTION_TIME_AGGRESSIVE, 1, 600),
            Digits(IDS_NAME_CORRECTION_TIME_NON_AGGRESSIVE, 1, 600)}},
          {"cores bounds", [](NodeManagerPowerRec& r) { put(r.cores, "6"); }, {}},
          {"too many cores",
           [](NodeManagerPowerRec& r) { put(r.cores, "7"); },
           {Digits(IDS_NAME_DISABLE_CPU_CORES, 0, 6)}},
          {"cores off",
           [](NodeManagerPowerRec& r) {
             r.coresOff = 1;
             put(r.cores, "7");
           },
           {}},
          // What a stored maxCores offers: none when no count was found, at most the 127 the
          // boot-time policy carries (a count of 200, 144, 129 or 128 reported).
          {"no core count found, no core",
           [](NodeManagerPowerRec& r) {
             // With no count known the upper limit is 0, so "0" is still a valid entry and the
             // page stays usable, while "1" is refused in the next case.
             r.maxCores = kMaxCoresNone;
             put(r.cores, "0");
           },
           {}},
          {"no core count found, one core",
           [](NodeManagerPowerRec& r) {
             r.maxCores = kMaxCoresNone;
             put(r.cores, "1");
           },
           {Digits(IDS_NAME_DISABLE_CPU_CORES, 0, 0)}},
          {"200 reported, 150 cores",
           [](NodeManagerPowerRec& r) {
             // The stored value is one less than the reported count, 199 for 200. The limit is the
             // smaller of 199 and 127, so 150 fails and the message names 127.
             r.maxCores = 199;
             put(r.cores, "150");
           },
           {Digits(IDS_NAME_DISABLE_CPU_CORES, 0, 127)}},
          {"129 reported, 128 cores",
           [](NodeManagerPowerRec& r) {
             r.maxCores = 128;
             put(r.cores, "128");
           },
           {Digits(IDS_NAME_DISABLE_CPU_CORES, 0, 127)}},
          {"128 reported, 127 cores",
           [](NodeManagerPowerRec& r) {
             r.maxCores = 127;
             put(r.cores, "127");
           },
           {}},
          {"8 reported, 8 cores",
           [](NodeManagerPowerRec& r) {
             // Eight cores store 7, which means that disabling all eight must be refused.
             r.maxCores = 7;
             put(r.cores, "8");
           },
           {Digits(IDS_NAME_DISABLE_CPU_CORES, 0, 7)}},
          {"all empty, in order",
           [](NodeManagerPowerRec& r) {
             put(r.paPower, "");
             put(r.paTime, "");
             put(r.pnPower, "");
             put(r.pnTime, "");
             put(r.cores, "");
           },
           {Enter(IDS_NAME_POWER_THRESHOLD_PA), Enter(IDS_NAME_CORRECTION_TIME_AGGRESSIVE),
            Enter(IDS_NAME_POWER_THRESHOLD_PN), Enter(IDS_NAME_CORRECTION_TIME_NON_AGGRESSIVE),
            Enter(IDS_NAME_DISABLE_CPU_CORES)}},
          {"all policies off",
           [](NodeManagerPowerRec& r) {
             // The switches for Pa, Pn and cores each silence their own empty field. The time
             // texts keep their valid base values.
             r.paOff = r.pnOff = r.coresOff = 1;
             put(r.paPower, "");
             put(r.pnPower, "");
             put(r.cores, "");
           },
           {}},
      });
}

TEST_P(MiscValidatorTest, EcoConfigurationHighend) {
  // Both limits are read from the record, the lower from minCopy and the upper from limit, and
  // both are inclusive: 200 and 65535 pass, 199 does not.
  BmcEcoConfigHighendRec base{};
  put(base.minCopy, "200");
  put(base.limit, "65535");
  put(base.cap, "400");
  run_cases(base, check_EcoConfigHighendInput,
            std::vector<Case<BmcEcoConfigHighendRec>>{
                {"valid", [](BmcEcoConfigHighendRec&) {}, {}},
                {"lowest", [](BmcEcoConfigHighendRec& r) { put(r.cap, "200"); }, {}},
                {"highest", [](BmcEcoConfigHighendRec& r) { put(r.cap, "65535"); }, {}},
                {"below",
                 [](BmcEcoConfigHighendRec& r) { put(r.cap, "199"); },
                 {Digits(IDS_NAME_POWER_THRESHOLD_PA, 200, 65535)}},
                {"empty",
                 [](BmcEcoConfigHighendRec& r) { put(r.cap, ""); },
                 {Enter(IDS_NAME_POWER_THRESHOLD_PA)}},
                {"capping off",
                 [](BmcEcoConfigHighendRec& r) {
                   r.proactive = 1;
                   put(r.cap, "");
                 },
                 {}},
            });
}

TEST_P(MiscValidatorTest, BatteryController) {
  BatteryControllerSettingRec base{};
  put(base.shutdownDelay, "30");
  put(base.turnOffDelay, "600");
  put(base.bootTimeout, "120");
  // The validator takes a pointer, while the table passes records by value. Taking the address of
  // the lambda's own copy keeps the shared base record out of its reach.
  auto validate = [](BatteryControllerSettingRec rec, MessageList* list) {
    return check_BatteryControllerInput(&rec, list);
  };
  run_cases(base, validate,
            std::vector<Case<BatteryControllerSettingRec>>{
                {"valid", [](BatteryControllerSettingRec&) {}, {}},
                {"highest",
                 [](BatteryControllerSettingRec& r) {
                   put(r.shutdownDelay, "255");
                   put(r.turnOffDelay, "3600");
                   put(r.bootTimeout, "3600");
                 },
                 {}},
                {"lowest",
                 [](BatteryControllerSettingRec& r) {
                   put(r.shutdownDelay, "0");
                   put(r.turnOffDelay, "0");
                   put(r.bootTimeout, "0");
                 },
                 {}},
                {"all bad, in order",
                 [](BatteryControllerSettingRec& r) {
                   // Each text is one step past its limit, 256 over 255 and 3601 over 3600, or
                   // empty. The message order follows the fields: shutdown delay, turn-off delay,
                   // boot timeout.
                   put(r.shutdownDelay, "256");
                   put(r.turnOffDelay, "3601");
                   put(r.bootTimeout, "");
                 },
                 {Digits(IDS_NAME_SHUTDOWN_DELAY_TIME, 0, 255),
                  Digits(IDS_NAME_BATTERY_OFF_DELAY_TIME, 0, 3600),
                  Enter(IDS_NAME_BOOT_TIMEOUT_AFTER_DC_ON)}},
                {"shutdown off accepts anything",
                 [](BatteryControllerSettingRec& r) {
                   // This one switch lifts two checks, the shutdown delay and the boot timeout.
                   // The turn-off delay still holds the valid 600.
                   r.shutdownOff = 1;
                   put(r.shutdownDelay, "x");
                   put(r.bootTimeout, "");
                 },
                 {}},
                {"saved copy is not checked",
                 [](BatteryControllerSettingRec& r) { put(r.saved.shutdownDelay, "999"); },
                 {}},
            });
}

TEST_P(MiscValidatorTest, BiosSerialPortsAndRedirection) {
  // Both ports are enabled, which is 0 in the serial fields, and port B's base and interrupt are 1
  // where port A's are 0. Setting one of B's values to 0 is therefore enough to create a clash.
  const BiosSrlPortRec ports{0, 0, 0, 0, 1, 1};
  const Msg sameBase = {IDS_FMT_SAME_VALUE, {IDS_NAME_SERIAL_A_BASE_IO, IDS_NAME_SERIAL_B_BASE_IO}};
  const Msg sameIrq = {IDS_FMT_SAME_VALUE,
                       {IDS_NAME_SERIAL_A_INTERRUPT, IDS_NAME_SERIAL_B_INTERRUPT}};
  run_cases(ports, check_BiosSerialPortInput,
            std::vector<Case<BiosSrlPortRec>>{
                {"valid", [](BiosSrlPortRec&) {}, {}},
                {"same interrupt", [](BiosSrlPortRec& r) { r.irqB = 0; }, {sameIrq}},
                {"same base", [](BiosSrlPortRec& r) { r.baseB = 0; }, {sameBase}},
                {"same base and interrupt",
                 [](BiosSrlPortRec& r) {
                   r.baseB = 0;
                   r.irqB = 0;
                 },
                 {sameBase, sameIrq}},
                {"port B disabled",
                 [](BiosSrlPortRec& r) {
                   // 1 disables a port. The equal base and interrupt are then no clash, since two
                   // ports must be active to compete for them.
                   r.serialB = 1;
                   r.baseB = 0;
                   r.irqB = 0;
                 },
                 {}},
                {"port A disabled",
                 [](BiosSrlPortRec& r) {
                   r.serialA = 1;
                   r.baseB = 0;
                   r.irqB = 0;
                 },
                 {}},
            });

  struct Redirection {
    BiosConsRedirRec redirection;
    BiosSrlPortRec ports;
  };
  auto validate = [](Redirection r, MessageList* list) {
    return check_BiosRedirectionInput(r.redirection, r.ports, list);
  };
  const Msg disabled = Plain(IDS_MSG_DISABLED_SERIAL_REDIRECTION);
  // The empty braces zero the redirection record, so its port starts at 0, meaning no redirection.
  // Value 1 selects port A and 2 selects port B.
  run_cases(
      Redirection{{}, ports}, validate,
      std::vector<Case<Redirection>>{
          {"no redirection", [](Redirection& r) { r.ports.serialA = r.ports.serialB = 1; }, {}},
          {"to enabled A", [](Redirection& r) { r.redirection.redirectionPort = 1; }, {}},
          {"to disabled A",
           [](Redirection& r) {
             r.redirection.redirectionPort = 1;
             r.ports.serialA = 1;
           },
           {disabled}},
          {"to A with B disabled",
           [](Redirection& r) {
             // Only the port chosen for redirection has to be enabled, so the state of B does not
             // matter when A is selected.
             r.redirection.redirectionPort = 1;
             r.ports.serialB = 1;
           },
           {}},
          {"to disabled B",
           [](Redirection& r) {
             r.redirection.redirectionPort = 2;
             r.ports.serialB = 1;
           },
           {disabled}},
          {"to B, both disabled, one message",
           [](Redirection& r) {
             r.redirection.redirectionPort = 2;
             r.ports.serialA = r.ports.serialB = 1;
           },
           {disabled}},
      });
}

TEST_P(MiscValidatorTest, WatchdogMonitoring) {
  WDTMonitorSetting base{};
  base.enable = 1;
  put(base.timeoutText, "300");
  put(base.intervalText, "30");
  // The limits are numbers in the record and the entries are texts, so each case can move limits
  // and input independently.
  base.timeoutMin = 60;
  base.timeoutMax = 600;
  base.intervalMin = 30;
  base.intervalMax = 60;
  run_cases(
      base, check_MonitoringWdtInput,
      std::vector<Case<WDTMonitorSetting>>{
          {"valid", [](WDTMonitorSetting&) {}, {}},
          {"bounds",
           [](WDTMonitorSetting& r) {
             // Leading zeros do not change the value: "0600" is read as 600 and meets the upper
             // limit exactly.
             put(r.timeoutText, "0600");
             put(r.intervalText, "60");
           },
           {}},
          {"disabled accepts empty texts",
           [](WDTMonitorSetting& r) {
             r.enable = 0;
             put(r.timeoutText, "");
             put(r.intervalText, "");
           },
           {}},
          {"empty interval",
           [](WDTMonitorSetting& r) { put(r.intervalText, ""); },
           {Enter(IDS_NAME_MONITOR_INTERVAL)}},
          {"both out of range, in order",
           [](WDTMonitorSetting& r) {
             put(r.timeoutText, "59");
             put(r.intervalText, "61");
           },
           {Digits(IDS_NAME_MONITOR_TIMEOUT, 60, 600), Digits(IDS_NAME_MONITOR_INTERVAL, 30, 60)}},
          {"registry limits followed",
           [](WDTMonitorSetting& r) {
             r.timeoutMax = 1200;
             put(r.timeoutText, "1200");
           },
           {}},
          // The driver counts 100 ms in 16 bits: a longer timeout would wrap to a short one.
          {"longest programmable timeout",
           [](WDTMonitorSetting& r) {
             // At 100 ms per count, 6553 s is 65530 counts and still fits below 65536. One second
             // more is 65540, which would wrap to 4 counts, or 0.4 s. The record's limit of 9999
             // is therefore cut to 6553.
             r.timeoutMax = 9999;
             put(r.timeoutText, "6553");
           },
           {}},
          {"timeout beyond the driver's count",
           [](WDTMonitorSetting& r) {
             r.timeoutMax = 9999;
             put(r.timeoutText, "6554");
           },
           {Digits(IDS_NAME_MONITOR_TIMEOUT, 60, 6553)}},
          {"limit of all ones",
           [](WDTMonitorSetting& r) {
             // All ones must be taken as a large unsigned limit, not as -1, which would refuse
             // every entry. The timeout is still cut to 6553, but the interval has no such ceiling
             // and accepts 9999.
             r.timeoutMax = 0xFFFFFFFF;
             r.intervalMax = 0xFFFFFFFF;
             put(r.timeoutText, "9999");
             put(r.intervalText, "9999");
           },
           {Digits(IDS_NAME_MONITOR_TIMEOUT, 60, 6553)}},
      });
}

TEST_P(MiscValidatorTest, ShutdownMonitoring) {
  SDMonitorSetting base{};
  base.enable = 1;
  put(base.timeoutText, "1800");
  base.timeoutMin = 300;
  base.timeoutMax = 6000;
  // Only the record's own limits apply, both inclusive: 300 and 6000 pass and 6001 is refused with
  // 300 to 6000 in the message.
  run_cases(base, check_MonitoringShutdownInput,
            std::vector<Case<SDMonitorSetting>>{
                {"valid", [](SDMonitorSetting&) {}, {}},
                {"lowest", [](SDMonitorSetting& r) { put(r.timeoutText, "300"); }, {}},
                {"highest", [](SDMonitorSetting& r) { put(r.timeoutText, "6000"); }, {}},
                {"above",
                 [](SDMonitorSetting& r) { put(r.timeoutText, "6001"); },
                 {Digits(IDS_NAME_MONITOR_TIMEOUT, 300, 6000)}},
                {"empty",
                 [](SDMonitorSetting& r) { put(r.timeoutText, ""); },
                 {Enter(IDS_NAME_MONITOR_TIMEOUT)}},
                {"disabled",
                 [](SDMonitorSetting& r) {
                   r.enable = 0;
                   put(r.timeoutText, "x");
                 },
                 {}},
            });
}

// Parameterized tests run only once they are instantiated. This runs each test above once per
// language, so a message text that is wrong in a single language fails under that language's name.
INSTANTIATE_TEST_SUITE_P(Languages, MiscValidatorTest, testing::ValuesIn(all_languages()),
                         language_name);

}  // namespace
