// Win32 files and the ANSI code page under LineFile.
#include <algorithm>
#include <memory>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "textfile/platform/platform_file.h"
#include "textfile/platform/win32.h"

namespace tintgrove::platform {

namespace {

// The API wants a NUL-terminated name; a name with a NUL inside would name
// some other file, so it names none.
bool usablePath(TextView path, std::wstring& name) {
  if (path.empty() || path.find(u'\0') != TextView::npos) return false;
  name = wide(path);
  return true;
}

FileProblem problemOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_DRIVE:
    case ERROR_DIRECTORY:
      return FileProblem::notFound;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return FileProblem::inUse;
    case ERROR_ACCESS_DENIED:
      return FileProblem::permissionDenied;
    case ERROR_WRITE_PROTECT:
      return FileProblem::readOnly;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return FileProblem::diskFull;
    case ERROR_FILE_TOO_LARGE:
      return FileProblem::tooLarge;
    case ERROR_PIPE_BUSY:
      return FileProblem::notRegular;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return FileProblem::notEnoughMemory;
    case ERROR_CRC:
    case ERROR_IO_DEVICE:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_GEN_FAILURE:
    case ERROR_NETNAME_DELETED:
    case ERROR_UNEXP_NET_ERR:
    case ERROR_SEM_TIMEOUT:
      return FileProblem::ioError;
    case ERROR_TOO_MANY_OPEN_FILES:
      return FileProblem::tooManyOpenFiles;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
      return FileProblem::nameTooLong;
    case ERROR_CANT_RESOLVE_FILENAME:
    case ERROR_TOO_MANY_LINKS:
      return FileProblem::tooManyLinks;
    case ERROR_NOT_SUPPORTED:
      return FileProblem::notSupported;
    default:
      return FileProblem::other;
  }
}

// Access is denied to folders as to protected files: tell them apart.
FileProblem openProblem(const std::wstring& name) {
  const DWORD error = ::GetLastError();
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return FileProblem::notRegular;
  }
  return problemOf(error);
}

// Names that Windows gives to devices whatever the folder or extension:
// a file of such a name cannot be made.
bool isDeviceName(std::wstring_view fileName) {
  std::wstring stem(fileName.substr(0, fileName.find(L'.')));
  while (!stem.empty() && (stem.back() == L' ' || stem.back() == L':')) stem.pop_back();
  for (wchar_t& c : stem) {
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  }
  for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
    if (stem == device) return true;
  }
  // COM0 to COM9 and LPT0 to LPT9, with the superscript digits as well.
  if (stem.size() == 4 && (stem.compare(0, 3, L"COM") == 0 || stem.compare(0, 3, L"LPT") == 0)) {
    const wchar_t digit = stem[3];
    return (digit >= L'0' && digit <= L'9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
  }
  return false;
}

std::size_t fileNameStart(std::wstring_view name) {
  const auto separator = name.find_last_of(L"\\/:");
  return separator == std::wstring_view::npos ? 0 : separator + 1;
}

