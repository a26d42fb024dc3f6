#include "platform/session/SessionWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace orsa::platform::session {
namespace {

#ifndef _WIN32
constexpr mode_t kPrivateFileMode = 0600;
#endif

}  // namespace

void FileCloser::operator()(std::FILE* file) const {
  if (file != nullptr) std::fclose(file);
}

FilePtr CreatePrivateFile(const std::filesystem::path& path, std::string& error) {
#ifdef _WIN32
  // A file in the user's own folder inherits that folder's access rules.
  const int fd =
      _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
  // No link is followed, so a link planted at the path cannot send the recording elsewhere.
  const int fd =
      open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, kPrivateFileMode);
#endif
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
#ifndef _WIN32
  // An existing file keeps its permissions through O_CREAT; a recording is the user's alone.
  if (fchmod(fd, kPrivateFileMode) != 0) {
    error = std::strerror(errno);
    close(fd);
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "w");
#else
  std::FILE* file = _fdopen(fd, "wb");
#endif
  if (file == nullptr) {
    error = std::strerror(errno);
#ifdef _WIN32
    _close(fd);
#else
    close(fd);
#endif
  }
  return FilePtr(file);
}

SessionWriter::SessionWriter(std::FILE* out, const SessionHeader& header, bool full,
                             BlockNumberOf blockNumberOf)
    : out_(out), full_(full), blockNumberOf_(std::move(blockNumberOf)) {
  WriteLine(FormatHeader(header));
}

SessionWriter::SessionWriter(FilePtr file, const SessionHeader& header, bool full,
                             BlockNumberOf blockNumberOf)
    : owned_(std::move(file)),
      out_(owned_.get()),
      full_(full),
      blockNumberOf_(std::move(blockNumberOf)) {
  WriteLine(FormatHeader(header));
}

SessionWriter::~SessionWriter() {
  End(lastMicros_);
}

void SessionWriter::Message(int64_t micros, bool toDevice, const std::string& port,
                            std::span<const uint8_t> bytes) {
  SessionEvent event;
  event.kind = toDevice ? EventKind::kToDevice : EventKind::kFromDevice;
  event.port = port;
  std::optional<uint32_t> block;
  if (!full_ && blockNumberOf_) block = blockNumberOf_(bytes);
  if (block)
    event.block = SummarizeBlock(*block, bytes);
  else
    event.bytes.assign(bytes.begin(), bytes.end());
  std::lock_guard lock(mutex_);
  if (ended_) return;
  // Events from two threads may be stamped in one order and written in the other; the file's
  // times never go back.
  event.micros = std::max(micros, lastMicros_);
  lastMicros_ = event.micros;
  WriteLine(FormatEvent(event));
}

void SessionWriter::Port(int64_t micros, EventKind kind, const std::string& port) {
  SessionEvent event;
  event.kind = kind;
  event.port = port;
  std::lock_guard lock(mutex_);
  if (ended_) return;
  event.micros = std::max(micros, lastMicros_);
  lastMicros_ = event.micros;
  WriteLine(FormatEvent(event));
}

void SessionWriter::End(int64_t micros) {
  std::lock_guard lock(mutex_);
  if (ended_) return;
  ended_ = true;
  SessionEvent event;
  event.kind = EventKind::kEnd;
  event.micros = std::max(micros, lastMicros_);
  lastMicros_ = event.micros;
  WriteLine(FormatEvent(event));
}

bool SessionWriter::Good() const {
  std::lock_guard lock(mutex_);
  return good_;
}

void SessionWriter::WriteLine(const std::string& line) {
  if (out_ == nullptr) {
    good_ = false;
    return;
  }
  // One write for the line and its break: on an unbuffered standard error that others write to
  // as well, nothing can land inside the line.
  const std::string whole = line + '\n';
  const bool written =
      std::fwrite(whole.data(), 1, whole.size(), out_) == whole.size() && std::fflush(out_) == 0;
  good_ = good_ && written;
}

}  // namespace orsa::platform::session
