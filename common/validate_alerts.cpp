/*
 * Checks the text fields of the mail, SMTP and SNMP alert records and gathers a message for each
 * problem. Switch fields such as valid, toValid, dstValid, auth and acknowledge mean on when they
 * are 0, and a main switch that is on makes further fields required. Results are joined with |= so
 * that a failure does not keep later fields from being checked. Receivers and retry settings are
 * checked by shared helpers, which several of the SNMP entry points use.
 */
#include "common/validate_alerts.h"

#include <string>

#include "common/message_text.h"
#include "common/record_text.h"
#include "common/resources/orrin_lib_ids.h"
#include "common/validation_primitives.h"

namespace {

// Passed along with the IDS_FMT_MAIL_CHARS text, which tells the user what is allowed, so the two
// have to change together.
constexpr const char* kMailAddressChars = ".-_@";

int check_mail_address(uint32_t field, const std::string& text, int required, MessageList* list) {
  return check_AllowedChar(MessageText(field), text.c_str(), MessageText(IDS_FMT_MAIL_CHARS),
                           kMailAddressChars, required, list);
}

// Retry count (0-7) and timeout (3-30) count only while acknowledge is 0; otherwise whatever they
// hold is accepted.
int check_retry_and_timeout(const BmcAltSnmpRec& rec, MessageList* list) {
  if (rec.acknowledge != 0) return 0;
  int failed = check_NumberRange(MessageText(IDS_NAME_ALERT_RETRY_COUNT),
                                 record_text(rec.retry).c_str(), 0, 7, 1, list);
  failed |= check_NumberRange(MessageText(IDS_NAME_ALERT_TIMEOUT), record_text(rec.timeout).c_str(),
                              3, 30, 1, list);
  return failed;
}

// Checks the address of every receiver in use; *inUse tells whether there was one. asParsed:
// the writer parses the addresses into bytes (the LAN alert destinations), rather than passing
// the text on (the alert document).
int check_receivers(const BmcAltSnmpRec& rec, bool asParsed, bool* inUse, MessageList* list) {
  int failed = 0;
  *inUse = false;
  for (int i = 0; i < 3; ++i) {
    // A receiver that is switched off is skipped, so a bad address left in it does no harm.
    if (rec.dstValid[i] != 0) continue;
    *inUse = true;
    // Relies on the three receiver name ids being consecutive: i = 2 has to give the tertiary
    // receiver's name.
    const MessageText name(IDS_NAME_PRIMARY_RECEIVER + i);
    const std::string address = record_text(rec.dst[i]);
    // The conditional is evaluated before |=, so just one of the two address checks runs for each
    // receiver.
    failed |= asParsed ? check_IPv4AddressAsParsed(name, address.c_str(), 1, list)
                       : check_IPv4Address(name, address.c_str(), 1, list, 0);
  }
  return failed;
}

}  // namespace

int check_MailAlertInput(BmcAltMailRec rec, MessageList* list) {
  int failed = check_NumberRange(MessageText(IDS_NAME_SMTP_RESPONSE_TIME),
                                 record_text(rec.timeout).c_str(), 30, 600, 1, list);
  bool toInUse = false;
  // Runs even when the mail alert is off: an address whose own switch is on is checked in any
  // case. The name ids of the three addresses have to be consecutive.
  for (int i = 0; i < 3; ++i) {
    if (rec.toValid[i] != 0) continue;
    toInUse = true;  // in use whether or not its address passes
    failed |= check_mail_address(IDS_NAME_MAIL_ADDRESS1_TO + i, record_text(rec.to[i]), 1, list);
  }
  // Asked for only when the alert is on. A receiver in use with a bad address has had its own
  // message and does not cause this one as well.
  if (rec.valid == 0 && !toInUse) {
    append_Message(list, MessageText(IDS_MSG_MAIL_TO_REQUIRED));
    failed = 1;
  }
  failed |= check_mail_address(IDS_NAME_FROM, record_text(rec.from), 0, list);
  failed |= check_mail_address(IDS_NAME_REPLY_TO, record_text(rec.replyTo), 0, list);
  failed |= check_ForbiddenChar(MessageText(IDS_NAME_SUBJECT), record_text(rec.subject).c_str(),
                                MessageText(IDS_FMT_ALNUM_NO_PLUS_QUOTES), "+\"?=<>#\\'", 0, list);
  return failed;
}

