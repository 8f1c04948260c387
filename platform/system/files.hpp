// Files and folders as the platform layer sees them: bounded reads, atomic writes, the user's folders.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace fremo::plat {

// Reads a whole regular file (links followed) of at most maxBytes bytes. None when it is missing, not a regular
// file, unreadable or larger than maxBytes. Never blocks on a FIFO or a device.
std::optional<std::string> readFileBounded(const std::string& path, std::size_t maxBytes);

// Whether the regular file (links followed) holds exactly `bytes`: read piece by piece and compared, without a copy
// of the whole file. False when it is missing, not a regular file or unreadable. Never blocks on a FIFO or a device.
bool fileHolds(const std::string& path, std::string_view bytes);

// Writes bytes to a new temporary file beside `path`, flushes it and renames it over `path`, so readers see the old
// or the new contents and never a part. A symbolic link at `path` is replaced, not followed. Throws
// std::system_error on failure (the temporary file is removed).
void writeFileAtomically(const std::string& path, const std::string& bytes);

// Removes a file; true when it was removed or did not exist.
bool removeFile(const std::string& path);

// The user's folders. HOME; $XDG_DATA_HOME else ~/.local/share; $XDG_CONFIG_HOME else ~/.config; $XDG_STATE_HOME
// else ~/.local/state; $XDG_CACHE_HOME else ~/.cache (relative XDG values are ignored, as the XDG rules say); $TMPDIR
// else /tmp.
std::string homeFolder();
std::string dataHomeFolder();
std::string configHomeFolder();
std::string stateHomeFolder();
std::string cacheHomeFolder();
std::string userTemporaryFolder();
// The state folder of a process whose environment holds these values of XDG_STATE_HOME and HOME (null: unset).
std::string stateHomeFolderFor(const char* xdgStateHome, const char* home);

// A new random (version 4) UUID in its standard text form: upper-case hexadecimal with hyphens.
std::string newUUID();

// The text of an errno value ("No such file or directory").
std::string errnoText(int error);

}  // namespace fremo::plat
