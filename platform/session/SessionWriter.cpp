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
constexpr char kSymbolicLink[] = "it is a symbolic link, which is not followed";
#endif
constexpr char kNotARegularFile[] = "it is not a regular file";

// A file that ran out of room keeps whole lines only: the part of the line that was written is
// taken back where the file allows it, so that the file reads as one cut off after its last line.
void DropPartOfLine(int fd, size_t written) {
  if (written == 0) return;
#ifdef _WIN32
  const long long at = _lseeki64(fd, 0, SEEK_CUR);
  if (at >= static_cast<long long>(written)) _chsize_s(fd, at - static_cast<long long>(written));
#else
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (at >= static_cast<off_t>(written)) {
    [[maybe_unused]] const int ignored = ::ftruncate(fd, at - static_cast<off_t>(written));
  }
#endif
}

}  // namespace

void FileCloser::operator()(std::FILE* file) const {
  if (file != nullptr) std::fclose(file);
}

FilePtr CreatePrivateFile(const std::filesystem::path& path, std::string& error) {
#ifdef _WIN32
  std::error_code unknown;
  const std::filesystem::file_status existing = std::filesystem::symlink_status(path, unknown);
  if (!unknown && std::filesystem::exists(existing) &&
      !std::filesystem::is_regular_file(existing)) {
    error = kNotARegularFile;
    return nullptr;
  }
  // A file in the user's own folder inherits that folder's access rules.
  const int fd =
      _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  std::FILE* file = _fdopen(fd, "wb");
  if (file == nullptr) {
    error = std::strerror(errno);
    _close(fd);
  }
  return FilePtr(file);
#else
  // Looked at before anything is opened: opening a device or a FIFO for writing is already an
  // act on it (a FIFO with no reader would hold the program).
  struct stat existing {};
  if (::lstat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
    error = S_ISLNK(existing.st_mode) ? kSymbolicLink : kNotARegularFile;
    return nullptr;
  }
  // No link is followed, so a link planted at the path cannot send the recording elsewhere; not
  // blocking, and not emptied before it is known to be a regular file, should something else
  // have taken the path meanwhile.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK,
                      kPrivateFileMode);
  if (fd < 0) {
    error = errno == ELOOP ? kSymbolicLink : std::strerror(errno);
    return nullptr;
  }
  const auto fail = [&](std::string why) {
    error = std::move(why);
    close(fd);
    return nullptr;
  };
  struct stat opened {};
  if (fstat(fd, &opened) != 0) return fail(std::strerror(errno));
  if (!S_ISREG(opened.st_mode)) return fail(kNotARegularFile);
  // An existing file keeps its permissions through O_CREAT; a recording is the user's alone.
  if (fchmod(fd, kPrivateFileMode) != 0 || ftruncate(fd, 0) != 0) return fail(std::strerror(errno));
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return fail(std::strerror(errno));
  std::FILE* file = fdopen(fd, "w");
  if (file == nullptr) return fail(std::strerror(errno));
  return FilePtr(file);
#endif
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
  event.micros = Stamp(micros);
  WriteLine(FormatEvent(event));
}

void SessionWriter::Port(int64_t micros, EventKind kind, const std::string& port) {
  SessionEvent event;
  event.kind = kind;
  event.port = port;
  std::lock_guard lock(mutex_);
  if (ended_) return;
  event.micros = Stamp(micros);
  WriteLine(FormatEvent(event));
}

void SessionWriter::Lost(int64_t micros, uint64_t count) {
  SessionEvent event;
  event.kind = EventKind::kLost;
  event.lost = count;
  std::lock_guard lock(mutex_);
  if (ended_) return;
  event.micros = Stamp(micros);
  WriteLine(FormatEvent(event));
}

void SessionWriter::End(int64_t micros) {
  std::lock_guard lock(mutex_);
  if (ended_) return;
  ended_ = true;
  SessionEvent event;
  event.kind = EventKind::kEnd;
  event.micros = Stamp(micros);
  WriteLine(FormatEvent(event));
}

bool SessionWriter::Good() const {
  std::lock_guard lock(mutex_);
  return good_;
}

std::string SessionWriter::Failure() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

int64_t SessionWriter::Stamp(int64_t micros) {
  // Events from two threads may be stamped in one order and written in the other; the file's
  // times never go back.
  lastMicros_ = std::max(micros, lastMicros_);
  return lastMicros_;
}

void SessionWriter::WriteLine(const std::string& line) {
  if (!good_) return;
  if (out_ == nullptr) {
    good_ = false;
    failure_ = "there is no file to write to";
    return;
  }
  // Straight to the file's descriptor, one write for the line and its break where the system
  // takes it whole: on a standard error that others write to as well, nothing lands inside the
  // line; and a write that blocks (a pipe nobody reads) holds no lock of the C library's, which
  // flushing every stream at the program's end would wait on.
  const std::string whole = line + '\n';
#ifdef _WIN32
  const int fd = _fileno(out_);
#else
  const int fd = fileno(out_);
#endif
  if (fd < 0) {
    // A stream with no descriptor (text in memory) is written through the C library.
    errno = 0;
    if (std::fwrite(whole.data(), 1, whole.size(), out_) == whole.size() && std::fflush(out_) == 0)
      return;
    good_ = false;
    failure_ = errno != 0 ? std::strerror(errno) : "the write failed";
    return;
  }
  size_t done = 0;
  while (done < whole.size()) {
#ifdef _WIN32
    const int n = _write(fd, whole.data() + done, static_cast<unsigned>(whole.size() - done));
#else
    const ssize_t n = ::write(fd, whole.data() + done, whole.size() - done);
#endif
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      good_ = false;
      failure_ = n < 0 ? std::strerror(errno) : "nothing could be written";
      DropPartOfLine(fd, done);
      return;
    }
    done += static_cast<size_t>(n);
  }
}

}  // namespace orsa::platform::session
