// Streams: the byte sources and sinks the codecs read from and write to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/SysUtils.h"

// A stream could not deliver or take the bytes asked for.
class EStreamError : public Exception {
 public:
  using Exception::Exception;
};
class EReadError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };
using enum TSeekOrigin;

// Largest file a memory stream loads whole (also the cap of the picture readers' input).
constexpr uint64_t kMaxStreamFileBytes = uint64_t(6) << 30;

class TStream {
 public:
  virtual ~TStream() = default;

  // Reads up to count bytes; returns how many were read (0 at the end).
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  // Writes up to count bytes; returns how many were written.
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // Moves the position and returns the new one. A position before the start throws
  // EStreamError; one past the end is allowed (a later write fills the gap with zeros).
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  virtual int64_t Size() const = 0;
  // Grows or cuts the stream; the position is kept unless it lies past the new end.
  virtual void SetSize(int64_t size) = 0;

  int64_t Position() const { return const_cast<TStream*>(this)->Seek(0, soCurrent); }
  void SetPosition(int64_t position) { Seek(position, soBeginning); }

  // Read/Write that throw EReadError / EWriteError unless all count bytes were transferred.
  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);
  // Copies count bytes from source's position into this stream; count 0 copies the whole of
  // source from its start. Returns the number of bytes copied.
  int64_t CopyFrom(TStream& source, int64_t count);
};

// A stream over a growable block of memory.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() const override { return static_cast<int64_t>(data_.size()); }
  void SetSize(int64_t size) override;

  uint8_t* Memory() { return data_.data(); }
  const uint8_t* Memory() const { return data_.data(); }
  // Empties the stream and gives its memory back.
  void Clear();

  // Replaces the contents with the whole of source (read from its start); rewound to 0.
  void LoadFromStream(TStream& source);
  // Writes the whole contents to dest at dest's position.
  void SaveToStream(TStream& dest) const;
  // Replaces the contents with the file's bytes; rewound to 0. Throws EFileError.
  void LoadFromFile(const std::string& fileName);
  // Writes the contents to a temporary file and renames it over fileName, so a failure leaves
  // an existing file whole. Throws EFileError.
  void SaveToFile(const std::string& fileName) const;

 private:
  std::vector<uint8_t> data_;
  int64_t position_ = 0;
};

enum TFileMode : unsigned {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmCreate = 0xFF00,  // create or truncate, then read and write
};

// A stream over an open file. Failures throw EFileError naming the file. Only regular files are
// opened, without waiting (OpenRegularFile): a FIFO or device is refused at once.
class TFileStream : public TStream {
 public:
  TFileStream(const std::string& fileName, unsigned mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() const override;
  void SetSize(int64_t size) override;

  const std::string& FileName() const { return fileName_; }

 private:
  [[noreturn]] void Fail(const char* what, int err) const;

  std::string fileName_;
  int fd_ = -1;
};
