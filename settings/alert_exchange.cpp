/*
 * Translates between the alert settings in the shared config image and the flat records for mail,
 * SMTP server and SNMP. A getter can first refresh the image from the BMC, then fills a record
 * from it; a setter changes the image and can then send the whole group. Since the setters never
 * fetch, the image must have been loaded before, or fields they leave alone would be stored with
 * whatever it holds. Several setters can share one transfer when the last alone gets commit 1. In
 * the records 0 means on, the reverse of the image's flags.
 */
#include "settings/alert_exchange.h"

#include <cstring>

#include "engine/pef_commands.h"
#include "settings/config_image.h"
#include "settings/engine_calls.h"
#include "settings/group_transfer.h"
#include "settings/json_document.h"
#include "settings/record_values.h"

namespace settings {
namespace {

auto& alerts() { return config_image().ALERTCONFIG; }

// The record holds a format as its position in this list, 0 for MMDDYYYY up to 2 for YYYYMMDD, so
// reordering the words would change the meaning of existing records.
const char* const kDateFormatWords[] = {"MMDDYYYY", "DDMMYYYY", "YYYYMMDD"};
const WordList kDateFormats{kDateFormatWords, 3, 2, 2};

// A number from the BMC as the record's decimal text; a number the field cannot hold fails the
// read rather than showing (and later writing back) a cut one.
template <size_t N>
bool put_number(char (&to)[N], int32_t value, const char* function, const char* key) {
  // The log line number is that of this helper whoever calls it, so the function and key arguments
  // are what tell the failures apart.
  if (number_text(to, value)) return true;
  put_log(function, __LINE__, text_printf("%s(%d) does not fit the record", key, value));
  return false;
}

// Fetches the group when asked to; a failure is logged with `error` and returned.
int fetch_alerts(int reload, const char* function, const char* error) {
  // Any value but 1 counts as success without a transfer, and the caller then works on the image
  // as it stands. A reload also replaces changes that a setter made without committing.
  if (reload != 1) return 0;
  const int result = get_bmcAlert();
  if (result != 0) put_log(function, __LINE__, error);
  return result;
}

// Stores the group when asked to; a failure is logged with `error` and returned.
int store_alerts(int commit, const char* function, const char* error) {
  // Without a commit the change stays in the image and goes out with the next store of the group,
  // whichever setter asks for it.
  if (commit != 1) return 0;
  const int result = set_bmcAlert();
  if (result != 0) put_log(function, __LINE__, error);
  return result;
}

}  // namespace
}  // namespace settings

using settings::copy_text;
using settings::flag_on;
using settings::switch_off;
using settings::text_number;

// Always reloads, unlike the other two getters, so calling it first lets them run with reload 0 on
// the same data.
int get_bmcAltMail(BmcAltMailRec* rec) {
  const int result = settings::fetch_alerts(1, "get_bmcAltMail", "get_bmcAlert(Mail Common) error");
  if (result != 0) return result;
  const auto& smtp = settings::alerts().SMTP;
  // The values are gathered in a local record and copied out at the end, so the caller's record is
  // unchanged when the fetch or the number conversion fails.
  BmcAltMailRec read{};
  if (!settings::put_number(read.timeout, smtp.TIMEOUT, "get_bmcAltMail", "SMTP.TIMEOUT")) {
    return -1;
  }
  read.valid = switch_off(smtp.VALID);
  for (int i = 0; i < 3; ++i) {
    read.toValid[i] = switch_off(smtp.HEADER.TO[i].VALID);
    copy_text(read.to[i], smtp.HEADER.TO[i].ADDR);
  }
  read.severity = switch_off(smtp.HEADER.SUBJECTSEVERITY);
  read.xPriority = switch_off(smtp.HEADER.XPRIORITY);
  copy_text(read.from, smtp.HEADER.FROM);
  copy_text(read.replyTo, smtp.HEADER.REPLYTO);
  copy_text(read.subject, smtp.HEADER.SUBJECT);
  read.dateFormat = settings::kDateFormats.index_of(smtp.HEADER.DATEFORMAT);
  *rec = read;
  return 0;
}

// The image is changed before the store is tried, and a failed store is not undone here.
int set_bmcAltMail(BmcAltMailRec* rec, int commit) {
  auto& smtp = settings::alerts().SMTP;
  smtp.VALID = flag_on(rec->valid);
  smtp.TIMEOUT = text_number(rec->timeout);
  for (int i = 0; i < 3; ++i) {
    smtp.HEADER.TO[i].VALID = flag_on(rec->toValid[i]);
    // The address of a receiver that is off stays as the BMC has it.
    if (rec->toValid[i] == 0) copy_text(smtp.HEADER.TO[i].ADDR, rec->to[i]);
  }
  copy_text(smtp.HEADER.FROM, rec->from);
  copy_text(smtp.HEADER.REPLYTO, rec->replyTo);
  copy_text(smtp.HEADER.SUBJECT, rec->subject);
  smtp.HEADER.SUBJECTSEVERITY = flag_on(rec->severity);
  smtp.HEADER.XPRIORITY = flag_on(rec->xPriority);
  settings::kDateFormats.write(smtp.HEADER.DATEFORMAT, rec->dateFormat);
  return settings::store_alerts(commit, "set_bmcAltMail", "set_bmcAlert(Mail Common) error");
}

