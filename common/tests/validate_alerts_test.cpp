/*
 * Runs the validators of the mail, SMTP and SNMP alert settings against tables of records and
 * compares the messages they add to a list, including their order. A table starts from a valid
 * record; each case changes a few fields and names the messages it expects. In these records the
 * flags are inverted: 0 means on, in use or supported, and 1 means off. A zeroed record therefore
 * has its switches on, and the builders set to 1 what they want off.
 */
#include "common/validate_alerts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/resources/orrin_lib_ids.h"
#include "common/tests/validation_test_support.h"

namespace {

using namespace validation_test;
using AlertValidatorTest = ValidatorTest;

// Mail alert is on because valid stays 0. Receivers 0 and 2 are in use; receiver 1 is empty and
// has to be marked unused, or its empty address would be reported.
BmcAltMailRec valid_mail() {
  BmcAltMailRec rec{};
  put(rec.timeout, "30");
  put(rec.to[0], "admin@example.com");
  put(rec.to[1], "");
  put(rec.to[2], "ops_team-1@example.com");
  put(rec.from, "bmc@example.com");
  put(rec.replyTo, "");
  put(rec.subject, "Alert from BMC!");
  rec.toValid[1] = 1;
  return rec;
}

TEST_P(AlertValidatorTest, MailAlert) {
  const Msg noTo = Plain(IDS_MSG_MAIL_TO_REQUIRED);
  // The name ids of the receivers follow one another, so adding the index gives the name of
  // receiver i.
  auto to = [](int i) { return Fmt(IDS_FMT_MAIL_CHARS, IDS_NAME_MAIL_ADDRESS1_TO + i); };
  const Msg subject = Fmt(IDS_FMT_ALNUM_NO_PLUS_QUOTES, IDS_NAME_SUBJECT);
  run_cases(
      valid_mail(), check_MailAlertInput,
      std::vector<Case<BmcAltMailRec>>{
          {"valid", [](BmcAltMailRec&) {}, {}},
          {"response time 600", [](BmcAltMailRec& r) { put(r.timeout, "600"); }, {}},
          {"response time 29 with mail alert off",
           [](BmcAltMailRec& r) {
             // Switching mail alert off does not spare the response time, which still has to lie
             // within 30 to 600.
             r.valid = 1;
             put(r.timeout, "29");
           },
           {Digits(IDS_NAME_SMTP_RESPONSE_TIME, 30, 600)}},
          {"response time 601",
           [](BmcAltMailRec& r) { put(r.timeout, "601"); },
           {Digits(IDS_NAME_SMTP_RESPONSE_TIME, 30, 600)}},
          {"mail alert on, no receiver",
           [](BmcAltMailRec& r) { r.toValid[0] = r.toValid[2] = 1; },
           {noTo}},
          {"mail alert off, no receiver",
           [](BmcAltMailRec& r) {
             // With mail alert off no receiver is required, and the bad address of an unused one
             // is not reported.
             r.valid = 1;
             r.toValid[0] = r.toValid[2] = 1;
             put(r.to[0], "a b");
           },
           {}},
          {"bad receiver still counts as in use",
           [](BmcAltMailRec& r) {
             // Receiver 1 is the only one in use and its address is bad. It gets its own message,
             // without a second one saying that no receiver is set.
             r.toValid[0] = r.toValid[2] = 1;
             r.toValid[1] = 0;
             put(r.to[1], "a b");
           },
           {to(1)}},
          {"receiver in use and empty",
           [](BmcAltMailRec& r) { put(r.to[2], ""); },
           {Enter(IDS_NAME_MAIL_ADDRESS1_TO + 2)}},
          {"all bad, in order",
           [](BmcAltMailRec& r) {
             // Messages follow the order of the checks: response time, receivers, sender, reply
             // address, subject. Receiver 1 is unused, so its empty address adds nothing between
             // the other two.
             put(r.timeout, "");
             put(r.to[0], "a,b");
             put(r.to[2], "x y");
             put(r.from, "a/b");
             // These are the UTF-8 bytes of a letter outside ASCII, which a mail address may not
             // contain.
             put(r.replyTo, "\xC3\xA4@b");
             put(r.subject, "a'b");
           },
           {Enter(IDS_NAME_SMTP_RESPONSE_TIME), to(0), to(2),
            Fmt(IDS_FMT_MAIL_CHARS, IDS_NAME_FROM), Fmt(IDS_FMT_MAIL_CHARS, IDS_NAME_REPLY_TO),
            subject}},
          {"no receiver message before the header fields",
           [](BmcAltMailRec& r) {
             // The missing receiver is reported where the receiver messages would stand, ahead of
             // the sender.
             r.toValid[0] = r.toValid[2] = 1;
             put(r.from, "a b");
           },
           {noTo, Fmt(IDS_FMT_MAIL_CHARS, IDS_NAME_FROM)}},
          {"subject allows blanks and marks",
           [](BmcAltMailRec& r) { put(r.subject, "[BMC] alert: 100% & more!"); },
           {}},
          {"subject forbidden marks", [](BmcAltMailRec& r) { put(r.subject, "a+b"); }, {subject}},
      });
}

// Authentication is on with one method: login and plain are switched off and authMd5 stays 0. IPv6
// is marked as not supported, so the cases that need it clear the flag. The password holds a
// single quote on purpose, to show that one is allowed there.
BmcAltSmtpRec valid_smtp() {
  BmcAltSmtpRec rec{};
  put(rec.server, "smtp.example.com");
  put(rec.port, "25");
  put(rec.user, "mailer");
  put(rec.password, "pa'ss");
  rec.authLogin = 1;
  rec.authPlain = 1;
  rec.ipv6Support = 1;
  return rec;
}

TEST_P(AlertValidatorTest, SmtpServer) {
  const Msg serverName = Fmt(IDS_FMT_HOST_CHARS, IDS_NAME_SMTP_SERVER);
  // A server name that is refused gets this text when IPv6 is supported, and serverName when it is
  // not.
  const Msg serverOrIPv6 = Plain(IDS_MSG_SMTP_SERVER_CHARS);
  const Msg noMethod = Plain(IDS_MSG_SMTP_AUTH_METHOD_REQUIRED);
  // User name and password follow different rules: the single quote that the valid password
  // contains is refused in a user name.
  const Msg user = Fmt(IDS_FMT_ALNUM_NO_SPACE_QUOTES, IDS_NAME_USER_NAME);
  const Msg password = Fmt(IDS_FMT_ALNUM_NO_SPACE_QUOTE, IDS_NAME_PASSWORD);
  const std::vector<Case<BmcAltSmtpRec>> cases = {
      {"valid", [](BmcAltSmtpRec&) {}, {}},
      {"IPv6 server, not supported",
       [](BmcAltSmtpRec& r) { put(r.server, "fe80::25"); },
       {serverName}},
      {"IPv6 server, supported",
       [](BmcAltSmtpRec& r) {
         r.ipv6Support = 0;
         put(r.server, "fe80::25");
       },
       {}},
      {"bad server, IPv6 supported",
       [](BmcAltSmtpRec& r) {
         r.ipv6Support = 0;
         put(r.server, "smtp server");
       },
       {serverOrIPv6}},
      {"empty server", [](BmcAltSmtpRec& r) { put(r.server, ""); }, {Enter(IDS_NAME_SMTP_SERVER)}},
      {"port bounds", [](BmcAltSmtpRec& r) { put(r.port, "65535"); }, {}},
      {"port 0",
       [](BmcAltSmtpRec& r) { put(r.port, "0"); },
       {Digits(IDS_NAME_SMTP_PORT, 1, 65535)}},
      {"authentication off skips user and password",
       [](BmcAltSmtpRec& r) {
         // With authentication off, neither the missing method, the empty user nor the blank in
         // the password is reported.
         r.auth = 1;
         r.authMd5 = 1;
         put(r.user, "");
         put(r.password, "a b");
       },
       {}},
      {"no method, user and password still checked",
       [](BmcAltSmtpRec& r) {
         // The valid record has login and plain off already, so switching off the third leaves no
         // method. The checks do not stop there: user and password get their messages after it.
         r.authMd5 = 1;
         put(r.user, "o'brien");
         put(r.password, "");
       },
       {noMethod, user, Enter(IDS_NAME_PASSWORD)}},
      {"user empty", [](BmcAltSmtpRec& r) { put(r.user, ""); }, {Enter(IDS_NAME_USER_NAME)}},
      {"password quote", [](BmcAltSmtpRec& r) { put(r.password, "a\"b"); }, {password}},
      {"all bad, in order",
       [](BmcAltSmtpRec& r) {
         put(r.server, "a/b");
         put(r.port, "");
         r.authMd5 = 1;
         put(r.user, "a b");
         // The equals sign is refused as well, although the message id speaks only of space and
         // quote.
         put(r.password, "a=b");
       },
       {serverName, Enter(IDS_NAME_SMTP_PORT), noMethod, user, password}},
  };
  // run_cases calls a validator with a record and a list, so the mail alert flag is bound here. It
  // is inverted like the others: 0 is on.
  auto mail_on = [](BmcAltSmtpRec rec, MessageList* list) {
    return check_SmtpServerInput(rec, 0, list);
  };
  auto mail_off = [](BmcAltSmtpRec rec, MessageList* list) {
    return check_SmtpServerInput(rec, 1, list);
  };
  run_cases(valid_smtp(), mail_on, cases);
  // Mail alert off only lifts the need for a server; a name that is given still has to be well
  // formed.
  run_cases(
      valid_smtp(), mail_off,
      std::vector<Case<BmcAltSmtpRec>>{
          {"empty server with mail alert off", [](BmcAltSmtpRec& r) { put(r.server, ""); }, {}},
          {"empty server, IPv6 supported, mail alert off",
           [](BmcAltSmtpRec& r) {
             r.ipv6Support = 0;
             put(r.server, "");
           },
           {}},
          {"bad server with mail alert off",
           [](BmcAltSmtpRec& r) { put(r.server, "a b"); },
           {serverName}},
      });
}

// One receiver in use, the other two empty and marked unused. acknowledge stays 0, so the retry
// count and timeout are checked.
BmcAltSnmpRec valid_snmp() {
  BmcAltSnmpRec rec{};
  put(rec.name, "Server01");
  put(rec.community, "public-1");
  put(rec.retry, "3");
  put(rec.timeout, "5");
  put(rec.dst[0], "10.0.0.9");
  put(rec.dst[1], "");
  put(rec.dst[2], "");
  rec.dstValid[1] = rec.dstValid[2] = 1;
  return rec;
}

TEST_P(AlertValidatorTest, SnmpAlert) {
  const Msg noReceiver = Plain(IDS_MSG_SNMP_RECEIVER_REQUIRED);
  run_cases(
      valid_snmp(), check_SnmpAlertInput,
      std::vector<Case<BmcAltSnmpRec>>{
          {"valid", [](BmcAltSnmpRec&) {}, {}},
          {"filled fields",
           [](BmcAltSnmpRec& r) {
             // 16 characters are accepted for both names, and 7 and 30 are the highest retry count
             // and timeout.
             put(r.name, std::string(16, 'N'));
             put(r.community, std::string(16, '_'));
             put(r.retry, "7");
             put(r.timeout, "30");
           },
           {}},
          {"lowest bounds",
           [](BmcAltSnmpRec& r) {
             put(r.retry, "0");
             put(r.timeout, "3");
           },
           {}},
          {"retry 8 and timeout 2",
           [](BmcAltSnmpRec& r) {
             // One step outside each range: the retry count runs from 0 to 7, the timeout from 3
             // to 30.
             put(r.retry, "8");
             put(r.timeout, "2");
           },
           {Digits(IDS_NAME_ALERT_RETRY_COUNT, 0, 7), Digits(IDS_NAME_ALERT_TIMEOUT, 3, 30)}},
          {"no acknowledgement skips retry and timeout",
           [](BmcAltSnmpRec& r) {
             // Without acknowledgement neither field is looked at, so even a letter and an empty
             // text pass.
             r.acknowledge = 1;
             put(r.retry, "x");
             put(r.timeout, "");
           },
           {}},
          {"SNMP off accepts empty names but checks retry",
           [](BmcAltSnmpRec& r) {
             // Switching SNMP off lifts the need for names and a receiver. The retry count depends
             // on acknowledge alone, which is still on, so its empty text is reported.
             r.valid = 1;
             put(r.name, "");
             put(r.community, "");
             put(r.retry, "");
             r.dstValid[0] = 1;
           },
           {Enter(IDS_NAME_ALERT_RETRY_COUNT)}},
          {"SNMP off still checks given names",
           [](BmcAltSnmpRec& r) {
             // Off excuses an empty name only; one that is filled in still has to keep to letters
             // and digits.
             r.valid = 1;
             put(r.name, "a-b");
           },
           {Fmt(IDS_FMT_ALNUM, IDS_NAME_COMPUTER_NAME)}},
          {"no receiver", [](BmcAltSnmpRec& r) { r.dstValid[0] = 1; }, {noReceiver}},
          // The alert document carries the text as it stands.
          {"leading zeros and all ones pass on as text",
           [](BmcAltSnmpRec& r) {
             put(r.dst[0], "192.168.010.020");
             r.dstValid[1] = 0;
             put(r.dst[1], "255.255.255.255");
           },
           {}},
          {"bad receiver counts as in use",
           [](BmcAltSnmpRec& r) {
             // Receiver 2 is the only one in use. Its malformed address gives one message and does
             // not also count as having no receiver.
             r.dstValid[0] = 1;
             r.dstValid[2] = 0;
             put(r.dst[2], "1.2.3");
           },
           {Fmt(IDS_FMT_IPV4, IDS_NAME_PRIMARY_RECEIVER + 2)}},
          {"all bad, in order",
           [](BmcAltSnmpRec& r) {
             put(r.name, "");
             put(r.community, "pub.lic");
             put(r.retry, "a");
             put(r.timeout, "31");
             // Receiver 1 is now in use while its address is empty, so it asks for input; receiver
             // 0 has a wrong character and gets the format message.
             r.dstValid[1] = 0;
             put(r.dst[0], "1.2.3.*");
           },
           {Enter(IDS_NAME_COMPUTER_NAME),
            Fmt(IDS_FMT_ALNUM_MINUS_UNDERSCORE, IDS_NAME_COMMUNITY_NAME),
            Digits(IDS_NAME_ALERT_RETRY_COUNT, 0, 7), Digits(IDS_NAME_ALERT_TIMEOUT, 3, 30),
            Fmt(IDS_FMT_IPV4, IDS_NAME_PRIMARY_RECEIVER), Enter(IDS_NAME_PRIMARY_RECEIVER + 1)}},
      });

  // This validator looks at the receiver addresses alone, and more strictly than the one above:
  // the two addresses that passed there as text are refused here.
  run_cases(valid_snmp(), check_SnmpReceiverInput,
            std::vector<Case<BmcAltSnmpRec>>{
                {"receivers only",
                 [](BmcAltSnmpRec& r) {
                   // The empty name and the retry count 9 would be reported by
                   // check_SnmpAlertInput; here they must not be.
                   put(r.name, "");
                   put(r.retry, "9");
                   put(r.dst[0], "x");
                 },
                 {Fmt(IDS_FMT_IPV4, IDS_NAME_PRIMARY_RECEIVER)}},
                {"no receiver is no fault here", [](BmcAltSnmpRec& r) { r.dstValid[0] = 1; }, {}},
                // Its writer parses the addresses into bytes, reading a leading zero as octal
                // (192.168.010.020 would be 192.168.8.16) and 255.255.255.255 as an error.
                {"leading zeros",
                 [](BmcAltSnmpRec& r) {
                   put(r.dst[0], "192.168.010.020");
                   // All three receivers are put in use, so that the zero is tested in the third,
                   // first and last part of an address. In the last case even 00 counts as a
                   // leading zero.
                   r.dstValid[1] = r.dstValid[2] = 0;
                   put(r.dst[1], "010.1.2.3");
                   put(r.dst[2], "10.1.2.00");
                 },
                 {Fmt(IDS_FMT_IPV4, IDS_NAME_PRIMARY_RECEIVER),
                  Fmt(IDS_FMT_IPV4, IDS_NAME_PRIMARY_RECEIVER + 1),
                  Fmt(IDS_FMT_IPV4, IDS_NAME_PRIMARY_RECEIVER + 2)}},
                {"all ones",
                 [](BmcAltSnmpRec& r) { put(r.dst[0], "255.255.255.255"); },
                 {Fmt(IDS_FMT_IPV4, IDS_NAME_PRIMARY_RECEIVER)}},
                {"zeros alone and bounds",
                 [](BmcAltSnmpRec& r) {
                   // A part that is a single 0 has no leading zero. 255 is fine as one part; only
                   // four of them together are refused.
                   put(r.dst[0], "0.0.0.0");
                   r.dstValid[1] = 0;
                   put(r.dst[1], "10.0.200.255");
                 },
                 {}},
            });
}

TEST_P(AlertValidatorTest, SnmpAlertWithoutPilotDevice) {
  // Names and receivers stay empty although their flags say they are in use, and the record is
  // still valid: only the retry count and timeout are checked.
  BmcAltSnmpNoPilotDeviceRec base{};
  put(base.current.retry, "3");
  put(base.current.timeout, "5");
  // The validator takes a pointer where run_cases passes a record, so this hands it the address of
  // its own copy.
  auto validate = [](BmcAltSnmpNoPilotDeviceRec rec, MessageList* list) {
    return check_SnmpAlertNoPilotDeviceInput(&rec, list);
  };
  run_cases(base, validate,
            std::vector<Case<BmcAltSnmpNoPilotDeviceRec>>{
                {"valid; nothing else is checked", [](BmcAltSnmpNoPilotDeviceRec&) {}, {}},
                {"current copy is read",
                 [](BmcAltSnmpNoPilotDeviceRec& r) {
                   put(r.current.retry, "8");
                   put(r.current.timeout, "");
                 },
                 {Digits(IDS_NAME_ALERT_RETRY_COUNT, 0, 7), Enter(IDS_NAME_ALERT_TIMEOUT)}},
                {"saved copy is not",
                 [](BmcAltSnmpNoPilotDeviceRec& r) {
                   // The record holds two sets of the settings, and a bad retry count in saved
                   // must not be reported. Without a receiver in current there is no message
                   // either.
                   put(r.saved.retry, "9");
                   r.current.dstValid[0] = 1;
                 },
                 {}},
                {"no acknowledgement",
                 [](BmcAltSnmpNoPilotDeviceRec& r) {
                   r.current.acknowledge = 1;
                   put(r.current.retry, "9");
                 },
                 {}},
            });
}

// Runs the tests above once for each language, with language_name supplying the suffix of the test
// name. The expected messages are built from string ids, so the same tables serve them all.
INSTANTIATE_TEST_SUITE_P(Languages, AlertValidatorTest, testing::ValuesIn(all_languages()),
                         language_name);

}  // namespace
