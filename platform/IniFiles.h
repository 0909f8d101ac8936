// Settings files in the private-profile style:
//   [History Files]
//   1=/path/to/file.jpg
// Sections and keys match without regard to case; values are UTF-8 text. Every write goes to the
// file at once, atomically; a missing or unreadable file reads as empty.
#pragma once

#include <string>
#include <utility>
#include <vector>

class TIniFile {
 public:
  explicit TIniFile(std::string fileName);

  const std::string& FileName() const { return fileName_; }

  std::string ReadString(const std::string& section, const std::string& ident,
                         const std::string& defaultValue) const;
  int ReadInteger(const std::string& section, const std::string& ident, int defaultValue) const;
  bool ReadBool(const std::string& section, const std::string& ident, bool defaultValue) const;
  bool ValueExists(const std::string& section, const std::string& ident) const;
  bool SectionExists(const std::string& section) const;
  std::vector<std::string> ReadSection(const std::string& section) const;  // the keys

  // Throw EFileError when the file can't be written; the old file then stays whole. A value with
  // a line break can't be stored in this format and is refused the same way.
  void WriteString(const std::string& section, const std::string& ident, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& ident, int value);
  void WriteBool(const std::string& section, const std::string& ident, bool value);
  // Sets several keys of one section in a single atomic write: either all of them are stored or,
  // on failure (or when any value has a line break), none and the old file stays whole.
  void WriteStrings(const std::string& section,
                    const std::vector<std::pair<std::string, std::string>>& values);
  void EraseSection(const std::string& section);
  void DeleteKey(const std::string& section, const std::string& ident);

 private:
  std::vector<std::string> Load() const;
  void Store(const std::vector<std::string>& lines);

  std::string fileName_;
};