FileIdentity identityOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(handle, &info) == 0) return {};
  return {true, info.dwVolumeSerialNumber,
          (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

}  // namespace

// ---- The open file ----

struct File::Native {
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool writing = false;
  // Writing: the file whose place the new version takes, and its name while
  // written (none where the target itself is written in place).
  std::wstring target;
  std::wstring temporary;
  bool inPlace = false;
  bool replacing = false;                      // an old file is there to be replaced
  DWORD attributes = INVALID_FILE_ATTRIBUTES;  // the old file's, for the new one
  std::optional<std::uint64_t> sizeAtOpening;  // reading: as the open found it

  ~Native() {
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    if (!temporary.empty()) ::DeleteFileW(temporary.c_str());
  }
};

File::File() noexcept = default;
File::File(std::unique_ptr<Native> native) : native_(std::move(native)) {}
File::File(File&& other) noexcept = default;
File& File::operator=(File&& other) noexcept = default;
File::~File() = default;

void File::discard() { native_.reset(); }

Result<File> File::openForReading(TextView path) {
  const auto failed = [&](FileProblem kind) { return Failure{kind, Step::open, Text(path)}; };
  std::wstring name;
  if (!usablePath(path, name)) return failed(FileProblem::notFound);
  // Shared with other readers; writers stay out while it is read.
  HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return failed(openProblem(name));
  auto native = std::make_unique<Native>();
  native->handle = handle;
  // Pipes, consoles and devices could block the run or never end.
  if (::GetFileType(handle) != FILE_TYPE_DISK) return failed(FileProblem::notRegular);
  // Writers stay out while it is open: the size holds.
  if (LARGE_INTEGER size{}; ::GetFileSizeEx(handle, &size) && size.QuadPart >= 0) {
    native->sizeAtOpening = static_cast<std::uint64_t>(size.QuadPart);
  }
  return File(std::move(native));
}

Result<File> File::createForWriting(TextView path, std::span<const SourceFile> sources) {
  const auto failed = [&](FileProblem kind) { return Failure{kind, Step::open, Text(path)}; };
  // Telling what is there costs an open of its own here, made only when asked.
  if (!sources.empty()) {
    if (const FileProblem source = sourceProblem(fileIdentity(path), sources);
        source != FileProblem::none) {
      return failed(source);
    }
  }
  auto file = std::make_unique<Native>();
  file->writing = true;
  if (!usablePath(path, file->target)) return failed(FileProblem::notFound);
  const std::wstring& name = file->target;
  const std::size_t nameStart = fileNameStart(name);
  // "\\.\" names a device or a pipe, never a file.
  if (name.rfind(L"\\\\.\\", 0) == 0 || isDeviceName(std::wstring_view(name).substr(nameStart))) {
    return failed(FileProblem::notRegular);
  }
  // The old file must be a disk file that we may write and that nobody holds.
  HANDLE old = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (old == INVALID_HANDLE_VALUE) {
    if (const FileProblem problem = openProblem(name); problem != FileProblem::notFound) {
      return failed(problem);
    }
  } else {
    file->replacing = true;
    file->attributes = ::GetFileAttributesW(name.c_str());
    const bool disk = ::GetFileType(old) == FILE_TYPE_DISK;
    ::CloseHandle(old);
    if (!disk) return failed(FileProblem::notRegular);
  }

  // The new file, in the same folder so that it can take the old one's place.
  std::wstring folder = name.substr(0, nameStart);
  if (folder.empty()) folder = L".";
  wchar_t temporary[MAX_PATH + 1] = {};
  DWORD error = ERROR_SUCCESS;
  if (::GetTempFileNameW(folder.c_str(), L"tgv", 0, temporary) != 0) {
    file->temporary = temporary;
    file->handle =
        ::CreateFileW(temporary, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr);
    if (file->handle == INVALID_HANDLE_VALUE) error = ::GetLastError();
  } else {
    error = ::GetLastError();
  }
  if (file->handle != INVALID_HANDLE_VALUE) return File(std::move(file));
  // Only a folder that refuses new files is a reason to write the old file in
  // place; anything else fails with its reason.
  if (error != ERROR_ACCESS_DENIED || !file->replacing) return failed(problemOf(error));
  ::DeleteFileW(file->temporary.c_str());
  file->temporary.clear();
  file->handle =
      ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr);
  if (file->handle == INVALID_HANDLE_VALUE) return failed(openProblem(name));
  file->inPlace = true;
  return File(std::move(file));
}

Result<std::size_t> File::read(unsigned char* into, std::size_t size) {
  DWORD got = 0;
  const auto wanted = static_cast<DWORD>(std::min(size, kLargestPiece));
  if (!::ReadFile(native_->handle, into, wanted, &got, nullptr)) {
    return Failure{problemOf(::GetLastError()), Step::read, {}};
  }
  return std::size_t{got};
}

Result<std::size_t> File::readAt(std::uint64_t offset, unsigned char* into, std::size_t size) {
  DWORD got = 0;
  const auto wanted = static_cast<DWORD>(std::min(size, kLargestPiece));
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  if (!::ReadFile(native_->handle, into, wanted, &got, &at)) {
    // Past the end, a read at an offset fails where a plain read gives 0.
    const DWORD error = ::GetLastError();
    if (error == ERROR_HANDLE_EOF) return std::size_t{0};
    return Failure{problemOf(error), Step::read, {}};
  }
  return std::size_t{got};
}

std::optional<std::uint64_t> File::sizeAtOpening() const {
  return native_ ? native_->sizeAtOpening : std::nullopt;
}

