// The alert records and the alert group of the configuration image, with the engine stood in
// for: what the getters show, what the setters put into the document, and their failures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "settings/alert_exchange.h"
#include "settings/config_image.h"
#include "settings/tests/document_edit.h"
#include "settings/tests/fake_engine.h"
#include "sim/config_documents.h"

namespace {

using settings_test::FakeEngine;

// Lets a test check what a setter put into the image without storing it first.
auto& alert() { return settings::config_image().ALERTCONFIG; }

// The standard machine's alert document with one member replaced.
class AlertRecords : public ::testing::Test {
 protected:
  // Block 3 is the alert document that the getters fetch and that a committed setter replaces.
  // Calling this again drops earlier edits.
  void SetUp() override { engine.blocks[3] = sim::factory_document("standard", 3); }
  // Edits add up within a test, since each one starts from the current block.
  void replace(const char* path, const char* json) {
    engine.blocks[3] = settings_test::edited(engine.blocks[3], path, json);
  }
  FakeEngine engine;
};

// Follows the mail record through a read, a changed write and a second read. The record's flags
// run opposite to the document's, 0 for true and 1 for false, so SMTP VALID false shows as valid
// 1.
TEST_F(AlertRecords, MailRecordShowsTheDocumentAndGoesBackIntoIt) {
  replace("ALERTCONFIG.SMTP.HEADER.TO[1]", R"({ "VALID": false, "ADDR": "kept@example.com" })");
  BmcAltMailRec mail{};
  ASSERT_EQ(get_bmcAltMail(&mail), 0) << engine.log_text();
  EXPECT_STREQ(mail.timeout, "30");
  EXPECT_EQ(mail.valid, 1u);
  EXPECT_EQ(mail.toValid[0], 0u);
  EXPECT_EQ(mail.toValid[1], 1u);
  EXPECT_STREQ(mail.to[0], "admin@example.com");
  EXPECT_STREQ(mail.to[1], "kept@example.com");  // also for a receiver that is off
  EXPECT_STREQ(mail.from, "bmc@example.com");
  EXPECT_STREQ(mail.subject, "BMC alert");
  EXPECT_EQ(mail.severity, 0u);
  EXPECT_EQ(mail.xPriority, 1u);
  EXPECT_EQ(mail.dateFormat, 0u);

  // Receiver 2 stays off: its address is not taken from the record.
  mail.valid = 0;
  // The setter takes the leading digits, so 45x is stored as 45.
  std::strcpy(mail.timeout, "45x");
  mail.to[1][0] = '\0';
  std::strcpy(mail.to[2], "third@example.com");
  // 0 switches the third receiver on, and with that its address is taken from the record.
  mail.toValid[2] = 0;
  std::strcpy(mail.subject, "say \"hi\"");
  mail.severity = 1;
  mail.dateFormat = 1;
  // With 0 as the second argument only the image changes; with 1 the document also goes to the
  // engine.
  ASSERT_EQ(set_bmcAltMail(&mail, 0), 0);
  EXPECT_EQ(engine.set_calls, 0);
  ASSERT_EQ(set_bmcAltMail(&mail, 1), 0);
  EXPECT_EQ(engine.kinds_written, std::vector<int>{3});

  // An empty record makes sure the values below come from the stored document and not from the
  // record just written.
  BmcAltMailRec back{};
  ASSERT_EQ(get_bmcAltMail(&back), 0) << engine.log_text();
  EXPECT_EQ(back.valid, 0u);
  EXPECT_STREQ(back.timeout, "45");
  EXPECT_EQ(back.toValid[1], 1u);
  EXPECT_STREQ(back.to[1], "kept@example.com");
  EXPECT_EQ(back.toValid[2], 0u);
  EXPECT_STREQ(back.to[2], "third@example.com");
  EXPECT_STREQ(back.subject, "say \"hi\"");
  EXPECT_EQ(back.severity, 1u);
  EXPECT_EQ(back.dateFormat, 1u);
}

// Reading matches the word with its case and otherwise falls back to 2, so ddmmyyyy gives 2 and
// not 1. Writing falls back the same way: 5 and 0xFFFFFFFF, which would be -1 as a signed number,
// both give YYYYMMDD.
TEST_F(AlertRecords, DateFormatWordsAndIndexes) {
  const struct {
    const char* word;
    uint32_t index;
  } reads[] = {{"MMDDYYYY", 0}, {"DDMMYYYY", 1}, {"YYYYMMDD", 2}, {"ddmmyyyy", 2}, {"", 2}};
  for (const auto& r : reads) {
    SCOPED_TRACE(r.word);
    replace("ALERTCONFIG.SMTP.HEADER.DATEFORMAT", ("\"" + std::string(r.word) + "\"").c_str());
    BmcAltMailRec mail{};
    ASSERT_EQ(get_bmcAltMail(&mail), 0);
    EXPECT_EQ(mail.dateFormat, r.index);
  }
  const struct {
    uint32_t index;
    const char* word;
  } writes[] = {{0, "MMDDYYYY"}, {1, "DDMMYYYY"},          {2, "YYYYMMDD"},
                {5, "YYYYMMDD"}, {0xFFFFFFFF, "YYYYMMDD"}, {0xFFFFFFFE, "YYYYMMDD"}};
  for (const auto& w : writes) {
    SCOPED_TRACE(w.index);
    BmcAltMailRec mail{};
    mail.dateFormat = w.index;
    ASSERT_EQ(set_bmcAltMail(&mail, 0), 0);
    EXPECT_STREQ(alert().SMTP.HEADER.DATEFORMAT, w.word);
  }
}

// Each getter's result and the number field it fills; the field holds "7" before the call.
using NumberRead = std::pair<int, std::string> (*)();

// Braces evaluate from left to right, so the getter has run before its field is copied into the
// string. Ordinary function arguments would not guarantee that order.
std::pair<int, std::string> mail_timeout() {
  BmcAltMailRec r{};
  std::strcpy(r.timeout, "7");
  return {get_bmcAltMail(&r), r.timeout};
}
// The 1 makes the getter fetch the document first, so it sees the edited block and not an older
// image.
std::pair<int, std::string> smtp_port() {
  BmcAltSmtpRec r{};
  std::strcpy(r.port, "7");
  return {get_bmcAltSmtp(&r, 1), r.port};
}
std::pair<int, std::string> snmp_retry() {
  BmcAltSnmpRec r{};
  std::strcpy(r.retry, "7");
  return {get_bmcAltSnmp(&r, 1), r.retry};
}
std::pair<int, std::string> snmp_timeout() {
  BmcAltSnmpRec r{};
  std::strcpy(r.timeout, "7");
  return {get_bmcAltSnmp(&r, 1), r.timeout};
}

// A number too long for its record field fails the read rather than coming back cut; the
// record stays as it was.
TEST_F(AlertRecords, NumbersThatDoNotFitTheirFieldsFailTheRead) {
  // Each pair of numbers brackets a field's width: three digits for the mail timeout, five for the
  // port, one for the retry count and two for the SNMP timeout.
  const struct {
    const char* path;
    const char* fits;
    const char* too_long;
    NumberRead read;
  } cases[] = {
      {"ALERTCONFIG.SMTP.TIMEOUT", "999", "1000", mail_timeout},
      {"ALERTCONFIG.SMTP.SERVER.PORT", "65535", "100000", smtp_port},
      {"ALERTCONFIG.SNMP.RETRY", "9", "12", snmp_retry},
      {"ALERTCONFIG.SNMP.TIMEOUT", "99", "300", snmp_timeout},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Puts the factory document back, because a number left too long by one case can fail the
    // next: RETRY 12 would make the SNMP timeout read return -1 as well.
    SetUp();
    replace(c.path, c.fits);
    EXPECT_EQ(c.read(), std::make_pair(0, std::string(c.fits)));
    replace(c.path, c.too_long);
    EXPECT_EQ(c.read(), std::make_pair(-1, std::string("7")));
    EXPECT_NE(engine.log_text().find(std::string("(") + c.too_long + ") does not fit"),
              std::string::npos);
  }
}

TEST_F(AlertRecords, SmtpCredentialsChangeOnlyWithAuthenticationOn) {
  BmcAltSmtpRec smtp{};
  ASSERT_EQ(get_bmcAltSmtp(&smtp, 1), 0);
  EXPECT_STREQ(smtp.server, "mail.example.com");
  EXPECT_STREQ(smtp.port, "25");
  EXPECT_EQ(smtp.auth, 1u);
  EXPECT_EQ(smtp.authMd5, 0u);
  EXPECT_EQ(smtp.authPlain, 1u);
  EXPECT_EQ(smtp.ipv6Support, 0u);

  // 0 turns authentication on, which lets the method flags, user and password through. The 1 below
  // switches the MD5 method off.
  smtp.auth = 0;
  smtp.authMd5 = 1;
  std::strcpy(smtp.user, "mailer");
  std::strcpy(smtp.password, "s3cret");
  std::strcpy(smtp.port, "587");
  smtp.ipv6Support = 1;  // the BMC's to say
  ASSERT_EQ(set_bmcAltSmtp(&smtp, 0), 0);
  EXPECT_EQ(alert().SMTP.SERVER.SMTPAUTH, 1);
  EXPECT_EQ(alert().SMTP.SERVER.AUTHMD5VALID, 0);
  EXPECT_EQ(alert().SMTP.SERVER.PORT, 587);
  EXPECT_STREQ(alert().SMTP.SERVER.PASSWORD, "s3cret");
  // Had the setter taken ipv6Support, the reversed sense of the record would have left 0 here.
  EXPECT_EQ(alert().SUPPORTCONFIG.SMTPADDRIPV6, 1);

  // Authentication off: methods and credentials stay.
  BmcAltSmtpRec off = smtp;
  // Asks for MD5 on and blank credentials in the same call that switches authentication off, so
  // none of these may reach the document.
  off.auth = 1;
  off.authMd5 = 0;
  off.user[0] = '\0';
  off.password[0] = '\0';
  ASSERT_EQ(set_bmcAltSmtp(&off, 1), 0);
  BmcAltSmtpRec back{};
  ASSERT_EQ(get_bmcAltSmtp(&back, 1), 0);
  EXPECT_EQ(back.auth, 1u);
  EXPECT_EQ(back.authMd5, 1u);
  EXPECT_STREQ(back.user, "mailer");
  EXPECT_STREQ(back.password, "s3cret");
}

// Only the exact word ALL gives process 1; ONE, lowercase all and an empty word give 0.
// ACKNOWLEDGE is reversed like the flags, true giving 0.
TEST_F(AlertRecords, SnmpRecordReadsTheDocument) {
  replace("ALERTCONFIG.SNMP.PROCESS", "\"ALL\"");
  replace("ALERTCONFIG.SNMP.ACKNOWLEDGE", "true");
  BmcAltSnmpRec snmp{};
  ASSERT_EQ(get_bmcAltSnmp(&snmp, 1), 0);
  EXPECT_STREQ(snmp.name, "server01");
  EXPECT_EQ(snmp.process, 1u);
  EXPECT_EQ(snmp.acknowledge, 0u);
  EXPECT_STREQ(snmp.retry, "3");
  EXPECT_STREQ(snmp.timeout, "6");
  EXPECT_EQ(snmp.dstValid[0], 1u);
  EXPECT_STREQ(snmp.dst[0], "192.0.2.162");

  for (const char* word : {"ONE", "all", ""}) {
    replace("ALERTCONFIG.SNMP.PROCESS", ("\"" + std::string(word) + "\"").c_str());
    ASSERT_EQ(get_bmcAltSnmp(&snmp, 1), 0);
    EXPECT_EQ(snmp.process, 0u) << word;
  }
}

// The engine's result must come back unchanged, 1 from the fetch and 5 from the store. A failed
// fetch must also leave the caller's record alone, which the planted texts show.
TEST_F(AlertRecords, FetchAndStoreFailuresArePassedOnWithTheirLines) {
  engine.get_result = 1;
  BmcAltMailRec mail{};
  std::strcpy(mail.subject, "as it was");
  BmcAltSmtpRec smtp{};
  std::strcpy(smtp.server, "as it was");
  BmcAltSnmpRec snmp{};
  std::strcpy(snmp.name, "as it was");
  EXPECT_EQ(get_bmcAltMail(&mail), 1);
  EXPECT_EQ(get_bmcAltSmtp(&smtp, 1), 1);
  EXPECT_EQ(get_bmcAltSnmp(&snmp, 1), 1);
  EXPECT_STREQ(mail.subject, "as it was");
  EXPECT_STREQ(smtp.server, "as it was");
  EXPECT_STREQ(snmp.name, "as it was");
  for (const char* line : {"get_bmcAlert(Mail Common) error", "get_bmcAlert(Smtp) error",
                           "get_bmcAlert(Snmp) error"}) {
    EXPECT_TRUE(engine.logged(line)) << line;
  }

  // Reload 0 reads the image without a transfer.
  EXPECT_EQ(get_bmcAltSmtp(&smtp, 0), 0);
  // The three failed getters made one fetch each. The read with reload 0 adds none and succeeds
  // although get_result still asks for failure.
  EXPECT_EQ(engine.get_calls, 3);

  engine.set_result = 5;
  EXPECT_EQ(set_bmcAltMail(&mail, 1), 5);
  EXPECT_EQ(set_bmcAltSmtp(&smtp, 1), 5);
  EXPECT_TRUE(engine.logged("set_bmcAlert(Mail Common) error"));
  EXPECT_TRUE(engine.logged("set_bmcAlert(Smtp) error"));
  // The store's failure comes before the alert string.
  EXPECT_EQ(set_bmcAltSnmp(&snmp, 1), 5);
  EXPECT_TRUE(engine.logged("set_bmcAlert(Snmp) error"));
}

}  // namespace
