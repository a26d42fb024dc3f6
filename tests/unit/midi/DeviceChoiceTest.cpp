// Several units on one MIDI system: how their ports are paired, which pair a choice opens, the
// claim, and how the unit opened is found again after its restarts.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "midi/DeviceChoice.h"
#include "midi/DeviceDiscovery.h"
#include "midi/ErrorCodes.h"
#include "midi/MidiPortManager.h"
#include "platform/GenericException.h"
#include "tests/unit/midi/ScriptedMidiDriver.h"

namespace orsa {
namespace {

namespace pm = platform::midi;
using testing::ScriptedMidiDriver;

// One unit's port as the MIDI system shows it: the listed name and the unit key; both its ports'
// full names are made of the two.
struct Unit {
  // Units of one name differ in the key alone: kA1 to kA4 are all listed as ORSA70M/A, under the
  // keys 20 to 23.
  std::wstring name;
  std::wstring key;
};

const std::wstring kNameA = L"ORSA70M/A";
const std::wstring kNameB = L"ORSA70M/B";
const Unit kA1{kNameA, L"20"};
const Unit kA2{kNameA, L"21"};
const Unit kA3{kNameA, L"22"};
const Unit kA4{kNameA, L"23"};
const Unit kB1{kNameB, L"30"};
const Unit kSynth{L"Synth", L"40"};

// The direction is the unit's own, so a port the host reads from ends in " out". For kA1 this
// gives the full name "20:ORSA70M/A out" with the key "20".
pm::PortIdentity Identity(const Unit& unit, const wchar_t* direction) {
  return {unit.key + L":" + unit.name + direction, unit.key};
}

// What a search ended in: the positions opened, or not found, or an error.
struct Outcome {
  // The defaults stand for "not found". A failed search has -1 in both positions too, and differs
  // from it only by its error.
  int input = -1;
  int output = -1;
  int32_t error = 0;
  bool operator==(const Outcome&) const = default;
};
const Outcome kNotFound{};
Outcome Opened(int input, int output) {
  return {input, output, 0};
}
Outcome Failed(int32_t error) {
  return {-1, -1, error};
}

void PrintTo(const Outcome& o, std::ostream* os) {
  if (o.error != 0) {
    *os << "error " << o.error;
  } else if (o.input < 0) {
    *os << "not found";
  } else {
    *os << "opened " << o.input << "/" << o.output;
  }
}

class DeviceChoiceFixture : public ::testing::Test {
 protected:
  // The driver in use is saved before the scripted one replaces it, and the port manager is
  // created after that. A unit remembered from an earlier test would otherwise steer the first
  // search of this one.
  DeviceChoiceFixture() : previousDriver_(pm::CurrentDriver()) {
    pm::SetDriver(driver_);
    CreateMidiPortManager();
    ForgetChosenDevice();
  }
  // The manager goes while the scripted driver is still set, so that its closing calls reach the
  // driver that opened the ports. The choice, the claim and the remembered unit live outside the
  // fixture and would carry over into the next test if they were not cleared.
  ~DeviceChoiceFixture() override {
    DestroyMidiPortManager();
    ChooseDevice({});
    SetDeviceClaim(nullptr);
    ForgetChosenDevice();
    pm::SetDriver(previousDriver_);
  }

  // Replaces both port lists; the index in each vector is the port number. The remembered unit is
  // left alone, so a second call within a test plays a restart or a renumbering.
  void Connect(const std::vector<Unit>& inputs, const std::vector<Unit>& outputs) {
    driver_->inputNames.clear();
    driver_->inputIdentities.clear();
    driver_->outputNames.clear();
    driver_->outputIdentities.clear();
    for (const Unit& unit : inputs) {
      driver_->inputNames.push_back(unit.name);
      driver_->inputIdentities.push_back(Identity(unit, L" out"));
    }
    for (const Unit& unit : outputs) {
      driver_->outputNames.push_back(unit.name);
      driver_->outputIdentities.push_back(Identity(unit, L" in"));
    }
  }

  // Runs one search and turns its three endings into an Outcome: false is "not found", an
  // exception is its code, and true is the pair of ports the driver saw opened. The driver's
  // records are cleared first, so that ports of an earlier search are not counted.
  Outcome Search() {
    driver_->openInputs.clear();
    driver_->openedOutputs.clear();
    try {
      if (!FindAndOpenDevice(nullptr, nullptr)) return kNotFound;
    } catch (const CGenericException& e) {
      EXPECT_TRUE(driver_->openInputs.empty()) << "nothing is opened when the search fails";
      return Failed(e.Code());
    }
    // A successful search opens exactly one port in each direction; trying out several pairs would
    // show here.
    EXPECT_EQ(driver_->openInputs.size(), 1u);
    EXPECT_EQ(driver_->openedOutputs.size(), 1u);
    return Opened(static_cast<int>(*driver_->openInputs.begin()),
                  static_cast<int>(driver_->openedOutputs.back()));
  }

