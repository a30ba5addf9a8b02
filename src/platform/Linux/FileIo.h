#pragma once
// Low-level helpers of the platform layer's file operations.
#include <cstddef>
#include <functional>

namespace TUL::FileIo {

// Writes every byte, repeating interrupted and partial writes.
bool writeAll(int fd, const void* data, size_t size);

// Writes a file so that readers see either the old or the whole new
// content: fill() writes into a fresh temporary file in the same folder,
// which is flushed to disk and renamed over path. An existing file's
// permissions carry over; a new file gets 0666 reduced by the umask. On
// any failure the temporary file is removed, the old file stays, errno
// holds the first failure and the result is false.
bool writeAtomically(const char* path, const std::function<bool(int fd)>& fill);

} // namespace TUL::FileIo
