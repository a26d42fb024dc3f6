// The program's string table: every text the user sees, by number.

#include "resources/StringTable.h"

#include <algorithm>
#include <array>

namespace orsa::resources {
namespace {

constexpr std::array<StringEntry, 47> kStrings{{
    {143, L"MIDI Open Error."},
    {144, L"No Response to Heart Beat Request."},
    {145, L"No Response to Version Confirmation Request."},
    {146, L"No Response to Mode Confirmation or Mode Change Request."},
    {147, L"No Response to Firmware Deletion Request."},
    {148, L"No Response to Send Bulk Dump."},
    {149, L"No Response to Checksum Confirmation Request."},
    {150, L"No Response to Checksum Request."},
    {151, L"Firmware Load Error."},
    {152, L"Change Device Mode Error."},
    {153, L"Firmware Deletion Error."},
    {154, L"Firmware Info Error."},
    {155, L"MIDI Send Error."},
    {156, L"Firmware Version Error."},
    {157, L"Unexpected Error."},
    {158, L"Checksum Result Error."},
    {159, L"Connect to ORSA70M/ORSA70MX."},
    {160, L"Connecting..."},
    {161, L"Ready for update."},
    {162, L"Confirming..."},
    {163, L"Update is completed."},
    {164, L"Rebooting..."},
    {165, L"Erasing..."},
    {166, L"Writing..."},
    {167, L"Checksum Unmatched."},
    {168, L"Unexpected Infomation."},
    {169, L"Update"},
    {170, L"Version"},
    {171, L"Update is successfully completed."},
    {172, L"Main :  "},
    {173, L"DSP  :  "},
    {174, L"Sub  :  "},
    {175, L"  ->  "},
    {176, L"v"},
    {177, L"?.??"},
    {178, L"Model Unmatched."},
    {179, L"No Response to Mode Receive."},
    {180, L"Internal Error."},
    {181, L"Firmware Writing Error."},
    {182, L"Elapsed"},
    {183, L"Remaining"},
    {184, L"Your firmware is up to date."},
    {185, L"This updater does not support a trial product."},
    {186, L"Aborted."},
    {187, L"The device is being updated by another updater."},
    {188,
     L"The device cannot be told apart from another device of the same name. Choose it by its "
     L"number in the device list."},
    {57344, L"ORSA Kestrel Updater"},
}};

}  // namespace

std::span<const StringEntry> Strings() {
  return kStrings;
}

const wchar_t* FindString(uint32_t id) {
  auto it = std::find_if(kStrings.begin(), kStrings.end(),
                         [id](const StringEntry& e) { return e.id == id; });
  return it == kStrings.end() ? nullptr : it->text;
}

}  // namespace orsa::resources
