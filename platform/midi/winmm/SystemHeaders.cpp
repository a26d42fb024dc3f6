/*
 * Makes, tracks and reads back the MIDIHDR behind a caller's header. Make fills one in, Insert
 * gives it to the map to own, Find fetches it for later calls and Erase frees it. Report goes the
 * other way through dwUser, without the map or its lock, and CopyState writes the result onto the
 * caller's header.
 */
#include "platform/midi/winmm/SystemHeaders.h"

namespace orsa::platform::midi::winmm {

// The header flags the caller sees; numbered as the system numbers them.
constexpr DWORD kReportedFlags = kHeaderDone | kHeaderPrepared | kHeaderInQueue;
static_assert(kHeaderDone == MHDR_DONE && kHeaderPrepared == MHDR_PREPARED &&
              kHeaderInQueue == MHDR_INQUEUE);

MIDIHDR* SystemHeaders::Find(MidiHeader* header) {
  std::lock_guard lock(mutex_);
  auto it = headers_.find(header);
  // The pointer is used after the lock is gone: it stays good until this same header is erased or
  // inserted again, whatever happens to other entries.
  return it == headers_.end() ? nullptr : it->second.get();
}

std::unique_ptr<MIDIHDR> SystemHeaders::Make(MidiHeader* header) {
  auto system = std::make_unique<MIDIHDR>();
  system->lpData = reinterpret_cast<LPSTR>(header->data);
  system->dwBufferLength = header->bufferLength;
  system->dwUser = reinterpret_cast<DWORD_PTR>(header);
  return system;
}

void SystemHeaders::Insert(MidiHeader* header, std::unique_ptr<MIDIHDR> system) {
  std::lock_guard lock(mutex_);
  headers_[header] = std::move(system);
}

void SystemHeaders::Erase(MidiHeader* header) {
  std::lock_guard lock(mutex_);
  headers_.erase(header);
}

MidiHeader* SystemHeaders::Report(MIDIHDR* system) {
  auto* header = reinterpret_cast<MidiHeader*>(system->dwUser);
  if (header != nullptr) CopyState(*system, *header);
  return header;
}

void CopyState(const MIDIHDR& system, MidiHeader& header) {
  header.bytesRecorded = system.dwBytesRecorded;
  header.flags = system.dwFlags & kReportedFlags;
}

}  // namespace orsa::platform::midi::winmm
