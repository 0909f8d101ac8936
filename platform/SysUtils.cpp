#include "platform/SysUtils.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  return DirectoryExists(path);
}

bool DeleteFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0;
}

bool DirectoryWritable(const std::string& path) {
  return DirectoryExists(path) && ::access(path.c_str(), W_OK | X_OK) == 0;
}

std::string ExtractFilePath(const std::string& path) {
  const auto pos = path.find_last_of('/');
  return pos == std::string::npos ? std::string() : path.substr(0, pos + 1);
}

std::string ExtractFileName(const std::string& path) {
  const auto pos = path.find_last_of('/');
  return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string ExtractFileExt(const std::string& path) {
  const std::string name = ExtractFileName(path);
  const auto pos = name.find_last_of('.');
  return pos == std::string::npos ? std::string() : name.substr(pos);
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return std::string(s.substr(b, e - b));
}

std::string IncludeTrailingPathDelimiter(const std::string& path) {
  if (!path.empty() && path.back() == '/') return path;
  return path + '/';
}

std::string FinalPath(const std::string& path) {
  std::string current = path;
  // A loop of links ends at the limit the kernel itself keeps, on one of its links.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<size_t>(n) >= target.size()) return current;
    std::string next(target.data(), static_cast<size_t>(n));
    if (next.empty()) return current;
    current = next.front() == '/' ? next : ExtractFilePath(current) + next;
  }
  return current;
}

bool IsReadOnlyFile(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  if ((st.st_mode & S_IWUSR) == 0) return true;
  // AT_EACCESS checks with the effective (file-system) user, the one that would do the write.
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

int OpenRegularFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw EFileError("Cannot open file \"" + path + "\". " + std::strerror(errno));
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw EFileError(ExtractFileName(path) + " is not a picture file.");
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path, uint64_t maxBytes) {
  const int fd = OpenRegularFile(path);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    throw EFileError("Cannot read file \"" + path + "\". " + std::strerror(err));
  }
  if (static_cast<uint64_t>(st.st_size) > maxBytes) {
    ::close(fd);
    throw EFileError("The file \"" + path + "\" is too large.");
  }
  std::vector<uint8_t> data(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      ::close(fd);
      throw EFileError("Cannot read file \"" + path + "\". " + std::strerror(err));
    }
    if (n == 0) break;  // the file shrank meanwhile
    done += static_cast<size_t>(n);
  }
  data.resize(done);
  ::close(fd);
  return data;
}

void RefuseReadOnlyFile(const std::string& path) {
  if (IsReadOnlyFile(FinalPath(path))) throw EFileError(ExtractFileName(path) + " is read-only.");
}

std::string SaveTarget(const std::string& path) {
  const std::string target = FinalPath(path);
  const std::string name = ExtractFileName(path);
  struct stat st;
  if (::lstat(target.c_str(), &st) != 0) return target;  // made new, or the write says why not
  // Following the links ended on a link: they go round in a circle. Renaming over that link
  // would replace it with a file and break the circle somewhere the user never chose.
  if (S_ISLNK(st.st_mode)) throw EFileError(name + " is a link that leads back to itself.");
  // A FIFO, a socket or a device is something else that happens to bear the name: as root, a
  // link to /dev/null would otherwise be replaced by a picture.
  if (!S_ISREG(st.st_mode)) throw EFileError(name + " is not a picture file.");
  RefuseReadOnlyFile(path);
  return target;
}