  std::shared_ptr<pm::IMidiDriver> previousDriver_;
  std::shared_ptr<ScriptedMidiDriver> driver_ = std::make_shared<ScriptedMidiDriver>();
};

// Pairing

struct ListedPair {
  // The part of a DevicePortPair that pairing decides. The flag distinct is false where the keys
  // could not tell which output belongs to the input.
  uint32_t input;
  uint32_t output;
  bool distinct;
  bool operator==(const ListedPair&) const = default;
};

void PrintTo(const ListedPair& p, std::ostream* os) {
  *os << p.input << "/" << p.output << (p.distinct ? "" : " undecided");
}

struct PairingCase {
  const char* label;
  std::vector<Unit> inputs;
  std::vector<Unit> outputs;
  std::vector<ListedPair> pairs;
};

class PairingTest : public DeviceChoiceFixture,
                    public ::testing::WithParamInterface<PairingCase> {};

// The vectors are compared whole, so the order of the pairs counts as well as their contents.
// Positions given in a choice depend on that order.
TEST_P(PairingTest, EachInputWithTheOutputOfItsUnit) {
  const PairingCase& c = GetParam();
  Connect(c.inputs, c.outputs);
  std::vector<ListedPair> pairs;
  for (const DevicePortPair& pair : ListDevicePortPairs()) {
    pairs.push_back({pair.input, pair.output, pair.distinct});
  }
  EXPECT_EQ(pairs, c.pairs);
}

// In the first case the keys cross the lists: input 1 is kA1 and finds key 20 at output 2, while
// input 3 is kA2 and finds key 21 at output 0. The synth has no output to go with and gives no
// pair. In the last case kA1 is matched by its key, so the output of key 22 is not handed to kA2
// as a guess, and kA2 drops out of the list.
INSTANTIATE_TEST_SUITE_P(
    Cases, PairingTest,
    ::testing::Values(
        PairingCase{"TwoUnitsOfOneNameToldApartByKey",
                    {kSynth, kA1, kB1, kA2},
                    {kA2, kB1, kA1},
                    {{1, 2, true}, {2, 1, true}, {3, 0, true}}},
        PairingCase{
            "OneInputFindsItsOutputAmongOthersOfItsName", {kA2}, {kA1, kA3, kA2}, {{0, 2, true}}},
        PairingCase{
            "ALoneOutputOfTheNameIsTakenWhateverItsKey", {kA1}, {kSynth, kA2}, {{0, 1, true}}},
        // Undecided pairs go with the lowest output of their name, as a single unit's would.
        PairingCase{
            "TwoOutputsOfTheSameKey", {kA1, kA2}, {kA3, kA1, kA1}, {{0, 0, false}, {1, 0, false}}},
        PairingCase{"KeysMatchingNoOutput", {kA1, kA2}, {kA3, kA4}, {{0, 0, false}, {1, 0, false}}},
        // Units on clients of their own are told apart beside two that share a client name.
        PairingCase{"OnlyTheUnitsOfOneKeyAreUndecided",
                    {kA1, kA3, kA2, kA3},
                    {kA3, kA2, kA1, kA3},
                    {{0, 2, true}, {1, 0, false}, {2, 1, true}, {3, 0, false}}},
        // A unit whose output is not listed (yet, or no more) while the keys tell the others'.
        PairingCase{
            "TwoInputsOneOutput", {kA1, kA2, kB1}, {kB1, kA1}, {{0, 1, true}, {2, 0, true}}},
        PairingCase{"AnotherUnitsLoneOutputIsNotTaken", {kA1, kA2}, {kA2}, {{1, 0, true}}},
        PairingCase{"AnInputWithoutItsOutputIsLeftOut", {kA1, kA2}, {kA1, kA3}, {{0, 0, true}}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DeviceChoiceFixture, APairCarriesBothFullNames) {
  // The synth moves the unit's output to position 1, so input and output positions differ while
  // both full names still carry key 20.
  Connect({kA1}, {kSynth, kA1});
  const std::vector<DevicePortPair> pairs = ListDevicePortPairs();
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0].name, kNameA);
  EXPECT_EQ(pairs[0].inputFullName, L"20:ORSA70M/A out");
  EXPECT_EQ(pairs[0].outputFullName, L"20:ORSA70M/A in");
}

// Choosing

// Listed: 1 A of unit 20 (0/2), 2 B (1/3), 3 A of unit 21 (2/0), 4 and 5 the two undecided Cs
// (3/1, 4/1).
const Unit kC1{L"ORSA70M/C", L"50"};
// Equal to kC1 in name and key, so nothing can tell the two apart. Both their pairs therefore take
// the lowest C output, which is 1 in the list below.
const Unit kC2{L"ORSA70M/C", L"50"};

struct ChoiceCase {
  const char* label;
  DeviceChoice choice;
  Outcome outcome;
};

class ChoiceTest : public DeviceChoiceFixture, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(ChoiceTest, OpensThePairChosen) {
  // Choices count pairs from 1, outcomes count ports from 0. Position 3 is thus the third pair,
  // kA2, with input 2 and output 0.
  Connect({kA1, kB1, kA2, kC1, kC2}, {kA2, kC1, kA1, kB1, kC2});
  ChooseDevice(GetParam().choice);
  EXPECT_EQ(Search(), GetParam().outcome);
}

using Kind = DeviceChoice::Kind;

// Without a choice the first pair is opened. A position or name that is not listed counts as not
// found, since the unit may still appear, but a choice that fits several pairs or an undecided one
// is error 1021. A name may be the listed one or either full name, and a full name settles what
// the shared name kNameA cannot.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChoiceTest,
    ::testing::Values(
        ChoiceCase{"None", {}, Opened(0, 2)},
        ChoiceCase{"ThirdPosition", {Kind::kPosition, 3, {}}, Opened(2, 0)},
        ChoiceCase{"PositionNotListed", {Kind::kPosition, 6, {}}, kNotFound},
        ChoiceCase{"PositionOfAnUndecidedPair", {Kind::kPosition, 4, {}}, Failed(1021)},
        ChoiceCase{"UniqueName", {Kind::kName, 0, kNameB}, Opened(1, 3)},
        ChoiceCase{"NameOfTwoUnits", {Kind::kName, 0, kNameA}, Failed(1021)},
        ChoiceCase{"InputFullName", {Kind::kName, 0, L"21:ORSA70M/A out"}, Opened(2, 0)},
        ChoiceCase{"OutputFullName", {Kind::kName, 0, L"20:ORSA70M/A in"}, Opened(0, 2)},
        ChoiceCase{"NameOfUndecidedPairs", {Kind::kName, 0, L"ORSA70M/C"}, Failed(1021)},
        ChoiceCase{"NameNotListed", {Kind::kName, 0, L"ORSA70M/Z"}, kNotFound}),
    [](const auto& info) { return std::string(info.param.label); });

// Two units side by side, one of them rebooting: its input is listed, its output not.
TEST_F(DeviceChoiceFixture, AUnitNamedExactlyOpensWhileTheOtherUnitsOutputIsGone) {
  // Runs with the keys in both orders, so that the result cannot hang on which unit has the lower
  // one.
  for (const auto& [others, ours] : {std::pair{kA1, kA2}, std::pair{kA2, kA1}}) {
    SCOPED_TRACE(ours.key);
    // The previous round left its unit remembered, and the searches below would look for that one
    // instead of following the choice.
    ForgetChosenDevice();
    // Both inputs are listed but the single output is ours, so the one pair is 1/0. Choosing the
    // other unit must not open our output with its input.
    Connect({others, ours}, {ours});
    ChooseDevice({Kind::kName, 0, Identity(others, L" out").fullName});
    EXPECT_EQ(Search(), kNotFound);
    ChooseDevice({Kind::kName, 0, Identity(ours, L" out").fullName});
    EXPECT_EQ(Search(), Opened(1, 0));
    // Ours restarts while the other unit's ports are all back: that unit is never taken for it.
    Connect({others}, {others});
    EXPECT_EQ(Search(), kNotFound);
  }
}

TEST_F(DeviceChoiceFixture, ARefusedClaimOpensNothingAndIsError1020) {
  Connect({kA1, kA2}, {kA1, kA2});
  ChooseDevice({Kind::kPosition, 2, {}});
  std::vector<std::wstring> asked;
  bool allow = false;
  // The claim holds references to the two locals above, so it must not be called once the test has
  // ended. The fixture's destructor takes it away.
  SetDeviceClaim([&](const DevicePortPair& pair) {
    asked.push_back(pair.inputFullName);
    return allow;
  });
  EXPECT_EQ(Search(), Failed(error::kDeviceInUse));
  // A refused unit is not remembered, so the next search goes by the choice again and asks the
  // claim anew.
  EXPECT_FALSE(ChosenDevice());

  allow = true;
  EXPECT_EQ(Search(), Opened(1, 1));
  // One question for each search, both about the chosen unit; the pair at position 1 is never
  // offered.
  EXPECT_EQ(asked, (std::vector<std::wstring>{L"21:ORSA70M/A out", L"21:ORSA70M/A out"}));
  ASSERT_TRUE(ChosenDevice());
  EXPECT_EQ(ChosenDevice()->inputFullName, L"21:ORSA70M/A out");
}

// Finding the unit again

struct FoundAgainCase {
  // The first search runs on the list before, the second on the list after, with the choice
  // unchanged between them.
  const char* label;
  std::vector<Unit> before;  // inputs and outputs in the same order
  DeviceChoice choice;
  std::vector<Unit> after;
  Outcome outcome;
};

class FoundAgainTest : public DeviceChoiceFixture,
                       public ::testing::WithParamInterface<FoundAgainCase> {};

TEST_P(FoundAgainTest, LooksForTheUnitOpenedFirst) {
  const FoundAgainCase& c = GetParam();
  // One list serves both directions, so a unit has the same position as input and as output.
  Connect(c.before, c.before);
  ChooseDevice(c.choice);
  // Both "not found" and an error leave -1 here. Going on would test a search with no unit
  // remembered.
  ASSERT_NE(Search().input, -1);
  Connect(c.after, c.after);
  EXPECT_EQ(Search(), c.outcome);
}

// The full names are looked for first. When they are gone, a unit of the same name can be taken if
// it is the single candidate that was not there before: with kA2 opened beside kA1, a list of kA1
// and kA3 leads to kA3. If kA1 is alone it is known to be the other unit, so nothing is found, and
// two new units such as kA3 and kA4 cannot be decided, which gives 1021.
INSTANTIATE_TEST_SUITE_P(
    Cases, FoundAgainTest,
    ::testing::Values(
        FoundAgainCase{"ByFullNamesAtAnotherPosition",
                       {kA1, kA2},
                       {Kind::kPosition, 2, {}},
                       {kB1, kA2, kA1},
                       Opened(1, 1)},
        FoundAgainCase{"ByFullNamesWhateverTheChoice",
                       {kA1, kB1},
                       {Kind::kPosition, 2, {}},
                       {kA1, kA2, kB1},
                       Opened(2, 2)},
        FoundAgainCase{"RenumberedAlone", {kA1}, {}, {kSynth, kA3}, Opened(1, 1)},
        FoundAgainCase{"RenumberedBesideTheOtherUnit",
                       {kA1, kA2},
                       {Kind::kPosition, 2, {}},
                       {kA1, kA3},
                       Opened(1, 1)},
        FoundAgainCase{
            "OtherUnitIsNeverTakenForIt", {kA1, kA2}, {Kind::kPosition, 2, {}}, {kA1}, kNotFound},
        FoundAgainCase{"TwoOfItsNameRenumbered", {kA1}, {}, {kA2, kA3}, Failed(1021)},
        FoundAgainCase{
            "BothUnitsRenumbered", {kA1, kA2}, {Kind::kPosition, 1, {}}, {kA3, kA4}, Failed(1021)},
        FoundAgainCase{"Gone", {kA1}, {}, {kB1}, kNotFound}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DeviceChoiceFixture, ForgettingTheUnitLetsTheChoiceDecideAgain) {
  Connect({kA1, kA2}, {kA1, kA2});
  ASSERT_EQ(Search(), Opened(0, 0));
  ChooseDevice({Kind::kPosition, 2, {}});
  // The new choice alone does not move the search away from the unit already found; that takes the
  // call that forgets it.
  EXPECT_EQ(Search(), Opened(0, 0));
  ForgetChosenDevice();
  EXPECT_EQ(Search(), Opened(1, 1));
}

// The unit found is looked for only through the driver it was found by.
TEST_F(DeviceChoiceFixture, ANewDriverStartsWithoutAUnitFound) {
  Connect({kA1}, {kA1});
  ASSERT_EQ(Search(), Opened(0, 0));
  // The manager must be gone before the driver is changed, since its ports belong to the old one.
  DestroyMidiPortManager();
  auto other = std::make_shared<ScriptedMidiDriver>();
  // The new driver lists another name. If kA1 were still remembered, the search would end as in
  // the case "Gone" and return false.
  other->inputNames = other->outputNames = {kNameB};
  pm::SetDriver(other);
  EXPECT_TRUE(FindAndOpenDevice(nullptr, nullptr));
  EXPECT_EQ(other->openInputs.size(), 1u);
  // Destroys the manager while the local driver is still the current one. The fixture's destructor
  // then calls this a second time, with no manager left.
  DestroyMidiPortManager();
}

}  // namespace
}  // namespace orsa
