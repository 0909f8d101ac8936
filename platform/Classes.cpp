/*
 * Implements the stream layer. TStream's checked helpers and its copy loop use only the virtual
 * Read, Write, Seek and Size, so they serve both stream types. TMemoryStream keeps its bytes in a
 * vector with its own position. TFileStream forwards each call to a POSIX file descriptor whose
 * kernel offset is the position. ReadBuffer and WriteBuffer turn a short transfer into an
 * exception, and CopyFrom moves data through them in 64 KiB blocks, while file errors go through
 * TFileStream::Fail with the file name and the system's error text.
 */
#include "platform/Classes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

// ---- TStream ----

void TStream::ReadBuffer(void* buffer, int64_t count) {
  // A count of zero succeeds without calling Read at all; a negative count throws.
  if (count < 0 || (count != 0 && Read(buffer, count) != count))
    throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count < 0 || (count != 0 && Write(buffer, count) != count))
    throw EWriteError("Stream write error");
}

// Count 0 means the whole source: the source is rewound to 0 and its full size is copied, so only
// in this case is the source's current position ignored.
int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  if (count < 0) throw EReadError("Stream read error");
  constexpr int64_t kBlock = 1 << 16;
  // The scratch block is the smaller of count and 64 KiB, so a 100-byte copy allocates 100 bytes
  // and a 200 KiB copy runs in blocks of 64, 64, 64 and 8 KiB.
  std::vector<uint8_t> block(static_cast<size_t>(std::min(count, kBlock)));
  int64_t left = count;
  while (left > 0) {
    const int64_t n = std::min(left, kBlock);
    // A short read or write throws here, and the bytes already copied stay in this stream.
    source.ReadBuffer(block.data(), n);
    WriteBuffer(block.data(), n);
    left -= n;
  }
  return count;
}

// ---- TMemoryStream ----

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  const int64_t size = Size();
  // A position past the end, which Seek allows, reads nothing instead of failing.
  if (count <= 0 || position_ >= size) return 0;
  if (count == 1) {  // readers of blocks and lengths take one byte at a time
    *static_cast<uint8_t*>(buffer) = data_[static_cast<size_t>(position_++)];
    return 1;
  }
  // Reads are clamped to what is left: 10 bytes asked at position 95 of a 100-byte stream give 5.
  const int64_t n = std::min(count, size - position_);
  std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  // Refusing a count that would overflow position_ + count keeps end representable; such a write
  // reports 0 bytes, which WriteBuffer turns into an error.
  if (count <= 0 || count > std::numeric_limits<int64_t>::max() - position_) return 0;
  const int64_t end = position_ + count;
  if (end > Size()) {
    // Grow geometrically so a stream written in small pieces costs amortised linear time.
    if (static_cast<uint64_t>(end) > data_.capacity())
      data_.reserve(std::max<size_t>(static_cast<size_t>(end), data_.capacity() * 2));
    // resize zero-fills the gap between the old end and position_, which is how a write after
    // seeking past the end leaves zeros behind.
    data_.resize(static_cast<size_t>(end));
  }
  std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
  position_ = end;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = 0;
  if (origin == soCurrent) base = position_;
  if (origin == soEnd) base = Size();
  // Both the position before 0 and the overflowing sum are rejected before the addition; positions
  // past the end are accepted.
  if ((offset < 0 && base + offset < 0) ||
      (offset > 0 && base > std::numeric_limits<int64_t>::max() - offset))
    throw EStreamError("Stream seek error");
  position_ = base + offset;
  return position_;
}

void TMemoryStream::SetSize(int64_t size) {
  if (size < 0) throw EStreamError("Stream size error");
  data_.resize(static_cast<size_t>(size));
  // The position is pulled back only when the stream was cut below it.
  if (position_ > size) position_ = size;
}

