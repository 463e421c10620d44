/*
 * Checks the two directions between the BASICCONFIG document and the settings image:
 * parseJsonDataMisc fills the image from a text, createJsonDataMisc builds the text from the
 * image. Both work on the one image that config_image() returns, so a test sets or reads its
 * fields directly around the call. The writer's output is compared to the character, together with
 * what it logs. The reader is given the factory document, whole or edited, and must report the
 * first key it lacks.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "settings/config_documents.h"
#include "settings/config_image.h"
#include "settings/tests/document_edit.h"
#include "settings/tests/fake_engine.h"
#include "sim/config_documents.h"

namespace {

using settings_test::FakeEngine;

auto& basic() { return settings::config_image().BASICCONFIG; }

// The writer gets only a pointer and no size, so the buffer must have kDocumentTextSize bytes. It
// goes on the heap and is freed once the text is copied.
std::string write_basic() {
  char* text = static_cast<char*>(std::malloc(settings::kDocumentTextSize));
  settings::createJsonDataMisc(text);
  std::string document = text;
  std::free(text);
  return document;
}

TEST(BasicConfigReader, FillsTheImageFromTheFactoryDocument) {
  FakeEngine engine;
  ASSERT_EQ(settings::parseJsonDataMisc(sim::factory_document("standard", 0).c_str()), 0)
      << engine.log_text();
  EXPECT_STREQ(basic().SEL.FULLBEHAVIOR, "OVERWRITE");
  EXPECT_EQ(basic().ACCESSLOG.CONTROL, 1);
  EXPECT_EQ(basic().ACCESSLOG.HTTP, 1);
  EXPECT_EQ(basic().ACCESSLOG.HTTPS, 1);
  EXPECT_EQ(basic().ACCESSLOG.TELNET, 0);
  EXPECT_EQ(basic().ACCESSLOG.SSH, 1);
  EXPECT_STREQ(basic().POWEROPTION.ACLINK, "LASTSTATE");
  EXPECT_EQ(basic().POWEROPTION.DELAYTIME, 45);
  EXPECT_EQ(basic().MANAGEMENT.VALID, 0);
  EXPECT_STREQ(basic().MANAGEMENT.PASSWORD, "");
  EXPECT_EQ(basic().MANAGEMENT.RCVALID, 0);
  EXPECT_EQ(basic().MANAGEMENT.REDIRVALID, 0);
}

TEST(BasicConfigWriter, WritesTheChunkTextsAndLogsAllButThePasswordChunk) {
  FakeEngine engine;
  std::strcpy(basic().SEL.FULLBEHAVIOR, "CLEAR");
  // Only the value 1 is written as true. The 2 for HTTPS and the -1 for SSH both come out as
  // false, like 0.
  basic().ACCESSLOG = {1, 0, 2, 1, -1};
  std::strcpy(basic().POWEROPTION.ACLINK, "POWERON");
  basic().POWEROPTION.DELAYTIME = -30;
  basic().MANAGEMENT.VALID = 1;
  std::strcpy(basic().MANAGEMENT.PASSWORD, "s3cret key");
  basic().MANAGEMENT.RCVALID = 1;
  basic().MANAGEMENT.REDIRVALID = 0;

  // The odd spacing is part of the expected text, as the document is compared character by
  // character. The pieces are separate because the writer logs piece by piece.
  const char* chunk[4] = {
      R"( { "BASICCONFIG" : { "SEL" : { "FULLBEHAVIOR" : "%s" }  ,)",
      R"( "ACCESSLOG" : { "CONTROL" : %s , "HTTP" : %s , "HTTPS" : %s , "TELNET" : %s , "SSH" : %s }  ,)",
      R"( "POWEROPTION" : { "ACLINK" : "%s" , "DELAYTIME" : %d }  ,)",
      R"( "MANAGEMENT" : { "VALID" : %s , "PASSWORD" : "%s" , "RCVALID" : %s , "REDIRVALID" : %s } } })",
  };
  char part[4][512];
  std::snprintf(part[0], sizeof part[0], chunk[0], "CLEAR");
  std::snprintf(part[1], sizeof part[1], chunk[1], "true", "false", "false", "true", "false");
  std::snprintf(part[2], sizeof part[2], chunk[2], "POWERON", -30);
  std::snprintf(part[3], sizeof part[3], chunk[3], "true", "s3cret key", "true", "false");
  const std::string expected = std::string(part[0]) + part[1] + part[2] + part[3];

  const std::string document = write_basic();
  EXPECT_EQ(document, expected);
  EXPECT_TRUE(settings_test::is_json(document));
  // Four pieces are written but three are logged: the last holds the password and is left out
  // altogether, not masked.
  ASSERT_EQ(engine.log.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(engine.log[i].function, "createJsonDataMisc");
    EXPECT_EQ(engine.log[i].message, part[i]);
  }
  EXPECT_EQ(engine.log_text().find("s3cret"), std::string::npos);
}

TEST(BasicConfigWriter, LongestEscapedValuesStayOneValidDocument) {
  FakeEngine engine;
  std::memset(basic().SEL.FULLBEHAVIOR, '\x01', 15);
  std::memset(basic().POWEROPTION.ACLINK, '"', 15);
  std::memset(basic().MANAGEMENT.PASSWORD, '\x1f', 31);
  const std::string document = write_basic();
  ASSERT_TRUE(settings_test::is_json(document)) << document;
  ASSERT_EQ(settings::parseJsonDataMisc(document.c_str()), 0);
  EXPECT_EQ(std::string(basic().MANAGEMENT.PASSWORD), std::string(31, '\x1f'));
  EXPECT_EQ(std::string(basic().POWEROPTION.ACLINK), std::string(15, '"'));
}

// A null replacement removes the key, while the text "null" keeps it with a JSON null as its
// value. The reader treats both as missing. The paths come from the reader's own table, so a key
// added there is covered without a change here.
TEST(BasicConfigReader, EveryRequiredKeyMissingOrNullFailsNamingIt) {
  const std::string factory = sim::factory_document("standard", 0);
  for (const std::string& path :
       settings_test::required_paths(settings::basic_config_table(), settings::MachineVariant{})) {
    for (const char* replacement : {static_cast<const char*>(nullptr), "null"}) {
      SCOPED_TRACE(path + (replacement ? " null" : " removed"));
      // A new engine for each case, so that the log checks see this case's messages.
      FakeEngine engine;
      EXPECT_EQ(
          settings::parseJsonDataMisc(settings_test::edited(factory, path, replacement).c_str()),
          -1);
      ASSERT_FALSE(engine.log.empty());
      EXPECT_EQ(engine.log.back().function, "parseJsonDataMisc");
      EXPECT_EQ(engine.log.back().message,
                "Misc object_get error(" + settings_test::last_key(path) + ").");
    }
  }
}

// A failed read is not undone: fields before the missing key already have their new values, those
// after it still hold the old ones. SEL is read before ACCESSLOG, and POWEROPTION would come after
// it.
TEST(BasicConfigReader, StopsAtTheFirstMissingKeyKeepingWhatItRead) {
  FakeEngine engine;
  std::strcpy(basic().POWEROPTION.ACLINK, "POWEROFF");
  std::string document =
      settings_test::edited(sim::factory_document("standard", 0), "BASICCONFIG.ACCESSLOG", nullptr);
  // The value has 18 characters and the field keeps 15 of them plus the terminator, so the text is
  // cut without an error.
  document =
      settings_test::edited(document, "BASICCONFIG.SEL.FULLBEHAVIOR", "\"STOP-AND-MORE-TEXT\"");
  EXPECT_EQ(settings::parseJsonDataMisc(document.c_str()), -1);
  EXPECT_TRUE(engine.logged("Misc object_get error(ACCESSLOG)."));
  EXPECT_STREQ(basic().SEL.FULLBEHAVIOR, "STOP-AND-MORE-T");  // read and cut to 15
  EXPECT_STREQ(basic().POWEROPTION.ACLINK, "POWEROFF");       // not reached, not cleared
}

TEST(BasicConfigReader, TextThatIsNoDocumentFailsWithTheParseMessage) {
  // "{} trailing" starts with a complete object, so the parse must cover the whole text and not
  // stop at the first value.
  for (const char* text : {"", "{ \"BASICCONFIG\" : ", "{} trailing", "<html/>"}) {
    SCOPED_TRACE(text);
    FakeEngine engine;
    EXPECT_EQ(settings::parseJsonDataMisc(text), -1);
    // One message only: after a failed parse the reader does not go on to look for keys.
    ASSERT_EQ(engine.log.size(), 1u);
    EXPECT_EQ(engine.log[0].message, "Misc json_tokener_parse error : kind(0)");
  }
}

}  // namespace
