// The suite must never test the real libasound by mistake: every sequencer call that RtMidi or
// this program makes has to land in the fake (the real library, handed the fake's handle, would
// crash), while the MIDI coder stays libasound's own.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/common/alsa-sequencer/FakeSequencer.h"
#include "tests/e2e/alsa/ImportedCalls.h"

namespace orsa::testing {
namespace {

// The loaded object that holds `address`, by its load address; null when none does.
const void* ObjectOf(const void* address) {
  Dl_info info{};
  return dladdr(address, &info) != 0 ? info.dli_fbase : nullptr;
}

const void* FakeObject() {
  return ObjectOf(reinterpret_cast<const void*>(&fakealsa::Reset));
}

std::string FileOf(const void* address) {
  Dl_info info{};
  return dladdr(address, &info) != 0 && info.dli_fname != nullptr ? info.dli_fname : "";
}

TEST(FakeAlsaInterposition, SndSeqOpenIsTheFakesAndTheMidiCoderLibasoundsOwn) {
  const void* open = dlsym(RTLD_DEFAULT, "snd_seq_open");
  ASSERT_NE(open, nullptr);
  ASSERT_NE(FakeObject(), nullptr);
  EXPECT_EQ(ObjectOf(open), FakeObject()) << FileOf(open);

  const void* coder = dlsym(RTLD_DEFAULT, "snd_midi_event_encode_byte");
  ASSERT_NE(coder, nullptr);
  EXPECT_NE(FileOf(coder).find("libasound"), std::string::npos) << FileOf(coder);
}

TEST(FakeAlsaInterposition, EverySequencerCallOfRtMidiAndOfThisProgramIsTheFakes) {
  const std::string rtmidi = LoadedObject("librtmidi");
  ASSERT_FALSE(rtmidi.empty());
  for (const std::string& object : {rtmidi, std::string("/proc/self/exe")}) {
    const std::vector<std::string> calls = ImportedCalls(object, "snd_seq_");
    EXPECT_FALSE(calls.empty()) << object;
    for (const std::string& call : calls) {
      const void* found = dlsym(RTLD_DEFAULT, call.c_str());
      EXPECT_TRUE(found != nullptr && ObjectOf(found) == FakeObject())
          << call << " of " << object << " is taken from " << FileOf(found);
    }
  }
}

}  // namespace
}  // namespace orsa::testing