void WriteFileAtomic(const std::string& path, const void* data, size_t size, bool Replace) {
  // Replacing follows a link to the file it finally names, so the picture it points to is the one
  // written and the link stays; a new file never goes through a link that is already there.
  const std::string target = Replace ? SaveTarget(path) : path;
  struct stat old;
  const bool existed = ::lstat(target.c_str(), &old) == 0;
  const char* const unchanged = existed ? "The file on disk is unchanged." : "No file was made.";
  // Every failure below happens before the rename, so the file on disk is as it was.
  auto failure = [&](const char* what, int err) {
    return EFileError(std::string(what) + " \"" + path + "\". " + std::strerror(err) + ".\n" +
                      unchanged);
  };
  std::string folder = ExtractFilePath(target);
  if (folder.empty()) folder = "./";
  // Refused for want of the folder's permission: making the temporary file in a folder the user
  // may not write, or renaming over another user's file in a sticky folder such as /tmp. The file
  // itself may exist and be writable, so the folder is what the user must hear about.
  auto folderRefuses = [](int err) { return err == EACCES || err == EPERM; };
  auto folderFailure = [&]() {
    return EFileError("The folder \"" + folder + "\" does not allow \"" + ExtractFileName(target) +
                      "\" to be saved there.\n" + unchanged);
  };
  // A short name: the target's name may be up to the 255 bytes a name can have. mkstemp makes a
  // new file of a name nobody chose beforehand (O_EXCL), so nothing planted in the folder is
  // followed or overwritten.
  std::string tmpl = folder + ".vemla-XXXXXX";
  const int fd = ::mkstemp(tmpl.data());
  if (fd < 0) {
    const int err = errno;
    throw folderRefuses(err) ? folderFailure() : failure("Cannot create file", err);
  }
  const std::string tmp = tmpl;
  auto fail = [&](const char* what) {
    const int err = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    throw failure(what, err);
  };
  const auto* p = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOSPC;
    if (n <= 0) fail("Cannot write file");
    done += static_cast<size_t>(n);
  }
  if (Replace && existed && S_ISREG(old.st_mode)) {
    // The replaced file's owner and group stay, so root saving a user's picture leaves it theirs.
    // Root may give any; another user only a group of its own, and a refusal leaves the
    // temporary file's. Then its permissions, since a change of owner may clear mode bits.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, uid_t(-1), old.st_gid);
    ::fchmod(fd, old.st_mode & 07777);
  } else {
    // A new file gets the usual 0666 & ~umask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
  }
  if (::fsync(fd) != 0) fail("Cannot write file");
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    throw failure("Cannot write file", err);
  }
  const bool placed =
      Replace ? ::rename(tmp.c_str(), target.c_str()) == 0 : RenameNoReplace(tmp, target);
  if (!placed) {
    const int err = errno;
    ::unlink(tmp.c_str());
    throw folderRefuses(err) ? folderFailure() : failure("Cannot create file", err);
  }
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
  // A file system without the flag: a hard link never replaces a file either.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

namespace {

std::string& AppFolderRef() {
  static std::string folder;
  return folder;
}

std::string ExecutableFolder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return IncludeTrailingPathDelimiter(fs::current_path().string());
  return IncludeTrailingPathDelimiter(exe.parent_path().string());
}

std::string HomeSub(const char* xdgVar, const char* fallback) {
  if (const char* x = std::getenv(xdgVar); x && *x) return IncludeTrailingPathDelimiter(x);
  const char* home = std::getenv("HOME");
  return IncludeTrailingPathDelimiter(std::string(home && *home ? home : "/tmp") + "/" + fallback);
}

}  // namespace

const std::string& AppFolder() {
  std::string& f = AppFolderRef();
  if (f.empty()) f = ExecutableFolder();
  return f;
}

void SetAppFolder(const std::string& folder) {
  AppFolderRef() = IncludeTrailingPathDelimiter(folder);
}

std::string TempFolder() {
  std::string folder = AppFolder() + "temp/";
  if (DirectoryWritable(folder) || (DirectoryWritable(AppFolder()) && ForceDirectories(folder)))
    return folder;
  folder = HomeSub("XDG_CACHE_HOME", ".cache") + "vemla/temp/";
  ForceDirectories(folder);
  return folder;
}

std::string ConfigFolder() {
  if (DirectoryWritable(AppFolder())) return AppFolder();
  std::string folder = HomeSub("XDG_CONFIG_HOME", ".config") + "vemla/";
  ForceDirectories(folder);
  return folder;
}

std::string FindResourceFile(const std::string& base, const std::string& relative) {
  std::string current = IncludeTrailingPathDelimiter(base);
  std::vector<std::string> names;
  std::string part;
  for (char c : relative) {
    if (c == '/' || c == '\\') {
      if (!part.empty()) names.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) names.push_back(part);
  std::string result = current;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& want = names[i];
    std::string found;
    struct stat st;
    if (::stat((result + want).c_str(), &st) == 0) {
      found = want;
    } else if (DIR* d = ::opendir(result.c_str())) {
      const std::string lw = LowerCase(want);
      while (dirent* e = ::readdir(d)) {
        if (LowerCase(e->d_name) == lw) {
          found = e->d_name;
          break;
        }
      }
      ::closedir(d);
    }
    if (found.empty()) {
      // Nothing matches: hand back the path as asked for, so the error names it.
      std::string asked = IncludeTrailingPathDelimiter(base);
      for (size_t j = 0; j < names.size(); ++j) asked += (j ? "/" : "") + names[j];
      return asked;
    }
    result += found;
    if (i + 1 < names.size()) result += '/';
  }
  return result;
}

uint64_t TotalPhysicalMemory() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long size = ::sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || size <= 0) return 0;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(size);
}
