/*
 * Replaces files by writing a temporary sibling and renaming it over the target, and reads back
 * small files whole. An AtomicFileWriter goes through open, any number of writes, then commit; the
 * descriptor and the temporary path together record what is still to be cleaned up. A write error
 * is only remembered, and commit turns it into a failure with the saved errno. Dropping the writer
 * at any point before a successful commit removes the temporary file.
 */
#include "engine/AtomicFile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

// Gives the folder part without its slash: "a/b.txt" gives "a", "b.txt" gives "." and "/b.txt"
// gives "/". The temporary file must share the target's folder because rename cannot cross file
// systems.
std::string folderOf(const std::string& path)
{
    auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string baseOf(const std::string& path)
{
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Takes the errno value as an argument so that it is read at the call, before building the message
// or cleaning up can change it.
void setError(std::string* error, const char* what, int err)
{
    if (error != nullptr) {
        *error = std::string(what) + ": " + std::strerror(err);
    }
}

// Flushes a folder's entry list so that a rename in it is on the disk. Failure is not fatal: some file systems refuse
// fsync on folders, and the file itself is already safe.
void syncFolder(const std::string& folder)
{
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

} // namespace

AtomicFileWriter::~AtomicFileWriter()
{
    discard();
}

bool AtomicFileWriter::open(const std::string& target, mode_t mode, std::string* error)
{
    // A writer can be reused: an uncommitted earlier file is dropped before the state is reset.
    discard();
    if (target.empty() || target.back() == '/') {
        setError(error, "no file name", EINVAL);
        return false;
    }
    target_ = target;
    mode_ = mode;
    failed_ = false;
    writeErrno_ = 0;
    written_ = 0;
    // The template must end in the six X characters; mkostemp overwrites them in place, so
    // afterwards this string is the real path kept in tempPath_.
    std::string pattern = folderOf(target) + "/." + baseOf(target) + ".tmp-XXXXXX";
    // mkstemp creates the file with mode 0600 and O_EXCL: nobody else can have it open.
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        setError(error, "cannot create a temporary file", errno);
        return false;
    }
    fd_ = fd;
    tempPath_ = pattern;
    return true;
}

bool AtomicFileWriter::write(const void* data, std::size_t size)
{
    // After one error every later write is refused, so a file with a gap in the middle can never
    // be committed.
    if (fd_ < 0 || failed_) {
        return false;
    }
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // The system may accept fewer bytes than asked, so the loop advances by what was taken.
        // With 10 bytes and a first result of 4, the next call offers the remaining 6.
        ssize_t n = ::write(fd_, p, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            writeErrno_ = errno;
            failed_ = true;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
        written_ += static_cast<std::size_t>(n);
    }
    return true;
}

bool AtomicFileWriter::commit(std::string* error)
{
    if (fd_ < 0) {
        setError(error, "no file open", EBADF);
        return false;
    }
    if (failed_) {
        setError(error, "write failed", writeErrno_);
        discard();
        return false;
    }
    // The data must reach the disk before the rename; otherwise a power cut could leave the new
    // name pointing at incomplete content.
    if (::fsync(fd_) != 0) {
        setError(error, "cannot flush the file", errno);
        discard();
        return false;
    }
    if (::fchmod(fd_, mode_) != 0) {
        setError(error, "cannot set the file mode", errno);
        discard();
        return false;
    }
    int fd = fd_;
    // Cleared before the result of close is known, so that no later discard closes the same
    // descriptor number twice.
    fd_ = -1;
    if (::close(fd) != 0) {
        setError(error, "cannot close the file", errno);
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
        return false;
    }
    if (::rename(tempPath_.c_str(), target_.c_str()) != 0) {
        setError(error, "cannot replace the file", errno);
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
        return false;
    }
    // The temporary name no longer exists after the rename; forgetting it keeps the destructor
    // from trying to unlink it.
    tempPath_.clear();
    syncFolder(folderOf(target_));
    return true;
}

void AtomicFileWriter::discard()
{
    // The two parts are checked separately, which makes repeated calls harmless and leaves nothing
    // to do after a commit.
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
    }
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, mode_t mode, std::string* error)
{
    AtomicFileWriter writer;
    if (!writer.open(path, mode, error)) {
        return false;
    }
    // A failed write makes commit() report it and remove the temporary file.
    writer.write(bytes.data(), bytes.size());
    return writer.commit(error);
}

bool readSmallFile(const std::string& path, std::size_t maxBytes, std::string& out)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat st
    {};
    // The checks use the open descriptor rather than the path, so they describe the very file that
    // is read below.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return false;
    }
    std::string data;
    data.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < data.size()) {
        ssize_t n = ::read(fd, data.data() + got, data.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero means the file ended before its reported size; the size check below then turns the
        // short read into a failure.
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got != data.size()) {
        return false;
    }
    // The caller's string is assigned only here, so it keeps its old value on every failure.
    out = std::move(data);
    return true;
}

} // namespace engine
