/*
 * Reads and writes a line-oriented settings file made of bracketed section headers and key=value
 * lines. Every public call loads the whole file afresh through Load, so nothing is cached between
 * calls and each read sees what is on disk at that moment. Reads locate the section with
 * FindSection and scan its body. Writes edit the line list in memory and hand it to Store, which
 * replaces the file in one atomic write.
 */
#include "platform/IniFiles.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "platform/SysUtils.h"

namespace {

// Size cap passed to ReadFileBytes: 16 << 20 bytes, that is 16 MiB.
constexpr uint64_t kMaxIniBytes = 16u << 20;

bool SameText(const std::string& a, const std::string& b) {
  return LowerCase(a) == LowerCase(b);
}

// "[name]" -> name; anything else -> nothing.
std::optional<std::string> SectionName(const std::string& line) {
  const std::string t = Trim(line);
  // Spaces inside the brackets are dropped, so "[ Main ]" gives "Main" and "[]" gives an empty
  // name.
  if (t.size() >= 2 && t.front() == '[' && t.back() == ']') return Trim(t.substr(1, t.size() - 2));
  return std::nullopt;
}

// "key=value" -> (key, value).
bool SplitEntry(const std::string& line, std::string& key, std::string& value) {
  // Only the first '=' splits, so "a=b=c" gives key "a" and value "b=c"; lines without '=', such
  // as blank lines, are not entries.
  const auto eq = line.find('=');
  if (eq == std::string::npos) return false;
  key = Trim(line.substr(0, eq));
  value = Trim(line.substr(eq + 1));
  return true;
}

// Index range [begin, end) of the section's body, or begin = -1 when it is absent.
void FindSection(const std::vector<std::string>& lines, const std::string& section, int& header,
                 int& end) {
  header = -1;
  end = static_cast<int>(lines.size());
  // Only the first matching header is found, and its body runs to the next header of any name, so
  // a later header repeating the name is never reached here; lines before the first header belong
  // to no section.
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    const auto name = SectionName(lines[i]);
    if (!name) continue;
    if (header >= 0) {
      end = i;
      return;
    }
    if (SameText(*name, section)) header = i;
  }
}

}  // namespace

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

std::vector<std::string> TIniFile::Load() const {
  std::vector<std::string> lines;
  std::vector<uint8_t> bytes;
  try {
    bytes = ReadFileBytes(fileName_, kMaxIniBytes);
  } catch (const EFileError&) {
    // A missing or unreadable file yields no lines, so reads return their defaults and a write
    // starts from an empty list.
    return lines;
  }
  std::string cur;
  for (uint8_t b : bytes) {
    if (b == '\n') {
      // CRLF endings are accepted by dropping one '\r' before the newline.
      if (!cur.empty() && cur.back() == '\r') cur.pop_back();
      lines.push_back(cur);
      cur.clear();
    } else {
      cur += static_cast<char>(b);
    }
  }
  // A last line without a newline is kept; the empty tail after a final newline adds no line.
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

void TIniFile::Store(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) {
    text += l;
    text += '\n';
  }
  WriteFileAtomic(fileName_, text.data(), text.size());
}

