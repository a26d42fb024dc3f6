#include <gtest/gtest.h>

#include <ostream>

#include "platform/midi/rtmidi/PortName.h"

namespace orsa::platform::midi {
namespace {

struct NameCase {
  const char* label;
  PortNaming naming;
  std::string rtMidiName;
  std::wstring listed;
};

void PrintTo(const NameCase& c, std::ostream* os) {
  *os << c.label;
}

class DevicePortNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(DevicePortNameTest, ListsTheNameBothDirectionsShare) {
  EXPECT_EQ(DevicePortName(GetParam().naming, GetParam().rtMidiName), GetParam().listed);
}

INSTANTIATE_TEST_SUITE_P(
    Names, DevicePortNameTest,
    testing::Values(
        NameCase{"AlsaDevice", PortNaming::kAlsa, "ORSA70M:ORSA70M/ORSA70MX 20:0",
                 L"ORSA70M/ORSA70MX"},
        NameCase{"AlsaThroughPort", PortNaming::kAlsa, "Midi Through:Midi Through Port-0 14:0",
                 L"Midi Through Port-0"},
        NameCase{"AlsaHighClientNumber", PortNaming::kAlsa, "Sim:ORSA70M/ORSA70MX 128:1",
                 L"ORSA70M/ORSA70MX"},
        // Only a trailing numeric address is cut.
        NameCase{"AlsaNonNumericTail", PortNaming::kAlsa, "Synth:Port 2a:0", L"Port 2a:0"},
        NameCase{"AlsaNoAddress", PortNaming::kAlsa, "Synth:Port", L"Port"},
        NameCase{"JackDevice", PortNaming::kJack, "orsa-sim-in:ORSA70M/ORSA70MX",
                 L"ORSA70M/ORSA70MX"},
        NameCase{"JackSystemPort", PortNaming::kJack, "system:midi_capture_1", L"midi_capture_1"},
        // A port name may itself hold a colon; the client name never does.
        NameCase{"JackColonInPortName", PortNaming::kJack, "client:a:b", L"a:b"},
        NameCase{"JackNoClient", PortNaming::kJack, "noclient", L"noclient"},
        NameCase{"JackUtf8", PortNaming::kJack, "c:K\xC3\xA9\xE2\x82\xAC", L"K\u00E9\u20AC"},
        NameCase{"JackMalformedUtf8", PortNaming::kJack, "c:bad\xC3", L"bad\uFFFD"}),
    [](const testing::TestParamInfo<NameCase>& info) { return info.param.label; });

}  // namespace
}  // namespace orsa::platform::midi
