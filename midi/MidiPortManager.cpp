#include "midi/MidiPortManager.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#include "midi/ErrorCodes.h"
#include "platform/Clock.h"
#include "platform/GenericException.h"

namespace orsa {
namespace {

namespace pm = platform::midi;

// Status bytes the device's clock and keep-alive traffic use; the input never passes them on.
constexpr uint8_t kTimingClock = 0xF8;
constexpr uint8_t kActiveSensing = 0xFE;

// One header with its own data area, as lent to the driver.
struct Buffer {
  explicit Buffer(uint32_t length) : data(new uint8_t[length]()) {
    header.data = data.get();
    header.bufferLength = length;
  }
  pm::MidiHeader header;
  std::unique_ptr<uint8_t[]> data;
  // Set once the header has been handed to the driver; until then it is ours alone.
  bool lent = false;
};

// Buffers that a driver may still write into because their port could not be closed. They stay
// allocated for the rest of the process: freeing them would let the driver corrupt the heap.
void KeepForProcessLifetime(std::unique_ptr<Buffer> buffer) {
  static std::mutex mutex;
  static auto* kept = new std::vector<std::unique_ptr<Buffer>>();
  std::lock_guard<std::mutex> guard(mutex);
  kept->push_back(std::move(buffer));
}

CMidiPortManager* instance = nullptr;

}  // namespace

struct CMidiPortManager::PortHandles {
  pm::MidiInHandle inputDevice = nullptr;
  pm::MidiOutHandle outputDevice = nullptr;
  // Each port goes back to the driver that opened it, even if another has been installed since.
  std::shared_ptr<pm::IMidiDriver> inputDriver;
  std::shared_ptr<pm::IMidiDriver> outputDriver;
  std::unique_ptr<Buffer> receiveBuffer;
  // Receive buffers not handed back at a successful close; freed with the manager.
  std::vector<std::unique_ptr<Buffer>> retiredReceiveBuffers;
  // Ordered by header address; each entry owns its header and its copy of the message.
  std::map<pm::MidiHeader*, std::unique_ptr<Buffer>> messagesInFlight;
  // Re-entrant: the input handler runs under it and may call back into the manager. Never held
  // across a driver call that can wait for the callback thread (send, reset, stop, close).
  std::recursive_mutex lock;
};

CMidiPortManager::CMidiPortManager() : handles_(std::make_unique<PortHandles>()) {}

CMidiPortManager::~CMidiPortManager() {
  CloseInput();
  CloseOutput();
}

void CMidiPortManager::EnumerateInputNames(std::vector<std::wstring>& names) {
  auto driver = pm::CurrentDriver();
  uint32_t count = driver->InputCount();
  for (uint32_t id = 0; id < count; ++id) {
    std::wstring name;
    driver->InputName(id, name);
    names.push_back(ListedPortName(name));
  }
}

void CMidiPortManager::EnumerateOutputNames(std::vector<std::wstring>& names) {
  auto driver = pm::CurrentDriver();
  uint32_t count = driver->OutputCount();
  for (uint32_t id = 0; id < count; ++id) {
    std::wstring name;
    driver->OutputName(id, name);
    names.push_back(ListedPortName(name));
  }
}

void CMidiPortManager::EnumerateInputPorts(std::vector<ListedMidiPort>& ports) {
  auto driver = pm::CurrentDriver();
  uint32_t count = driver->InputCount();
  for (uint32_t id = 0; id < count; ++id) {
    ListedMidiPort port;
    driver->InputName(id, port.name);
    port.name = ListedPortName(port.name);
    driver->InputIdentity(id, port.identity);
    ports.push_back(std::move(port));
  }
}

void CMidiPortManager::EnumerateOutputPorts(std::vector<ListedMidiPort>& ports) {
  auto driver = pm::CurrentDriver();
  uint32_t count = driver->OutputCount();
  for (uint32_t id = 0; id < count; ++id) {
    ListedMidiPort port;
    driver->OutputName(id, port.name);
    port.name = ListedPortName(port.name);
    driver->OutputIdentity(id, port.identity);
    ports.push_back(std::move(port));
  }
}

std::wstring CMidiPortManager::ListedPortName(const std::wstring& reported) {
  std::wstring name = reported.substr(0, reported.find(L'\0'));
  // Ports of a second unit carry a "-1" suffix; dropping the last two characters lets both units
  // list under the same name. The rule applies wherever the "-1" stands.
  if (name.find(L"-1") != std::wstring::npos) {
    name.erase(name.size() - 2);
  }
  return name;
}

uint32_t CMidiPortManager::OpenInput(uint32_t deviceId, InputHandler handler, void* context) {
  CloseInput();
  auto driver = pm::CurrentDriver();
  {
    std::lock_guard<std::recursive_mutex> guard(handles_->lock);
    inputHandler_ = handler;
    handlerContext_ = context;
  }
  pm::MidiInHandle port = nullptr;
  pm::MidiResult result = driver->OpenInput(&port, deviceId, &InputCallback, this);
  std::lock_guard<std::recursive_mutex> guard(handles_->lock);
  if (result != pm::kNoError) {
    handles_->inputDevice = nullptr;
    return result;
  }
  handles_->inputDevice = port;
  handles_->inputDriver = driver;
  handles_->receiveBuffer = std::make_unique<Buffer>(kReceiveBufferSize);
  return pm::kNoError;
}

void CMidiPortManager::StartInputPort(uint32_t deviceId, InputHandler handler, void* context) {
  pm::MidiResult result = OpenInput(deviceId, handler, context);
  if (result != pm::kNoError) {
    Raise(error::kMidiOpen, static_cast<int32_t>(result));
  }
  pm::MidiInHandle port;
  pm::MidiHeader* header;
  {
    std::lock_guard<std::recursive_mutex> guard(handles_->lock);
    port = handles_->inputDevice;
    if (port == nullptr) {
      Raise(error::kMidiOpen, static_cast<int32_t>(pm::kInvalidHandle));
    }
    if (inputRunning_) {
      return;
    }
    handles_->receiveBuffer->lent = true;
    header = &handles_->receiveBuffer->header;
    // Running before the start: a message that arrives the instant reception starts must be
    // delivered and its buffer queued again, or the input would go deaf.
    inputRunning_ = true;
  }
  pm::IMidiDriver& driver = *handles_->inputDriver;
  result = driver.PrepareInputHeader(port, header);
  if (result == pm::kNoError) {
    result = driver.AddInputBuffer(port, header);
  }
  if (result == pm::kNoError) {
    result = driver.StartInput(port);
  }
  if (result != pm::kNoError) {
    std::lock_guard<std::recursive_mutex> guard(handles_->lock);
    inputRunning_ = false;
    Raise(error::kMidiOpen, static_cast<int32_t>(result));
  }
}

uint32_t CMidiPortManager::CloseInput() {
  pm::MidiInHandle port;
  bool mustReset;
  {
    std::lock_guard<std::recursive_mutex> guard(handles_->lock);
    port = handles_->inputDevice;
    // A lent buffer (always so while running) comes back only through a reset, even when the
    // start failed after queuing it; while it stays queued the driver refuses both the unprepare
    // and the close, and the device would stay open for the rest of the process.
    mustReset =
        port != nullptr && handles_->receiveBuffer != nullptr && handles_->receiveBuffer->lent;
    inputRunning_ = false;
  }
  // From here on no handler runs and none will, so the device can be reset and the buffer taken.
  bool handedBack = true;
  if (mustReset) {
    if (handles_->inputDriver->ResetInput(port) == pm::kNoError) {
      handles_->inputDriver->StopInput(port);
    } else {
      handedBack = false;
    }
  }
  std::unique_ptr<Buffer> buffer;
  {
    std::lock_guard<std::recursive_mutex> guard(handles_->lock);
    buffer = std::move(handles_->receiveBuffer);
  }
  if (buffer != nullptr && buffer->lent &&
      handles_->inputDriver->UnprepareInputHeader(port, &buffer->header) != pm::kNoError) {
    handedBack = false;
  }
  uint32_t result = pm::kNoError;
  if (port != nullptr) {
    result = handles_->inputDriver->CloseInput(port);
  }
  if (buffer != nullptr && buffer->lent && !handedBack) {
    // The driver may still write into a buffer it did not give back: keep it until its port is
    // surely gone.
    if (result == pm::kNoError) {
      std::lock_guard<std::recursive_mutex> guard(handles_->lock);
      handles_->retiredReceiveBuffers.push_back(std::move(buffer));
    } else {
      KeepForProcessLifetime(std::move(buffer));
    }
  }
  std::lock_guard<std::recursive_mutex> guard(handles_->lock);
  handles_->inputDevice = nullptr;
  handles_->inputDriver.reset();
  inputHandler_ = nullptr;
  handlerContext_ = nullptr;
  return result;
}

void CMidiPortManager::OpenOutputPort(uint32_t deviceId) {
  CloseOutput();
  auto driver = pm::CurrentDriver();
  pm::MidiOutHandle port = nullptr;
  pm::MidiResult result = driver->OpenOutput(&port, deviceId, &OutputCallback, this);
  std::lock_guard<std::recursive_mutex> guard(handles_->lock);
  if (result != pm::kNoError) {
    handles_->outputDevice = nullptr;
    Raise(error::kMidiOpen, static_cast<int32_t>(result));
  }
  if (port == nullptr) {
    Raise(error::kMidiOpen, static_cast<int32_t>(pm::kInvalidHandle));
  }
  handles_->outputDevice = port;
  handles_->outputDriver = driver;
  outputOpen_ = true;
}

uint32_t CMidiPortManager::SendLongMessage(const uint8_t* bytes, uint32_t length) {
  pm::MidiOutHandle port;
  std::shared_ptr<pm::IMidiDriver> driver;
  {
    std::lock_guard<std::recursive_mutex> guard(handles_->lock);
    port = handles_->outputDevice;
    driver = handles_->outputDriver;
  }
  if (port == nullptr) {
    return pm::kNoError;
  }
  auto buffer = std::make_unique<Buffer>(length);
  if (length > 0) {
    std::memcpy(buffer->data.get(), bytes, length);
  }
  buffer->lent = true;
  pm::MidiHeader* header = &buffer->header;
  driver->PrepareOutputHeader(port, header);
  {
    // Tracked before the send, so that a completion arriving at once always finds it.
    std::lock_guard<std::recursive_mutex> guard(handles_->lock);
    handles_->messagesInFlight.emplace(header, std::move(buffer));
  }
  return driver->SendLong(port, header);
}

uint32_t CMidiPortManager::ResetOutput() {
  pm::MidiOutHandle port;
  std::shared_ptr<pm::IMidiDriver> driver;
  {
    std::lock_guard<std::recursive_mutex> guard(handles_->lock);
    if (!outputOpen_ || handles_->outputDevice == nullptr) {
      return pm::kNoError;
    }
    outputOpen_ = false;
    port = handles_->outputDevice;
    driver = handles_->outputDriver;
  }
  pm::MidiResult result = driver->ResetOutput(port);
  if (result != pm::kNoError) {
    return result;
  }
  std::lock_guard<std::recursive_mutex> guard(handles_->lock);
  for (auto& [header, buffer] : handles_->messagesInFlight) {
    driver->UnprepareOutputHeader(port, header);
  }
  handles_->messagesInFlight.clear();
  return pm::kNoError;
}

void CMidiPortManager::CloseOutput() {
  ResetOutput();
  pm::MidiOutHandle port;
  std::shared_ptr<pm::IMidiDriver> driver;
  {
    std::lock_guard<std::recursive_mutex> guard(handles_->lock);
    port = handles_->outputDevice;
    driver = std::move(handles_->outputDriver);
    handles_->outputDevice = nullptr;
  }
  if (port == nullptr || driver->CloseOutput(port) == pm::kNoError) {
    return;
  }
  // A port that would not close may still send from the messages it holds.
  std::lock_guard<std::recursive_mutex> guard(handles_->lock);
  for (auto& [header, buffer] : handles_->messagesInFlight) {
    KeepForProcessLifetime(std::move(buffer));
  }
  handles_->messagesInFlight.clear();
}

bool CMidiPortManager::InputRunning() {
  std::lock_guard<std::recursive_mutex> guard(handles_->lock);
  return inputRunning_;
}

bool CMidiPortManager::OutputOpen() {
  std::lock_guard<std::recursive_mutex> guard(handles_->lock);
  return outputOpen_;
}

size_t CMidiPortManager::MessagesInFlight() {
  std::lock_guard<std::recursive_mutex> guard(handles_->lock);
  return handles_->messagesInFlight.size();
}

size_t CMidiPortManager::RetiredReceiveBuffers() {
  std::lock_guard<std::recursive_mutex> guard(handles_->lock);
  return handles_->retiredReceiveBuffers.size();
}

void CMidiPortManager::InputCallback(pm::MidiInHandle, uint32_t message, void* instance,
                                     uintptr_t param1, uintptr_t) {
  static_cast<CMidiPortManager*>(instance)->HandleInput(message, param1);
}

void CMidiPortManager::OutputCallback(pm::MidiOutHandle, uint32_t message, void* instance,
                                      uintptr_t param1, uintptr_t) {
  static_cast<CMidiPortManager*>(instance)->HandleOutput(message, param1);
}

void CMidiPortManager::HandleInput(uint32_t message, uintptr_t param1) {
  try {
    if (DeliverInput(message, param1)) {
      // Lets a waiting worker look at what the handler recorded right away.
      platform::Clock().Wake();
    }
  } catch (...) {
    std::fputs("Exception caught!\n", stderr);
  }
}

bool CMidiPortManager::DeliverInput(uint32_t message, uintptr_t param1) {
  std::lock_guard<std::recursive_mutex> guard(handles_->lock);
  if (!inputRunning_ || inputHandler_ == nullptr) {
    return false;
  }
  if (message == pm::kMimData) {
    const uint8_t bytes[3] = {static_cast<uint8_t>(param1), static_cast<uint8_t>(param1 >> 8),
                              static_cast<uint8_t>(param1 >> 16)};
    if (bytes[0] == kTimingClock || bytes[0] == kActiveSensing) {
      return false;
    }
    inputHandler_(handlerContext_, bytes, sizeof bytes);
    return true;
  }
  if (message == pm::kMimLongData) {
    const auto* returned = reinterpret_cast<const pm::MidiHeader*>(param1);
    if (returned->bytesRecorded == 0) {
      return false;
    }
    inputHandler_(handlerContext_, returned->data, returned->bytesRecorded);
    QueueReceiveBufferAgain();
    return true;
  }
  if (message == pm::kMimLongError) {
    // A broken-off System Exclusive message: its bytes are not passed on, but the buffer must go
    // back, or the input would hear nothing more.
    QueueReceiveBufferAgain();
  }
  return false;
}

void CMidiPortManager::QueueReceiveBufferAgain() {
  pm::MidiHeader* header = &handles_->receiveBuffer->header;
  handles_->inputDriver->PrepareInputHeader(handles_->inputDevice, header);
  handles_->inputDriver->AddInputBuffer(handles_->inputDevice, header);
}

void CMidiPortManager::HandleOutput(uint32_t message, uintptr_t param1) {
  if (message != pm::kMomDone) {
    return;
  }
  std::lock_guard<std::recursive_mutex> guard(handles_->lock);
  auto it = handles_->messagesInFlight.find(reinterpret_cast<pm::MidiHeader*>(param1));
  if (handles_->outputDevice == nullptr || it == handles_->messagesInFlight.end()) {
    return;
  }
  handles_->outputDriver->UnprepareOutputHeader(handles_->outputDevice, it->first);
  handles_->messagesInFlight.erase(it);
}

void CreateMidiPortManager() {
  DestroyMidiPortManager();
  instance = new CMidiPortManager();
}

CMidiPortManager& MidiPortManager() {
  if (instance == nullptr) {
    CreateMidiPortManager();
  }
  return *instance;
}

void DestroyMidiPortManager() {
  delete instance;
  instance = nullptr;
}

}  // namespace orsa
