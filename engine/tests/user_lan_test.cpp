/*
 * Checks the engine's user and LAN parameter calls against a simulated BMC, from both ends. The
 * exact request bytes are compared with what was sent, and the BMC's state is read back through
 * the engine or by asking the BMC directly. Forced failures and out-of-range arguments show which
 * calls are refused by the BMC and which are stopped before sending. Several tests call become()
 * to switch to a machine with a different profile patch partway through.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "device/ipmiaccess/brastow.h"
#include "engine/lan_parameters.h"
#include "engine/user_commands.h"
#include "engine/tests/parameter_fixture.h"

namespace {

using engine_testing::Bytes;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

class UserLanTest : public engine_testing::ParameterTest {
 public:
  // An App request straight to the simulated BMC: its completion code and data.
  Bytes askBmc(Bytes request) {
    auto reply = sim().control("IPMIDEV", kIpmiIoctlDefault, request, 127);
    // Two leading output bytes are dropped so that the result begins with the completion code. The
    // output must hold at least those two, so this is for requests the BMC answers.
    return {reply.output.begin() + 2, reply.output.end()};
  }
};

// Text longer than size is cut as well, since resize works both ways.
Bytes padded(const std::string& text, size_t size, uint8_t pad = 0) {
  Bytes out(text.begin(), text.end());
  out.resize(size, pad);
  return out;
}

Bytes concat(Bytes head, const Bytes& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// --- users -----------------------------------------------------------------------------------

TEST_F(UserLanTest, RegisteringAConsoleUserSendsTheFiveRequests) {
  // Access, name, password, enabling and payload access are sent in this order, one request per
  // call.
  ASSERT_EQ(set_UserAccess(5, 1), 0);
  ASSERT_EQ(set_UserName(5, "admin"), 0);
  ASSERT_EQ(set_UserPassword(5, "secret", 1), 0);
  ASSERT_EQ(set_UserPassword(5, "secret", 2), 0);
  ASSERT_EQ(set_UserPayloadAccessEnable(1, 5), 0);

  auto requests = sentAll();
  ASSERT_EQ(requests.size(), 5u);
  // 0xB1 is the flags 0xB0 with channel 1 in the low four bits; then come user 5 and privilege
  // limit 4.
  EXPECT_EQ(requests[0], (Bytes{0x18, 0x43, 0xB1, 0x05, 0x04, 0x00}));
  EXPECT_EQ(requests[1], concat({0x18, 0x45, 0x05}, padded("admin", 16)));
  EXPECT_EQ(requests[2], concat({0x18, 0x47, 0x05, 0x01}, Bytes(16, '*')));  // masked
  EXPECT_EQ(requests[4], (Bytes{0x18, 0x4C, 0x01, 0x05, 0x02, 0x00, 0x00, 0x00}));

  // What the BMC took: the name, and the password that its test operation accepts.
  EXPECT_EQ(askBmc({0x18, 0x46, 0x05}), concat({0x00}, padded("admin", 16)));
  // The recorded password is masked, so the BMC's own test operation, 3, is what proves that the
  // right bytes arrived.
  EXPECT_EQ(askBmc(concat({0x18, 0x47, 0x05, 0x03}, padded("secret", 16))), Bytes{0x00});
  // The final 0x34 combines the 0x30 flags sent in 0xB1 with the limit 4.
  EXPECT_EQ(askBmc({0x18, 0x44, 0x01, 0x05}), (Bytes{0x00, 15, 0x00, 0x00, 0x34}));
}

TEST_F(UserLanTest, NamesAndPasswordsAreCutToSixteenBytes) {
  // Both texts have 20 characters; the first 16, up to P and p, must be what the BMC holds.
  ASSERT_EQ(set_UserName(3, "ABCDEFGHIJKLMNOPQRST"), 0);
  ASSERT_EQ(set_UserPassword(3, "abcdefghijklmnopqrst", 2), 0);
  EXPECT_EQ(askBmc({0x18, 0x46, 0x03}), concat({0x00}, padded("ABCDEFGHIJKLMNOP", 16)));
  EXPECT_EQ(askBmc(concat({0x18, 0x47, 0x03, 0x03}, padded("abcdefghijklmnop", 16))), Bytes{0x00});

  // A short password is followed by zero bytes: the 3 bytes alone do not match anything else.
  ASSERT_EQ(set_UserPassword(3, "abc", 2), 0);
  EXPECT_EQ(askBmc(concat({0x18, 0x47, 0x03, 0x03}, padded("abc", 16))), Bytes{0x00});
  // The same three letters padded with spaces must fail, which shows that the padding is part of
  // the comparison. 0x80 is the code for a password that does not match.
  EXPECT_EQ(askBmc(concat({0x18, 0x47, 0x03, 0x03}, padded("abc", 16, ' '))), Bytes{0x80});
}

TEST_F(UserLanTest, PasswordsNeverReachTheLogOrTheLastErrorRecord) {
  // With the data log on, requests are dumped, so the missing password in the checks below means
  // something.
  engine::enableDataLog();
  ASSERT_EQ(set_UserPassword(4, "Zq7secretPW", 2), 0);
  // The forced failure is for the request whose data starts with user 4, so that the second call
  // leaves an error record to inspect.
  failNext(0x06, 0x47, {0x04});
  EXPECT_EQ(set_UserPassword(4, "Zq7secretPW", 2), -1);

  EXPECT_THAT(logText(), Not(HasSubstr("Zq7secretPW")));
  EXPECT_THAT(logText(), Not(HasSubstr("5A 71 37")));  // "Zq7" dumped as bytes
  EXPECT_THAT(logText(), Not(HasSubstr("5a 71 37")));
  uint8_t record[20] = {};
  getAgentLastError(record);
  // This shows that the record really describes the password command, so the search after it is
  // not made on an empty record.
  EXPECT_EQ(record[2], 0x47);
  // The record is binary and may contain zero bytes, hence memmem. Searching for the first three
  // letters also catches a password that was cut short.
  EXPECT_EQ(::memmem(record, sizeof record, "Zq7", 3), nullptr);
}

TEST_F(UserLanTest, UserRequestsFailAsTheBmcRefusesThem) {
  // User 0 lies within the engine's 0-63 range, so this refusal comes from the BMC.
  EXPECT_EQ(set_UserName(0, "x"), -1);  // user ID 0 does not exist
  EXPECT_EQ(set_UserAccess(0, 1), -1);
  failNext(0x06, 0x4C, {0x01});
  EXPECT_EQ(set_UserPayloadAccessEnable(1, 2), -1);
}

// A user ID takes 6 bits and a channel 4: one beyond would name another user or channel, or
// set the request's own flags (user 64 in Set User Payload Access disables it). Refused before
// anything is sent.
TEST_F(UserLanTest, AUserOrChannelBeyondItsFieldIsRefused) {
  // Without the check, 66 and 130 would both leave 2 in the low six bits, and channel 17 would
  // leave 1 in the low four. Channel 16 would vanish into the flags: 16 | 0xB0 is still 0xB0,
  // which names channel 0.
  expectRefusedUnsent({
      {"access of user 64", [] { return set_UserAccess(64, 1); },
       "User ID out of range : 64 (0-63)"},
      {"access on channel 16", [] { return set_UserAccess(5, 16); },
       "Channel out of range : 16 (0-15)"},
      {"name of user 66", [] { return set_UserName(66, "x"); }, "User ID out of range : 66"},
      {"password of user 130", [] { return set_UserPassword(130, "x", 2); },
       "User ID out of range : 130"},
      {"password operation 6", [] { return set_UserPassword(2, "x", 6); },
       "Password operation out of range : 6 (0-3)"},
      {"payload access of user 66", [] { return set_UserPayloadAccessEnable(1, 66); },
       "User ID out of range : 66"},
      {"payload access on channel 17", [] { return set_UserPayloadAccessEnable(17, 2); },
       "Channel out of range : 17"},
  });
  // The largest the fields carry go out whole.
  become(R"("users": {"count": 63})");
  // The patch gives the BMC 63 users so that the highest ID exists there. Channel 15 fills the low
  // four bits: 15 | 0xB0 is 0xBF.
  ASSERT_EQ(set_UserAccess(63, 15), 0);
  EXPECT_EQ(sentAll().back(), (Bytes{0x18, 0x43, 0xBF, 63, 0x04, 0x00}));
}

// --- LAN parameters --------------------------------------------------------------------------

struct AddressRow {
  const char* what;
  int (*get)(char*, uint8_t);
  int (*set)(const char*, uint8_t);
  // The LAN configuration parameter number, expected as the fourth byte of both the get and the
  // set request.
  uint8_t parameter;
  // What channel 2 holds in the unpatched profile.
  const char* initial;
};

const AddressRow kAddresses[] = {
    {"ip", get_LanConfigNetworkIpAddr, set_LanConfigNetworkIpAddr, 3, "192.168.0.102"},
    {"mask", get_LanConfigNetworkSubnetAddr, set_LanConfigNetworkSubnetAddr, 6, "255.255.255.0"},
    {"gateway", get_LanConfigNetworkDefaultGatewayAddr, set_LanConfigNetworkDefaultGatewayAddr, 12,
     "192.168.0.1"},
};

TEST_F(UserLanTest, AddressesTravelAsDottedTextPerChannel) {
  for (const AddressRow& row : kAddresses) {
    SCOPED_TRACE(row.what);
    become();
    char text[16];
    // Filling the buffer with x exposes a missing terminator. Sixteen bytes are just enough for
    // the longest dotted address, 15 characters, and its zero.
    std::memset(text, 'x', sizeof text);
    ASSERT_EQ(row.get(text, 2), 0);
    EXPECT_STREQ(text, row.initial);
    EXPECT_EQ(sentAll().back(), (Bytes{0x30, 0x02, 0x02, row.parameter, 0x00, 0x00}));

    ASSERT_EQ(row.set("10.1.2.254", 2), 0);
    // The address goes out in the order it is written, first number first.
    EXPECT_EQ(sentAll().back(), (Bytes{0x30, 0x01, 0x02, row.parameter, 10, 1, 2, 254}));
    ASSERT_EQ(row.get(text, 2), 0);
    EXPECT_STREQ(text, "10.1.2.254");
    // The other channel keeps its own.
    ASSERT_EQ(row.get(text, 1), 0);
    EXPECT_STRNE(text, "10.1.2.254");

    // The journal is emptied and the log position noted, so the checks below cover the bad texts
    // alone.
    sim().clear_journal();
    const size_t logBefore = logText().size();
    for (const char* bad : {"255.255.255.255", "abc", "1.2.3.256", ""}) {
      EXPECT_EQ(row.set(bad, 2), -1) << bad;
    }
    EXPECT_TRUE(sentAll().empty());
    // One message for each of the four bad texts.
    EXPECT_EQ(engine_testing::countOf(logText().substr(logBefore), "Failed to inet_addr."), 4);

    EXPECT_EQ(row.get(text, 7), -1);  // no such channel
  }
}

TEST_F(UserLanTest, SourceAndNetworkEnableReadAsSwitches) {
  struct Row {
    int source;
    uint32_t staticSwitch;
    int addressing;
    uint32_t enabled;
  } rows[] = {{2, 0, 1, 1}, {1, 1, 0, 0}, {0, 1, 2, 0}};
  // Source 2 (DHCP) reads as 0 and the other two sources as 1, while only addressing 1 reads as
  // enabled. The rows vary both so that neither getter can pass by returning a constant.
  for (const Row& row : rows) {
    become(R"("lan": {"1": {"source": )" + std::to_string(row.source) + R"(, "addressing": )" +
           std::to_string(row.addressing) + "}}");
    // 9 is not an expected result, so a getter that succeeds without writing is noticed.
    uint32_t value = 9;
    ASSERT_EQ(get_LanConfigNetworkDhcp(&value, 1), 0);
    EXPECT_EQ(value, row.staticSwitch);
    ASSERT_EQ(get_LanConfigNetworkEnable(&value, 1), 0);
    EXPECT_EQ(value, row.enabled);
    EXPECT_EQ(sentAll().back(), (Bytes{0x30, 0x02, 0x01, 0x33, 0x00, 0x00}));
  }
  // The switch is zero or nonzero: 0 writes source 2, and 5 writes source 1 just as 1 would.
  const uint32_t dhcp = 0, fixed = 5;
  ASSERT_EQ(set_LanConfigNetworkDhcp(&dhcp, 1), 0);
  EXPECT_EQ(sentAll().back(), (Bytes{0x30, 0x01, 0x01, 0x04, 0x02}));
  ASSERT_EQ(set_LanConfigNetworkDhcp(&fixed, 1), 0);
  EXPECT_EQ(sentAll().back(), (Bytes{0x30, 0x01, 0x01, 0x04, 0x01}));
}

TEST_F(UserLanTest, ProgressWaitOfTheChannel) {
  uint8_t progress = 9;
  EXPECT_EQ(get_LanConfigProgress(&progress, 2), 0);
  EXPECT_EQ(progress, 0);
  EXPECT_EQ(sentAll().back(), (Bytes{0x30, 0x02, 0x02, 0x00, 0x00, 0x00}));
  EXPECT_THAT(logText(), HasSubstr("Success of Set In Progress(LAN)."));
  ASSERT_EQ(set_LanConfigProgress(1, 2), 0);
  EXPECT_EQ(sentAll().back(), (Bytes{0x30, 0x01, 0x02, 0x00, 0x01}));
  // The getter polls until the parameter clears, and here nothing clears it, so it gives up and
  // still reports the last value, 1.
  EXPECT_EQ(get_LanConfigProgress(&progress, 2), -1);  // our own set is in progress
  EXPECT_EQ(progress, 1);
  // The waiting is counted on the test clock, so no real seconds pass.
  EXPECT_EQ(clock.elapsed_ms(), 4000);

  // Three reads answer busy and the fourth is clear, which makes the four requests counted below.
  become(R"("lan": {"busy_reads": 3})");
  EXPECT_EQ(get_LanConfigProgress(&progress, 1), 0);
  EXPECT_EQ(sentAll().size(), 4u);
  // The failure is for channel 1, parameter 0. A failed read is logged differently from a wait
  // that ran out.
  failNext(0x0C, 0x02, {0x01, 0x00});
  EXPECT_EQ(get_LanConfigProgress(&progress, 1), -1);
  EXPECT_THAT(logText(), HasSubstr("Failed to get Set In Progress(LAN)."));
}

TEST_F(UserLanTest, DestinationTypesReadIntoTheirTextFields) {
  struct Row {
    const char* name;
    // The top bit of the type asks for acknowledgement, so 0x80 reads as ackOff 0 and 0x00 as 1.
    // The timeout is stored one lower: 0x62 is 98 and reads as "99".
    Bytes stored;  // type, timeout - 1, retries
    int result;
    uint32_t ackOff;
    const char* timeout;
    const char* retries;
  } rows[] = {
      {"acknowledged", {0x80, 0x00, 0x03}, 0, 0, "1", "3"},
      {"plain", {0x00, 0x62, 0x09}, 0, 1, "99", "9"},
      // "%d" of 100 does not fit three bytes, nor 10 two: a read failure, not a cut text.
      {"timeout too long", {0x80, 0x63, 0x01}, -1, 0, "", ""},
      {"too many retries", {0x80, 0x01, 0x0A}, -1, 0, "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    become();
    // The BMC's own Set, so the engine's reading is tested alone.
    ASSERT_EQ(askBmc(concat({0x30, 0x01, 0x01, 0x12, 0x02}, row.stored)), Bytes{0x00});
    uint32_t ackOff = 7;
    // Room for two digits and a terminator here, and for one digit and a terminator in retries;
    // these sizes decide which rows fail.
    char timeout[3] = {};
    char retries[2] = {};
    EXPECT_EQ(get_LanConfigAlertDestType(&ackOff, timeout, retries, 1, 2), row.result);
    EXPECT_EQ(sentAll().back(), (Bytes{0x30, 0x02, 0x01, 0x12, 0x02, 0x00}));
    if (row.result == 0) {
      EXPECT_EQ(ackOff, row.ackOff);
      EXPECT_STREQ(timeout, row.timeout);
      EXPECT_STREQ(retries, row.retries);
    }
  }
}

TEST_F(UserLanTest, DestinationTypesAreWrittenToEveryDestination) {
  const uint32_t ackOn = 0;
  // Acknowledgement on gives 0x80, timeout "5" is stored as 4, and the retries stay 3.
  ASSERT_EQ(set_LanConfigAlertDestType(&ackOn, "5", "3", 2), 0);
  EXPECT_THAT(sent(0x0C, 0x01), ElementsAre(Bytes{0x30, 0x01, 0x02, 0x12, 0x01, 0x80, 0x04, 0x03},
                                            Bytes{0x30, 0x01, 0x02, 0x12, 0x02, 0x80, 0x04, 0x03},
                                            Bytes{0x30, 0x01, 0x02, 0x12, 0x03, 0x80, 0x04, 0x03}));
  // The number of destinations, parameter 0x11, is read from the BMC; here it leads to writes for
  // destinations 1 to 3.
  EXPECT_EQ(sent(0x0C, 0x02).front(), (Bytes{0x30, 0x02, 0x02, 0x11, 0x00, 0x00}));

  become(R"("lan": {"2": {"destinations": 0}})");
  const uint32_t ackOff = 1;
  // With no destinations there is nothing to write, and that counts as a failure, not as an empty
  // success.
  EXPECT_EQ(set_LanConfigAlertDestType(&ackOff, "5", "3", 2), -1);
  EXPECT_TRUE(sent(0x0C, 0x01).empty());

  // Texts that are not numbers of the range are refused before anything is sent: among them a
  // retry count beyond its 3 bits, which would write 0 retries and a reserved bit.
  become();
  // The timeout must be 1 to 256 to fit its byte after subtracting one: "0" would become -1, and
  // "257" would become 256, whose low byte is 0.
  for (auto [timeout, retries] :
       {std::pair{"0", "1"}, {"", "1"}, {"5", "x"}, {"257", "1"}, {"5", "8"}}) {
    EXPECT_EQ(set_LanConfigAlertDestType(&ackOff, timeout, retries, 1), -1);
  }
  EXPECT_TRUE(sentAll().empty());

  // The bytes match the start of the request data: channel 1, parameter 0x12, destination 2.
  failNext(0x0C, 0x01, {0x01, 0x12, 0x02});
  EXPECT_EQ(set_LanConfigAlertDestType(&ackOff, "2", "1", 1), -1);
  // Byte 4 is the destination, so this shows that the loop stops at the first failure and never
  // goes on to destination 3.
  for (const Bytes& r : sent(0x0C, 0x01)) EXPECT_NE(r[4], 0x03);
}

TEST_F(UserLanTest, NoPilotDestinationsOnChannelOne) {
  // These two calls take a destination but no channel; the requests below show channel 1 in the
  // third byte.
  ASSERT_EQ(set_LanConfigDstTypeMc(2), 0);
  ASSERT_EQ(set_LanConfigDstAddrMc(2, "10.0.0.9"), 0);
  // The type is written as all zeros, that is, unacknowledged. The address request carries the
  // four address bytes after two zero bytes, then six zeros in place of a MAC address.
  EXPECT_THAT(sent(0x0C, 0x01), ElementsAre(Bytes{0x30, 0x01, 0x01, 0x12, 0x02, 0x00, 0x00, 0x00},
                                            Bytes{0x30, 0x01, 0x01, 0x13, 0x02, 0x00, 0x00, 10, 0,
                                                  0, 9, 0, 0, 0, 0, 0, 0}));
  char text[16] = {};
  // Destination comes first and channel second, the reverse of the order in the request bytes.
  ASSERT_EQ(get_LanConfigIpAddr(2, 1, text), 0);
  EXPECT_STREQ(text, "10.0.0.9");
  EXPECT_EQ(sentAll().back(), (Bytes{0x30, 0x02, 0x01, 0x13, 0x02, 0x00}));
  // Destination 1 was not written, so it must still read as zeros.
  ASSERT_EQ(get_LanConfigIpAddr(1, 1, text), 0);
  EXPECT_STREQ(text, "0.0.0.0");

  EXPECT_EQ(set_LanConfigDstAddrMc(2, "255.255.255.255"), -1);
  EXPECT_EQ(get_LanConfigIpAddr(9, 1, text), -1);  // beyond the channel's destinations
}

}  // namespace