Result<void> File::write(const unsigned char* bytes, std::size_t size) {
  while (size > 0) {
    const auto piece = static_cast<DWORD>(std::min(size, kLargestPiece));
    DWORD put = 0;
    // A short write is a failed write: the rest would land out of order.
    if (!::WriteFile(native_->handle, bytes, piece, &put, nullptr)) {
      return Failure{problemOf(::GetLastError()), Step::write, {}};
    }
    if (put != piece) return Failure{FileProblem::diskFull, Step::write, {}};
    bytes += piece;
    size -= piece;
  }
  return {};
}

bool File::seekBackOne() {
  // With the high part given, a position past 4 GiB is not taken for an error.
  LONG high = -1;
  const DWORD low = ::SetFilePointer(native_->handle, -1, &high, FILE_CURRENT);
  return low != INVALID_SET_FILE_POINTER || ::GetLastError() == NO_ERROR;
}

FileIdentity File::identity() const {
  return native_ && !native_->writing ? identityOf(native_->handle) : FileIdentity();
}

Result<void> File::commit() {
  if (!native_) return Failure{FileProblem::other, Step::write, {}};
  const std::unique_ptr<Native> file = std::move(native_);
  const auto fail = [](DWORD error) -> Result<void> {
    // `file` goes: closed, its temporary file deleted.
    return Failure{problemOf(error), Step::write, {}};
  };
  // What replaces an old file reaches the disk before it does: a power cut
  // after the move then finds one or the other whole.
  if (file->writing && file->replacing && !file->inPlace && !::FlushFileBuffers(file->handle)) {
    return fail(::GetLastError());
  }
  // Never moved after a failed close: the data may not all be there.
  if (!::CloseHandle(std::exchange(file->handle, INVALID_HANDLE_VALUE))) {
    if (!file->writing) return {};
    return fail(::GetLastError());
  }
  if (!file->writing || file->inPlace) return {};
  // One step that replaces the old file, with no moment without one under
  // its name, and that is on the disk when it returns.
  const wchar_t* to = file->target.c_str();
  if (!::MoveFileExW(file->temporary.c_str(), to,
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return fail(::GetLastError());
  }
  file->temporary.clear();
  if (file->attributes != INVALID_FILE_ATTRIBUTES) {
    // A hidden or system include stays one.
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD now = ::GetFileAttributesW(to);
    if (now != INVALID_FILE_ATTRIBUTES && (now & kKept) != (file->attributes & kKept)) {
      ::SetFileAttributesW(to, (now & ~kKept) | (file->attributes & kKept));
    }
  }
  return {};
}

// A file open for reading here, shared without FILE_SHARE_DELETE, keeps
// MoveFileEx from replacing it.
bool filesMayBeReadAhead() { return false; }

FileIdentity fileIdentity(TextView path) {
  std::wstring name;
  if (!usablePath(path, name)) return {};
  // No access asked: a file held unshared can still be identified.
  HANDLE handle =
      ::CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {};
  const FileIdentity identity = identityOf(handle);
  ::CloseHandle(handle);
  return identity;
}

TextView folderSeparators() { return u"\\/"; }

Text absolutePath(TextView path) {
  // A full path stays as given: the system would turn one that ends in a
  // device name into the device's own name.
  const auto separator = [&](std::size_t i) {
    return i < path.size() && (path[i] == u'\\' || path[i] == u'/');
  };
  if ((separator(0) && separator(1)) || (path.size() > 2 && path[1] == u':' && separator(2))) {
    return Text(path);
  }
  std::wstring name;
  if (!usablePath(path, name)) return {};
  const DWORD size = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (size == 0) return {};
  std::wstring full(size, L'\0');
  const DWORD used = ::GetFullPathNameW(name.c_str(), size, full.data(), nullptr);
  if (used == 0 || used >= size) return {};
  full.resize(used);
  return fromWide(full);
}

// The system makes a path absolute without asking the kernel, and knows
// each drive's own working folder: nothing to keep.
Text AbsolutePaths::of(TextView path) { return absolutePath(path); }

Text programFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD used = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (used == 0) return {};
    if (used < path.size()) {
      path.resize(used);
      break;
    }
    path.resize(path.size() * 2);
  }
  const auto separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? Text() : fromWide(path.substr(0, separator));
}

}  // namespace tintgrove::platform
