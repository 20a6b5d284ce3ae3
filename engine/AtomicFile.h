#pragma once
// Files replaced as a whole: a reader (or the next start after a crash) sees either the old content or the new one,
// never a part.
//
// The new content goes to a temporary file in the same folder (".<name>.tmp-XXXXXX", created with mode 0600), is
// flushed to the disk (fsync), gets its final mode and is renamed over the target; then the folder itself is flushed
// so that the rename survives a power cut. On any failure the temporary file is removed and the target is untouched.
//
// Thread safety: distinct objects are independent; one AtomicFileWriter is used by one thread at a time (the
// downloader hands it from the HTTP worker to nobody else).

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace engine {

class AtomicFileWriter
{
public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter(); // discards an uncommitted file
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Creates the temporary file beside `target`. `mode` is the mode the target gets on commit. Fails (false, with a
    // reason in `error`) when the folder does not exist or is not writable.
    bool open(const std::string& target, mode_t mode, std::string* error);
    bool isOpen() const { return fd_ >= 0; }

    // Appends bytes; false (and the writer unusable) on a write error such as a full disk or a file-size limit.
    bool write(const void* data, std::size_t size);
    std::size_t written() const { return written_; }

    // Flushes, sets the mode and renames the file over the target. False on failure; the target is then unchanged.
    bool commit(std::string* error);
    // Removes the temporary file (nothing to do after commit).
    void discard();

    // The temporary file's path while open (tests check that nothing is left behind).
    const std::string& temporaryPath() const { return tempPath_; }

private:
    int fd_ = -1;
    bool failed_ = false;
    int writeErrno_ = 0;
    std::size_t written_ = 0;
    mode_t mode_ = 0600;
    std::string target_;
    std::string tempPath_;
};

// Writes `bytes` to `path` through an AtomicFileWriter. False (reason in `error`, which may be null) on failure, in
// which case the old file is left as it was.
bool writeFileAtomically(const std::string& path, std::string_view bytes, mode_t mode, std::string* error);

// Reads a whole regular file of at most `maxBytes` bytes. False when it does not exist, is not a regular file, is
// larger, or cannot be read.
bool readSmallFile(const std::string& path, std::size_t maxBytes, std::string& out);

} // namespace engine
