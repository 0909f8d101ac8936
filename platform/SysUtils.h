// Exceptions, files and folders, the program folder and memory facts.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The base of every error the program reports to the user: its text is shown as it stands.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

// A file could not be created, written, read or renamed.
class EFileError : public Exception {
 public:
  using Exception::Exception;
};

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// Creates the folder and its parents; true when it exists afterwards.
bool ForceDirectories(const std::string& path);
bool DeleteFile(const std::string& path);
// Whether a file can be created in the folder.
bool DirectoryWritable(const std::string& path);

// "/a/b/c.jpg" -> "/a/b/"; "c.jpg" -> "".
std::string ExtractFilePath(const std::string& path);
// "/a/b/c.jpg" -> "c.jpg".
std::string ExtractFileName(const std::string& path);
// "/a/b/c.jpg" -> ".jpg"; no dot in the name -> "".
std::string ExtractFileExt(const std::string& path);
std::string LowerCase(std::string_view s);
std::string UpperCase(std::string_view s);
std::string Trim(std::string_view s);
std::string IncludeTrailingPathDelimiter(const std::string& path);

// The file a path finally names: symbolic links are followed to their last target, which need not
// exist yet (a link to a file about to be written). A path that is no link comes back as it is.
// Writing through the result changes the picture a link points to and keeps the link. A loop of
// links ends at the limit the kernel itself keeps, on a link: SaveTarget refuses that.
std::string FinalPath(const std::string& path);
// True when a file exists at path and it is read-only: its owner has no write bit, which binds
// every user, root included (root may write anything, so the bit is the owner's only word), or
// its permissions forbid this user to write it. A program that replaces or deletes a file asks
// first, since a rename over a file needs only the folder's permission and would replace a file
// its owner protected.
bool IsReadOnlyFile(const std::string& path);

// Opens a file for reading when it is a regular file, and only then. The open never waits: a FIFO
// or a device named like a picture would otherwise hold the program until something writes to it.
// The type is checked on the opened file before a byte is read, and anything else is refused at
// once with EFileError("<name> is not a picture file."). Returns the descriptor, in blocking mode,
// for the caller to close; a file that can't be opened throws EFileError with the reason.
int OpenRegularFile(const std::string& path);
// Reads a whole regular file (OpenRegularFile); throws EFileError with the reason when it can't,
// or when it is larger than maxBytes.
std::vector<uint8_t> ReadFileBytes(const std::string& path, uint64_t maxBytes);
// Throws EFileError("<name> is read-only.") when the file path finally names (FinalPath) exists
// and is read-only (IsReadOnlyFile); name is the name in path.
void RefuseReadOnlyFile(const std::string& path);
// The file that saving to path writes: FinalPath(path), once it is clear that it may be replaced.
// Throws EFileError naming the name in path when path is a loop of links ("<name> is a link that
// leads back to itself."), when what it finally names exists and is no regular file ("<name> is
// not a picture file.": a FIFO, a socket, a device or a folder is never replaced by a file), or
// when that file is read-only (RefuseReadOnlyFile). A target that does not exist yet is fine.
std::string SaveTarget(const std::string& path);
// Writes the bytes to a temporary file with a short, unique name in the target's folder (created
// new, never through a link) and renames it over the target only when everything was written and
// flushed; on failure the old file is left whole and EFileError says so, naming the folder when
// it is the folder that does not allow the file to be made or replaced. A replaced file keeps its
// permissions, and its owner and group as far as this user may give them. A link is followed to
// its final target, which is written, and stays a link; what may not be replaced is refused before
// anything is written (SaveTarget). With Replace false an existing file or link at path is never
// replaced: the write fails instead (the batch tools' new files).
void WriteFileAtomic(const std::string& path, const void* data, size_t size, bool Replace = true);
// Renames without ever replacing a file; false with errno set when it could not.
bool RenameNoReplace(const std::string& from, const std::string& to);

// The program folder, with its trailing '/': the folder of the executable, unless a test has set
// another one.
const std::string& AppFolder();
void SetAppFolder(const std::string& folder);

// The folder for scratch files ("temp/"): beside the program when that folder is writable,
// otherwise in the user's cache folder. Created when missing.
std::string TempFolder();
// The folder for the program's settings files: the program folder when writable, otherwise the
// user's config folder.
std::string ConfigFolder();

// Finds a resource file below base by matching each name of the relative path (separated by '/'
// or '\\') without regard to case, so "texture/brick c.ssl" finds "Texture/Brick C.ssl". Returns
// the real path, or base + relative as given when nothing matches.
std::string FindResourceFile(const std::string& base, const std::string& relative);

// Total physical memory of the machine in bytes (64-bit, no 4 GB cap).
uint64_t TotalPhysicalMemory();