void TMemoryStream::Clear() {
  // Swapping with an empty vector gives the capacity back, which clearing alone would keep.
  std::vector<uint8_t>().swap(data_);
  position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
  // Loading a stream into itself would read from and replace the same vector, so it only rewinds.
  if (&source == this) {
    position_ = 0;
    return;
  }
  source.SetPosition(0);
  const int64_t size = source.Size();
  // Reading into a separate vector and swapping afterwards keeps the old contents if ReadBuffer
  // throws.
  std::vector<uint8_t> data(static_cast<size_t>(size));
  source.ReadBuffer(data.data(), size);
  data_.swap(data);
  position_ = 0;
}

void TMemoryStream::SaveToStream(TStream& dest) const {
  dest.WriteBuffer(data_.data(), Size());
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  data_ = ReadFileBytes(fileName, kMaxStreamFileBytes);
  position_ = 0;
}

void TMemoryStream::SaveToFile(const std::string& fileName) const {
  WriteFileAtomic(fileName, data_.data(), data_.size());
}

// ---- TFileStream ----

TFileStream::TFileStream(const std::string& fileName, unsigned mode) : fileName_(fileName) {
  // fmCreate has its low two bits clear and would match fmOpenRead, so it is excluded first; only
  // read-only opens go through OpenRegularFile.
  if (mode != fmCreate && (mode & 3) == fmOpenRead) {
    fd_ = OpenRegularFile(fileName);
    return;
  }
  // Without waiting, as for reading: a FIFO with no reader fails at once instead of blocking.
  int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  if (mode == fmCreate)
    flags |= O_RDWR | O_CREAT | O_TRUNC;
  else
    flags |= (mode & 3) == fmOpenWrite ? O_WRONLY : O_RDWR;
  fd_ = ::open(fileName.c_str(), flags, 0666);
  if (fd_ < 0) Fail(mode == fmCreate ? "Cannot create file" : "Cannot open file", errno);
  struct stat st;
  // A file that is not regular is closed and refused, so a stream never writes to a device or
  // FIFO.
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    throw EFileError(ExtractFileName(fileName) + " is not a file that can be written.");
  }
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

void TFileStream::Fail(const char* what, int err) const {
  throw EFileError(std::string(what) + " \"" + fileName_ + "\". " + std::strerror(err));
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  auto* p = static_cast<uint8_t*>(buffer);
  int64_t done = 0;
  // read may return fewer bytes than asked, so this loops, asking for at most 1 GiB per call; a
  // return of 0 is the end of the file and leaves the total short of count.
  while (done < count) {
    const size_t chunk = static_cast<size_t>(std::min<int64_t>(count - done, 1 << 30));
    const ssize_t n = ::read(fd_, p + done, chunk);
    // A call interrupted by a signal is retried rather than reported.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail("Cannot read file", errno);
    if (n == 0) break;
    done += n;
  }
  return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  const auto* p = static_cast<const uint8_t*>(buffer);
  int64_t done = 0;
  while (done < count) {
    const size_t chunk = static_cast<size_t>(std::min<int64_t>(count - done, 1 << 30));
    const ssize_t n = ::write(fd_, p + done, chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail("Cannot write file", errno);
    // A write that takes nothing stops the loop, so the caller sees a short count and WriteBuffer
    // throws.
    if (n == 0) break;
    done += n;
  }
  return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  const int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
  // lseek does the range checks: a resulting position before the start fails and becomes
  // EStreamError, while one past the end is allowed.
  const off_t pos = ::lseek(fd_, static_cast<off_t>(offset), whence);
  if (pos < 0) throw EStreamError("Stream seek error");
  return pos;
}

int64_t TFileStream::Size() const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) Fail("Cannot read file", errno);
  // The size comes from fstat on every call, so it includes writes through this descriptor at
  // once.
  return st.st_size;
}

void TFileStream::SetSize(int64_t size) {
  if (size < 0) throw EStreamError("Stream size error");
  // The position is read before truncating so that, when the file is cut below it, it can be moved
  // to the new end as TMemoryStream::SetSize does.
  const int64_t pos = Position();
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) Fail("Cannot write file", errno);
  if (pos > size) Seek(size, soBeginning);
}
