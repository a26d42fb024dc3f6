/*
 * Checks the parsers that turn colon-separated text into fault settings: one test reads the fields
 * and the defaults of those left out, the other expects std::invalid_argument for texts with
 * missing, unknown, surplus or out-of-range fields.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "devsim/FaultText.h"

namespace orsa::devsim {
namespace {

TEST(FaultText, ReadsEachFaultWithItsOptionalFields) {
  const SilenceFault silence = ParseSilence("dsp:checksum-confirmation:2");
  EXPECT_EQ(silence.component, Component::Dsp);
  EXPECT_EQ(silence.kind, RequestKind::ChecksumConfirmation);
  EXPECT_EQ(silence.times, 2);
  EXPECT_EQ(ParseSilence("main:heartbeat").times, kAlways);

  const RefusalFault refusal = ParseRefusal("sub:0x10");
  EXPECT_EQ(refusal.component, Component::Sub);
  EXPECT_EQ(refusal.block, 16u);
  // A refusal without a count acts once, whereas a silence without one lasts for good.
  EXPECT_EQ(refusal.times, 1);

  const ResultFault result = ParseResult("main:bulk-dump:3:40");
  EXPECT_EQ(result.kind, RequestKind::BulkDump);
  EXPECT_EQ(result.value, 3);
  EXPECT_EQ(result.block, 40u);
  // Without a fourth field the block stays empty, so that it cannot be confused with block 0.
  EXPECT_FALSE(ParseResult("main:erase:1").block);

  const DuplicateFault duplicate = ParseDuplicate("0x61:1500:1");
  EXPECT_EQ(duplicate.replyCommand, 0x61);
  EXPECT_EQ(duplicate.delay, 1500);
  EXPECT_EQ(duplicate.times, 1);

  EXPECT_EQ(ParseComponentValue("dsp:98"), std::make_pair(Component::Dsp, 98));
  // Takes each kind to its name and back, so a new kind whose name the parser does not know fails
  // here.
  for (int k = 0; k < kRequestKinds; ++k) {
    EXPECT_EQ(ParseRequestKind(RequestKindName(static_cast<RequestKind>(k))),
              static_cast<RequestKind>(k));
  }
}

TEST(FaultText, RefusesWhatItCannotRead) {
  const char* silences[] = {
      "", "dsp", "cpu:version", "dsp:reboot", "dsp:version:x", "dsp:version:1:2", "dsp:version:-3"};
  for (const char* text : silences) EXPECT_THROW(ParseSilence(text), std::invalid_argument) << text;
  EXPECT_THROW(ParseResult("main:version:1"), std::invalid_argument);
  EXPECT_THROW(ParseResult("main:erase:0"), std::invalid_argument);
  EXPECT_THROW(ParseRefusal("main:16384"), std::invalid_argument);
  EXPECT_THROW(ParseComponentValue("main:70000"), std::invalid_argument);
}

}  // namespace
}  // namespace orsa::devsim