int get_bmcAltSmtp(BmcAltSmtpRec* rec, int reload) {
  const int result = settings::fetch_alerts(reload, "get_bmcAltSmtp", "get_bmcAlert(Smtp) error");
  if (result != 0) return result;
  const auto& a = settings::alerts();
  const auto& server = a.SMTP.SERVER;
  BmcAltSmtpRec read{};
  // Checked before the password is copied, so the early return leaves no credentials in the local
  // record and needs no wipe.
  if (!settings::put_number(read.port, server.PORT, "get_bmcAltSmtp", "SMTP.SERVER.PORT")) {
    return -1;
  }
  copy_text(read.server, server.ADDR);
  read.ipv6Support = switch_off(a.SUPPORTCONFIG.SMTPADDRIPV6);
  read.auth = switch_off(server.SMTPAUTH);
  read.authMd5 = switch_off(server.AUTHMD5VALID);
  read.authLogin = switch_off(server.AUTHLOGINVALID);
  read.authPlain = switch_off(server.AUTHPLAINVALID);
  copy_text(read.user, server.USERNAME);
  copy_text(read.password, server.PASSWORD);
  *rec = read;
  // A plain memset could be dropped by the compiler, as the local is not read again.
  explicit_bzero(&read, sizeof read);  // no copy of the password left behind
  return 0;
}

int set_bmcAltSmtp(BmcAltSmtpRec* rec, int commit) {
  auto& server = settings::alerts().SMTP.SERVER;
  copy_text(server.ADDR, rec->server);
  server.PORT = text_number(rec->port);
  server.SMTPAUTH = flag_on(rec->auth);
  // With authentication off the methods and credentials stay as the BMC has them.
  if (rec->auth == 0) {
    // Reached with auth 0, which means on. The server address and port above are written either
    // way, while ipv6Support is reported by the getter and not written back.
    server.AUTHMD5VALID = flag_on(rec->authMd5);
    server.AUTHLOGINVALID = flag_on(rec->authLogin);
    server.AUTHPLAINVALID = flag_on(rec->authPlain);
    copy_text(server.USERNAME, rec->user);
    copy_text(server.PASSWORD, rec->password);
  }
  return settings::store_alerts(commit, "set_bmcAltSmtp", "set_bmcAlert(Smtp) error");
}

int get_bmcAltSnmp(BmcAltSnmpRec* rec, int reload) {
  const int result = settings::fetch_alerts(reload, "get_bmcAltSnmp", "get_bmcAlert(Snmp) error");
  if (result != 0) return result;
  const auto& snmp = settings::alerts().SNMP;
  BmcAltSnmpRec read{};
  // Both numbers come before the community is copied, so this return too has nothing to wipe.
  if (!settings::put_number(read.retry, snmp.RETRY, "get_bmcAltSnmp", "SNMP.RETRY") ||
      !settings::put_number(read.timeout, snmp.TIMEOUT, "get_bmcAltSnmp", "SNMP.TIMEOUT")) {
    return -1;
  }
  read.valid = switch_off(snmp.VALID);
  read.acknowledge = switch_off(snmp.ACKNOWLEDGE);
  copy_text(read.name, snmp.NAME);
  copy_text(read.community, snmp.COMMUNITY);
  // Any word but ALL reads as 0, and the setter writes 0 back as ONE.
  read.process = std::strcmp(snmp.PROCESS, "ALL") == 0 ? 1 : 0;
  for (int i = 0; i < 3; ++i) {
    read.dstValid[i] = switch_off(snmp.DST[i].VALID);
    copy_text(read.dst[i], snmp.DST[i].ADDR);
  }
  *rec = read;
  explicit_bzero(&read, sizeof read);  // no copy of the community left behind
  return 0;
}

int set_bmcAltSnmp(BmcAltSnmpRec* rec, int commit) {
  auto& snmp = settings::alerts().SNMP;
  snmp.VALID = flag_on(rec->valid);
  copy_text(snmp.NAME, rec->name);
  copy_text(snmp.COMMUNITY, rec->community);
  const char* process = rec->process == 1 ? "ALL" : "ONE";
  // The word is reached through a pointer, which carries no array size, so both sizes are passed;
  // the + 1 takes the terminating zero along.
  copy_text(snmp.PROCESS, sizeof snmp.PROCESS, process, std::strlen(process) + 1);
  snmp.ACKNOWLEDGE = flag_on(rec->acknowledge);
  // With acknowledgement off the retry count and timeout stay as the BMC has them.
  if (rec->acknowledge == 0) {
    snmp.RETRY = text_number(rec->retry);
    snmp.TIMEOUT = text_number(rec->timeout);
  }
  for (int i = 0; i < 3; ++i) {
    snmp.DST[i].VALID = flag_on(rec->dstValid[i]);
    if (rec->dstValid[i] == 0) copy_text(snmp.DST[i].ADDR, rec->dst[i]);
  }
  const int result = settings::store_alerts(commit, "set_bmcAltSnmp", "set_bmcAlert(Snmp) error");
  if (result != 0) return result;
  // Runs after the store, so a failed store leaves the PEF strings untouched. It does not depend
  // on commit: with commit 0 the store reports success and the name is still passed on. A failure
  // here returns -1 although the group may already be stored.
  if (setPEF_AlertStrings(rec->name) != 0) {
    settings::put_log("set_bmcAltSnmp", __LINE__, "setPEF_AlertStrings error");
    return -1;
  }
  return 0;
}