int check_SmtpServerInput(BmcAltSmtpRec rec, uint32_t mailValid, MessageList* list) {
  // The server is required only while mail alerts are on, but the port below is checked either
  // way.
  const int serverRequired = mailValid == 0 ? 1 : 0;
  const MessageText serverName(IDS_NAME_SMTP_SERVER);
  const std::string server = record_text(rec.server);
  int failed = 0;
  // With IPv6 support on (0), an IPv6 address is accepted besides a host name, and the message
  // text changes to match.
  if (rec.ipv6Support == 0) {
    failed =
        check_HostNameOrIPv6(serverName, server.c_str(), MessageText(IDS_MSG_SMTP_SERVER_CHARS),
                             "-_.", serverRequired, list);
  } else {
    failed = check_AllowedChar(serverName, server.c_str(), MessageText(IDS_FMT_HOST_CHARS), "-_.",
                               serverRequired, list);
  }
  failed |= check_NumberRange(MessageText(IDS_NAME_SMTP_PORT), record_text(rec.port).c_str(), 1,
                              65535, 1, list);
  // With authentication off, the methods, user name and password are not looked at.
  if (rec.auth != 0) return failed;
  // For the method flags 1 means off, so the message appears only when all three are off.
  if (rec.authMd5 == 1 && rec.authLogin == 1 && rec.authPlain == 1) {
    append_Message(list, MessageText(IDS_MSG_SMTP_AUTH_METHOD_REQUIRED));
    failed = 1;
  }
  failed |= check_ForbiddenChar(MessageText(IDS_NAME_USER_NAME), record_text(rec.user).c_str(),
                                MessageText(IDS_FMT_ALNUM_NO_SPACE_QUOTES), " \"?=<>#\\'", 1, list);
  // The password may contain a single quotation mark and the user name may not, hence the
  // different character list and message format.
  failed |= check_ForbiddenChar(MessageText(IDS_NAME_PASSWORD), record_text(rec.password).c_str(),
                                MessageText(IDS_FMT_ALNUM_NO_SPACE_QUOTE), " \"?=<>#\\", 1, list);
  return failed;
}

int check_SnmpAlertInput(BmcAltSnmpRec rec, MessageList* list) {
  const int required = rec.valid == 0 ? 1 : 0;
  int failed = check_Alnum(MessageText(IDS_NAME_COMPUTER_NAME), record_text(rec.name).c_str(),
                           required, list);
  failed |=
      check_AllowedChar(MessageText(IDS_NAME_COMMUNITY_NAME), record_text(rec.community).c_str(),
                        MessageText(IDS_FMT_ALNUM_MINUS_UNDERSCORE), "-_", required, list);
  failed |= check_retry_and_timeout(rec, list);
  bool inUse = false;
  failed |= check_receivers(rec, false, &inUse, list);
  // Several failing receivers still count as in use; this message is only for an alert that is on
  // with no receiver switched on.
  if (rec.valid == 0 && !inUse) {
    append_Message(list, MessageText(IDS_MSG_SNMP_RECEIVER_REQUIRED));
    failed = 1;
  }
  return failed;
}

// Only the retry settings of the current part are checked. rec is read at once and must not be
// null.
int check_SnmpAlertNoPilotDeviceInput(const BmcAltSnmpNoPilotDeviceRec* rec, MessageList* list) {
  return check_retry_and_timeout(rec->current, list);
}

// The receivers that set_bmcAltSnmpMc writes as LAN alert destinations.
int check_SnmpReceiverInput(BmcAltSnmpRec rec, MessageList* list) {
  // Filled in but not read: having no receiver in use is no failure here.
  bool inUse = false;
  return check_receivers(rec, true, &inUse, list);
}