std::string TIniFile::ReadString(const std::string& section, const std::string& ident,
                                 const std::string& defaultValue) const {
  const auto lines = Load();
  int header, end;
  FindSection(lines, section, header, end);
  if (header < 0) return defaultValue;
  std::string key, value;
  for (int i = header + 1; i < end; ++i)
    if (SplitEntry(lines[i], key, value) && SameText(key, ident)) return value;
  return defaultValue;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& ident,
                          int defaultValue) const {
  const std::string s = ReadString(section, ident, "");
  if (s.empty()) return defaultValue;
  char* end = nullptr;
  errno = 0;
  // A '$' or '0x' prefix reads hex, anything else decimal: "$1F" and "0x1F" both give 31. "0x"
  // alone is parsed as decimal 0 followed by 'x' and is refused below.
  const long v = (s.size() > 1 && s[0] == '$') ? std::strtol(s.c_str() + 1, &end, 16)
                 : (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
                     ? std::strtol(s.c_str() + 2, &end, 16)
                     : std::strtol(s.c_str(), &end, 10);
  // Trailing characters, a range error from strtol, or a value outside int32 give the default
  // rather than a partial number, so "12px" returns the default.
  if (errno != 0 || !end || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return defaultValue;
  return static_cast<int>(v);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& ident,
                        bool defaultValue) const {
  // Any nonzero integer is true; text such as "true" does not parse and yields the default.
  return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& ident) const {
  const auto lines = Load();
  int header, end;
  FindSection(lines, section, header, end);
  if (header < 0) return false;
  std::string key, value;
  for (int i = header + 1; i < end; ++i)
    if (SplitEntry(lines[i], key, value) && SameText(key, ident)) return true;
  return false;
}

bool TIniFile::SectionExists(const std::string& section) const {
  int header, end;
  FindSection(Load(), section, header, end);
  return header >= 0;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
  std::vector<std::string> keys;
  const auto lines = Load();
  int header, end;
  FindSection(lines, section, header, end);
  if (header < 0) return keys;
  std::string key, value;
  for (int i = header + 1; i < end; ++i)
    if (SplitEntry(lines[i], key, value)) keys.push_back(key);
  return keys;
}

void TIniFile::WriteString(const std::string& section, const std::string& ident,
                           const std::string& value) {
  WriteStrings(section, {{ident, value}});
}

void TIniFile::WriteStrings(const std::string& section,
                            const std::vector<std::pair<std::string, std::string>>& values) {
  // All pairs are checked before the file is loaded, so a refused batch writes nothing. A key with
  // '=' is refused as well, because it would split differently when read back.
  for (const auto& [ident, value] : values)
    if (value.find_first_of("\r\n") != std::string::npos ||
        ident.find_first_of("=\r\n") != std::string::npos)
      throw EFileError("A value with a line break can't be stored in \"" + fileName_ + "\".");
  auto lines = Load();
  for (const auto& [ident, value] : values) {
    int header, end;
    // The section is searched again for each pair, because earlier insertions or a newly appended
    // section shift the indices.
    FindSection(lines, section, header, end);
    const std::string entry = ident + "=" + value;
    if (header < 0) {
      // A blank separator line goes before the new section unless the file is empty or already
      // ends in a blank line; later pairs of the batch then find this section.
      if (!lines.empty() && !Trim(lines.back()).empty()) lines.emplace_back();
      lines.push_back("[" + section + "]");
      lines.push_back(entry);
      continue;
    }
    std::string key, v;
    int last = header;
    bool done = false;
    for (int i = header + 1; i < end; ++i) {
      if (SplitEntry(lines[i], key, v)) {
        // last follows the final entry line, so a new key lands after the section's entries and
        // before any blank lines ahead of the next header; with no entries it goes right after the
        // header.
        last = i;
        if (SameText(key, ident)) {
          lines[i] = entry;
          done = true;
          break;
        }
      }
    }
    if (!done) lines.insert(lines.begin() + last + 1, entry);
  }
  // One Store for the whole batch makes the update all-or-nothing.
  Store(lines);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& ident, int value) {
  WriteString(section, ident, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

void TIniFile::EraseSection(const std::string& section) {
  auto lines = Load();
  int header, end;
  FindSection(lines, section, header, end);
  if (header < 0) return;
  // Removes the header and its whole body, blank lines included, up to the next header; the file
  // is not rewritten when the section is absent.
  lines.erase(lines.begin() + header, lines.begin() + end);
  Store(lines);
}

void TIniFile::DeleteKey(const std::string& section, const std::string& ident) {
  auto lines = Load();
  int header, end;
  FindSection(lines, section, header, end);
  if (header < 0) return;
  std::string key, v;
  for (int i = header + 1; i < end; ++i) {
    // Only the first matching key is removed, and the file is written only when one was found.
    if (SplitEntry(lines[i], key, v) && SameText(key, ident)) {
      lines.erase(lines.begin() + i);
      Store(lines);
      return;
    }
  }
}
