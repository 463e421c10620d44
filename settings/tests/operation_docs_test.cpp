/*
 * Checks the conversion between the BMC's JSON documents and the configuration image for the
 * operation, power-capping and extended function groups. The parse functions fill the image from a
 * document, and the create functions print it back into a text buffer. Factory documents from the
 * simulator serve as input, and tests edit single members to reach the odd cases. The fake engine
 * supplies the machine class and collects the log, whose exact messages are part of what is
 * checked. Because the image is global, tests seed it on purpose to show which members a call left
 * alone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "settings/config_documents.h"
#include "settings/config_image.h"
#include "settings/json_document.h"
#include "settings/tests/document_edit.h"
#include "settings/tests/fake_engine.h"
#include "settings/tests/malformed_documents.h"
#include "sim/config_documents.h"

namespace {

using settings::text_printf;
using settings_test::FakeEngine;
using settings_test::MachineClass;

auto& image() { return settings::config_image(); }

// The writers are expected to print the same text on each of these, so the writer tests loop over
// them.
constexpr MachineClass kMachines[] = {MachineClass::Standard, MachineClass::Blade,
                                      MachineClass::Highend, MachineClass::ManyCore};

// The writer prints into a buffer its caller owns, which must hold kDocumentTextSize bytes. The
// text is copied into a string before the buffer is freed. EXPECT is used because ASSERT macros
// need a function that returns void.
std::string write_operation() {
  char* text = static_cast<char*>(std::malloc(settings::kDocumentTextSize));
  EXPECT_EQ(settings::createJsonDataOperation(text), 0);
  std::string document = text ? text : "";
  std::free(text);
  return document;
}

// The same buffer handling for any writer that can be called with the text pointer alone and
// returns 0 on success.
template <typename Writer>
std::string write_fixed(Writer writer) {
  char* text = static_cast<char*>(std::malloc(settings::kDocumentTextSize));
  EXPECT_EQ(writer(text), 0);
  std::string document = text;
  std::free(text);
  return document;
}

std::string write_power_capping() { return write_fixed(settings::createJsonDataEcoHighend); }
std::string write_extended() {
  return write_fixed([](char* text) { return settings::createJsonDataExtension(text); });
}

// Each number and word is compared with the factory document of kind 4. The boolean ENCRYPT is
// held as an integer, here 0 for off.
TEST(OperationReader, FillsTheImageFromTheFactoryDocument) {
  FakeEngine engine;
  ASSERT_EQ(settings::parseJsonDataOperation(sim::factory_document("standard", 4).c_str()), 0);
  const auto& op = image().OPERATIONCONFIG;
  EXPECT_EQ(op.REMOTEKVM.ENCRYPT, 0);
  EXPECT_EQ(op.REMOTEKVM.PORT, 5900);
  EXPECT_EQ(op.REMOTEKVM.PORTENC, 5901);
  EXPECT_STREQ(op.REMOTEKVM.CURSORMODE, "SINGLE");
  EXPECT_STREQ(op.REMOTEKVM.COORDINATEMODE, "ABSOLUTE");
  EXPECT_STREQ(op.REMOTEKVM.KBTYPE, "EN");
  EXPECT_EQ(op.REMOTEMEDIA.PORT, 5120);
  EXPECT_EQ(op.REMOTEMEDIA.PORTENC, 5124);
  EXPECT_STREQ(op.REMOTEMEDIA.EMULATIONMODE, "USB");
}

// The document is built from two chunks, each logged as its own entry. Neither chunk is complete
// JSON, so the validity check runs on the joined text.
TEST(OperationWriter, WritesAndLogsBothChunksOnEveryMachine) {
  for (MachineClass machine : kMachines) {
    SCOPED_TRACE(static_cast<int>(machine));
    // Created inside the loop so the log starts empty for each machine; the count of two entries
    // below depends on it.
    FakeEngine engine;
    engine.machine = machine;
    auto& op = image().OPERATIONCONFIG;
    // ENCRYPT 1 is printed as true and the 2 in the next group as false, so the writer does not
    // treat every nonzero value as on.
    op.REMOTEKVM = {1, 7900, 7901, "DOUBLE", "RELATIVE", "DE"};
    // The quote in the mode has to appear as \" in the output, or it would end the JSON string
    // early.
    op.REMOTEMEDIA = {2, 6120, 6124, "C\"D"};
    const std::string chunks[] = {
        text_printf(
            R"( { "OPERATIONCONFIG" : { "REMOTEKVM" : { "ENCRYPT" : %s , "PORT" : %d , "PORTENC" : %d , "CURSORMODE" : "%s" , "COORDINATEMODE" : "%s" , "KBTYPE" : "%s" } ,)",
            "true", 7900, 7901, "DOUBLE", "RELATIVE", "DE"),
        text_printf(
            R"( "REMOTEMEDIA" : { "ENCRYPT" : %s , "PORT" : %d , "PORTENC" : %d , "EMULATIONMODE" : "%s" } } })",
            "false", 6120, 6124, R"(C\"D)"),
    };
    const std::string document = write_operation();
    EXPECT_EQ(document, chunks[0] + chunks[1]);
    EXPECT_TRUE(settings_test::is_json(document));
    ASSERT_EQ(engine.log.size(), 2u);
    EXPECT_EQ(engine.log[0].message, chunks[0]);
    EXPECT_EQ(engine.log[1].message, chunks[1]);
    EXPECT_EQ(engine.log[1].function, "createJsonDataOperation");
  }
}

// A document without this member still parses, and the image keeps what it held before.
TEST(OperationReader, EmulationModeIsOptionalAndKeepsItsValue) {
  FakeEngine engine;
  // Seeded with a word other than the factory's "USB", so finding "CD" afterwards shows that the
  // reader neither cleared the member nor put a default in its place.
  std::strcpy(image().OPERATIONCONFIG.REMOTEMEDIA.EMULATIONMODE, "CD");
  // Passing nullptr takes the member out of the document instead of giving it a new value.
  const std::string document = settings_test::edited(
      sim::factory_document("standard", 4), "OPERATIONCONFIG.REMOTEMEDIA.EMULATIONMODE", nullptr);
  ASSERT_EQ(settings::parseJsonDataOperation(document.c_str()), 0);
  EXPECT_STREQ(image().OPERATIONCONFIG.REMOTEMEDIA.EMULATIONMODE, "CD");
  EXPECT_NE(write_operation().find(R"("EMULATIONMODE" : "CD")"), std::string::npos);
}

// The reader stores mode words as text without checking them against a list. A word this program
// does not know, such as "TRIPLE", therefore goes back to the BMC as it came.
TEST(OperationReader, UnknownModeWordsAreWrittenBackUnchanged) {
  FakeEngine engine;
  std::string document = sim::factory_document("standard", 4);
  document = settings_test::edited(document, "OPERATIONCONFIG.REMOTEKVM.CURSORMODE", R"("TRIPLE")");
  document = settings_test::edited(document, "OPERATIONCONFIG.REMOTEKVM.KBTYPE", R"("IT")");
  ASSERT_EQ(settings::parseJsonDataOperation(document.c_str()), 0);
  const std::string written = write_operation();
  EXPECT_NE(written.find(R"("CURSORMODE" : "TRIPLE")"), std::string::npos);
  EXPECT_NE(written.find(R"("KBTYPE" : "IT")"), std::string::npos);
}

// PROACTIVEMODE may arrive as a number or as a JSON boolean, and the image holds an integer in
// both cases. The writer prints the number, so a document read with true goes back with 1.
TEST(PowerCappingReader, FillsTheImageAndWritesTheModeAsANumber) {
  FakeEngine engine;
  engine.machine = MachineClass::Highend;
  const std::string factory = sim::factory_document("highend", 82);
  ASSERT_EQ(settings::parseJsonDataEcoHighend(factory.c_str()), 0);
  // A reference into the image, so the check after the second parse sees the new value through the
  // same name.
  const auto& p = image().POWERCAPPING;
  EXPECT_EQ(p.CURRENTPOWERVALUE, 412);
  EXPECT_EQ(p.PROACTIVEMODE, 0);
  EXPECT_EQ(p.PAR1MINPOWERCONSUMPTION, 180);
  EXPECT_EQ(p.PAR1MAXPOWERCONSUMPTION, 620);
  EXPECT_EQ(p.PAR2MINPOWERCONSUMPTION, 175);
  EXPECT_EQ(p.PAR2MAXPOWERCONSUMPTION, 610);
  EXPECT_EQ(p.PAR1POWERCAPVALUE, 600);
  EXPECT_EQ(p.PAR2POWERCAPVALUE, 590);
  ASSERT_EQ(settings::parseJsonDataEcoHighend(
                settings_test::edited(factory, "POWERCAPPING.PROACTIVEMODE", "true").c_str()),
            0);
  EXPECT_EQ(p.PROACTIVEMODE, 1);
  EXPECT_NE(write_power_capping().find(R"("PROACTIVEMODE" : 1 ,)"), std::string::npos);
}

// Puts the six flags of a set into one vector, so that a single comparison covers them. The
// expected lists in the reader test must follow this order: spare PCIe, clock, failing unit,
// degraded boot, FRB2, periodic diagnosis.
std::vector<int> values_of(const settings::BmcConfigImage::ExtendedSet& set) {
  return {set.SPAREPCIECONFIGMODE,      set.MASTERCLKSELLECTION, set.FAILINGUNITREMOVALMODE,
          set.DEGRADEDSERVERBOOTPOLICY, set.FRB2MONITORING,      set.PERIODICDIAGNOSIS};
}

// The three expected lists all differ, so a reader that stored one set in the place of another
// would fail.
TEST(ExtendedReader, FillsTheThreeSetsFromTheFactoryDocument) {
  FakeEngine engine;
  engine.machine = MachineClass::Highend;
  ASSERT_EQ(settings::parseJsonDataExtension(sim::factory_document("highend", 80).c_str()), 0);
  EXPECT_EQ(values_of(image().EXTENDEDCONFIG_CURRENT), std::vector<int>({0, 1, 1, 0, 1, 1}));
  EXPECT_EQ(values_of(image().EXTENDEDCONFIG_NEXT), std::vector<int>({1, 1, 1, 0, 1, 0}));
  EXPECT_EQ(values_of(image().EXTENDEDCONFIG_DEFAULT), std::vector<int>({0, 0, 1, 1, 1, 1}));
}

// Each case fills the image, runs its writer and expects one chunk that is both the returned
// document and the only log entry.
TEST(FixedWriters, WriteAndLogTheirOneChunkOnEveryMachine) {
  struct Case {
    const char* function;
    // Called after the engine is created and again for every machine, so each run starts from the
    // same image values.
    void (*fill)();
    std::string (*write)();
    // The power-capping numbers are all different, so two swapped members would show up. The -1
    // checks that a negative value is printed as it stands.
    std::string expected;
  } cases[] = {
      {"createJsonDataEcoHighend",
       [] { image().POWERCAPPING = {401, 1, 101, 801, 102, 802, 701, -1}; }, write_power_capping,
       text_printf(
           R"( { "POWERCAPPING" : { "CURRENTPOWERVALUE" : %d , "PROACTIVEMODE" : %d , "PAR1MINPOWERCONSUMPTION" : %d , "PAR1MAXPOWERCONSUMPTION" : %d , "PAR2MINPOWERCONSUMPTION" : %d , "PAR2MAXPOWERCONSUMPTION" : %d , "PAR1POWERCAPVALUE" : %d , "PAR2POWERCAPVALUE" : %d } })",
           401, 1, 101, 801, 102, 802, 701, -1)},
      // Only the next set is written.
      {"createJsonDataExtension",
       [] {
         // The current and default sets are all ones while the next set contains zeros, so
         // printing from the wrong set would change the text.
         image().EXTENDEDCONFIG_CURRENT = {1, 1, 1, 1, 1, 1};
         image().EXTENDEDCONFIG_NEXT = {1, 0, 0, 1, 0, 1};
         image().EXTENDEDCONFIG_DEFAULT = {1, 1, 1, 1, 1, 1};
       },
       write_extended,
       text_printf(
           R"( { "EXTENDEDCONFIG_NEXT" : { "SPAREPCIECONFIGMODE" : %d , "MASTERCLKSELLECTION" : %d , "FAILINGUNITREMOVALMODE" : %d , "DEGRADEDSERVERBOOTPOLICY" : %d , "FRB2MONITORING" : %d , "PERIODICDIAGNOSIS" : %d } })",
           1, 0, 0, 1, 0, 1)},
  };
  for (const Case& c : cases) {
    for (MachineClass machine : kMachines) {
      SCOPED_TRACE(std::string(c.function) + " " + std::to_string(static_cast<int>(machine)));
      FakeEngine engine;
      engine.machine = machine;
      c.fill();
      EXPECT_EQ(c.write(), c.expected);
      ASSERT_EQ(engine.log.size(), 1u);
      EXPECT_EQ(engine.log[0].function, c.function);
      EXPECT_EQ(engine.log[0].message, c.expected);
    }
  }
}

// Two rules in one document: values are reduced to flags, so both 2 and true are stored as 1, and
// a missing member stops the reader with -1 without undoing what it has already stored.
TEST(ExtendedReader, ValuesReadAsFlagsAndAFailureKeepsTheSetsBeforeIt) {
  FakeEngine engine;
  engine.machine = MachineClass::Highend;
  // The reader stores only 0 or 1, so a 7 that is still there afterwards proves this member was
  // not reached.
  image().EXTENDEDCONFIG_DEFAULT.PERIODICDIAGNOSIS = 7;
  std::string document = sim::factory_document("highend", 80);
  document = settings_test::edited(document, "EXTENDEDCONFIG_CURRENT.SPAREPCIECONFIGMODE", "2");
  document = settings_test::edited(document, "EXTENDEDCONFIG_NEXT.PERIODICDIAGNOSIS", "true");
  // Members are read in order. Removing this one from the last set leaves the first two sets
  // complete, and within the last set only the members ahead of it are read.
  document = settings_test::edited(document, "EXTENDEDCONFIG_DEFAULT.FRB2MONITORING", nullptr);
  EXPECT_EQ(settings::parseJsonDataExtension(document.c_str()), -1);
  EXPECT_EQ(engine.log.back().function, "parseJsonDataExtension");
  EXPECT_EQ(engine.log.back().message,
            "Ext object_get error(EXTENDEDCONFIG_DEFAULT:FRB2MONITORING).");
  EXPECT_EQ(image().EXTENDEDCONFIG_CURRENT.SPAREPCIECONFIGMODE, 1);
  EXPECT_EQ(image().EXTENDEDCONFIG_NEXT.PERIODICDIAGNOSIS, 1);
  EXPECT_EQ(image().EXTENDEDCONFIG_DEFAULT.DEGRADEDSERVERBOOTPOLICY, 1);  // read before the miss
  EXPECT_EQ(image().EXTENDEDCONFIG_DEFAULT.PERIODICDIAGNOSIS, 7);         // not reached
}

// The helper is given a member table, the reader, the function name expected in the log and the
// message format. It breaks one required member at a time and expects the failure to name it.
TEST(OperationDocuments, EveryRequiredMemberMissingOrNullFailsNamingIt) {
  // The pairs at the end replace the general message for members whose path begins with the given
  // name, so a fault inside REMOTEKVM is reported under that group.
  settings_test::expect_each_required_member_fails(
      {settings::operation_config_table(),
       settings::parseJsonDataOperation,
       "parseJsonDataOperation",
       "OPERATION object_get error(%s).",
       {{"REMOTEKVM", "REMOTEKVM object_get error(%s)."},
        {"REMOTEMEDIA", "REMOTEMEDIA object_get error(%s)."}}},
      sim::factory_document("standard", 4), MachineClass::Standard);
  settings_test::expect_each_required_member_fails(
      {settings::power_capping_table(), settings::parseJsonDataEcoHighend,
       "parseJsonDataEcoHighend", "ECO object_get error(%s)."},
      sim::factory_document("highend", 82), MachineClass::Highend);
  // The trailing dot limits each prefix to members inside a set. A set that is missing altogether
  // is reported by the general message, as in "Ext object_get error(EXTENDEDCONFIG_CURRENT).".
  settings_test::expect_each_required_member_fails(
      {settings::extended_config_table(),
       settings::parseJsonDataExtension,
       "parseJsonDataExtension",
       "Ext object_get error(%s).",
       {{"EXTENDEDCONFIG_CURRENT.", "Ext object_get error(EXTENDEDCONFIG_CURRENT:%s)."},
        {"EXTENDEDCONFIG_NEXT.", "Ext object_get error(EXTENDEDCONFIG_NEXT:%s)."},
        {"EXTENDEDCONFIG_DEFAULT.", "Ext object_get error(EXTENDEDCONFIG_DEFAULT:%s)."}}},
      sim::factory_document("highend", 80), MachineClass::Highend);
}

// Text that cannot be parsed has to fail with a message carrying the document's kind: 4, 82 or 80,
// matching the factory document used beside it.
TEST(OperationDocuments, TextThatIsNoDocumentFailsWithTheParseMessage) {
  settings_test::expect_non_documents_fail(settings::parseJsonDataOperation,
                                           sim::factory_document("standard", 4),
                                           "OPERATION json_tokener_parse error : kind(4)");
  settings_test::expect_non_documents_fail(settings::parseJsonDataEcoHighend,
                                           sim::factory_document("highend", 82),
                                           "ECO json_tokener_parse error : kind(82)");
  settings_test::expect_non_documents_fail(settings::parseJsonDataExtension,
                                           sim::factory_document("highend", 80),
                                           "Ext json_tokener_parse error : kind(80)");
  // A document that is an array holds none of the top objects.
  FakeEngine engine;
  // "[1]" is well-formed JSON, so it gets past the parse step and fails at the first lookup, with
  // the message for a missing member.
  EXPECT_EQ(settings::parseJsonDataExtension("[1]"), -1);
  EXPECT_EQ(engine.log.back().message, "Ext object_get error(EXTENDEDCONFIG_CURRENT).");
}

}  // namespace
