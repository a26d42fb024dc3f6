#include "engine/ConnectionWaits.h"
#include "engine/ErrorCodes.h"
#include "engine/UpdateEngine.h"
#include "engine/WindowMessages.h"
#include "platform/GenericException.h"
#include "protocol/PollingWait.h"

namespace orsa {

uint32_t UpToDateWorker(platform::WindowHandle window) {
  if (window == nullptr) return 0;
  CUpdateEngine& engine = GetUpdateEngine();
  bool upToDate = false;
  int32_t code = 0;
  try {
    const ConnectionWaits waits(engine);
    upToDate = engine.IsUpToDate();
  } catch (const protocol::WaitCancelled&) {
    return 0;
  } catch (const CGenericException& e) {
    code = e.Code();
  } catch (...) {
    code = error::kUnexpected;
  }
  if (!engine.cancelFlag.load()) window->Post(UM_UP_TO_DATE_RESULT, upToDate ? 1 : 0, code);
  return 0;
}

}  // namespace orsa
