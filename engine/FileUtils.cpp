/*
 * Turns resource names into full paths by trying them against search paths and root folders, and
 * reads whole files through the result. Lookups go through resolveLocked, which expects mutex_ to
 * be held because it walks the roots and paths that the setters change. The user's data folder is
 * worked out separately, from the environment, and uses none of that state.
 */
#include "engine/FileUtils.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace engine {

namespace {

bool isAbsolute(const std::string& p)
{
    return !p.empty() && p[0] == '/';
}

// Puts exactly one slash between the parts when `a` does not end in one: "/r" and "a.png" give
// "/r/a.png", as do "/r/" and "a.png". An empty part adds no slash, which lets an empty search
// path stand for the root itself.
std::string join(const std::string& a, const std::string& b)
{
    if (a.empty()) {
        return b;
    }
    if (b.empty()) {
        return a;
    }
    return a.back() == '/' ? a + b : a + "/" + b;
}

// stat follows symbolic links, so a link to a regular file counts as a file. Devices, sockets and
// pipes match neither kind.
bool statIs(const std::string& path, bool directory)
{
    struct stat st = {};
    if (::stat(path.c_str(), &st) != 0) {
        return false;
    }
    return directory ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
}

std::string defaultRoot()
{
    // The environment value is taken without checking that the folder exists; an empty value
    // counts as unset.
    if (const char* env = std::getenv("VELMORA_RESOURCES"); env != nullptr && *env != '\0') {
        return env;
    }
#ifdef VELMORA_SOURCE_RESOURCES
    if (statIs(VELMORA_SOURCE_RESOURCES, true)) {
        return VELMORA_SOURCE_RESOURCES;
    }
#endif
    return ".";
}

} // namespace

FileUtils& FileUtils::shared()
{
    static FileUtils instance;
    return instance;
}

// The single empty search path makes names resolve directly under the roots until other paths are
// set. With no search path at all, no relative name would be found.
FileUtils::FileUtils() : root_(defaultRoot()), paths_{""}
{
#ifdef VELMORA_GENERATED_RESOURCES
    if (statIs(VELMORA_GENERATED_RESOURCES, true)) {
        extraRoots_.emplace_back(VELMORA_GENERATED_RESOURCES);
    }
#endif
}

void FileUtils::setSearchPaths(std::vector<std::string> paths)
{
    std::lock_guard lock(mutex_);
    paths_ = std::move(paths);
}

void FileUtils::addSearchPath(const std::string& path, bool front)
{
    std::lock_guard lock(mutex_);
    if (front) {
        paths_.insert(paths_.begin(), path);
    } else {
        paths_.push_back(path);
    }
}

std::vector<std::string> FileUtils::searchPaths() const
{
    std::lock_guard lock(mutex_);
    return paths_;
}

void FileUtils::setResourceRoot(const std::string& root)
{
    std::lock_guard lock(mutex_);
    root_ = root;
}

std::string FileUtils::resourceRoot() const
{
    std::lock_guard lock(mutex_);
    return root_;
}

void FileUtils::addResourceRoot(const std::string& root)
{
    std::lock_guard lock(mutex_);
    if (!root.empty()) {
        extraRoots_.push_back(root);
    }
}

std::vector<std::string> FileUtils::extraResourceRoots() const
{
    std::lock_guard lock(mutex_);
    return extraRoots_;
}

std::string FileUtils::resolveLocked(const std::string& name, bool directory) const
{
    if (name.empty()) {
        return {};
    }
    if (isAbsolute(name)) {
        return statIs(name, directory) ? name : std::string();
    }
    for (const auto& path : paths_) {
        // An absolute search path stands alone: neither the resource root nor the extra roots are
        // put before it.
        if (isAbsolute(path)) {
            std::string candidate = join(path, name);
            if (statIs(candidate, directory)) {
                return candidate;
            }
            continue;
        }
        std::string candidate = join(join(root_, path), name);
        if (statIs(candidate, directory)) {
            return candidate;
        }
        // The extra roots are tried before the next search path. With root "/r", extra root "/x"
        // and paths "" and "Games", "a.png" is tried as "/r/a.png", "/x/a.png", "/r/Games/a.png",
        // then "/x/Games/a.png".
        for (const auto& extra : extraRoots_) {
            candidate = join(join(extra, path), name);
            if (statIs(candidate, directory)) {
                return candidate;
            }
        }
    }
    return {};
}

std::string FileUtils::fullPathForFilename(const std::string& name) const
{
    std::lock_guard lock(mutex_);
    return resolveLocked(name, false);
}

bool FileUtils::isFileExist(const std::string& name) const
{
    // Takes no lock here, since fullPathForFilename locks mutex_ itself and a std::mutex must not
    // be locked twice by one thread.
    return !fullPathForFilename(name).empty();
}

bool FileUtils::isDirectoryExist(const std::string& name) const
{
    std::lock_guard lock(mutex_);
    return !resolveLocked(name, true).empty();
}

std::optional<std::vector<std::uint8_t>> FileUtils::getDataFromFile(const std::string& name) const
{
    // The lock is released once the path is found, so a slow read does not hold up other threads.
    // An empty file gives an empty vector, not nullopt.
    std::string path = fullPathForFilename(name);
    if (path.empty()) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<std::string> FileUtils::getStringFromFile(const std::string& name) const
{
    std::string path = fullPathForFilename(name);
    if (path.empty()) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void FileUtils::setResourceKey(std::string key)
{
    std::lock_guard lock(mutex_);
    resourceKey_ = std::move(key);
}

bool FileUtils::hasResourceKey() const
{
    std::lock_guard lock(mutex_);
    return !resourceKey_.empty();
}

std::string FileUtils::writablePath() const
{
    std::string base;
    // A relative value is passed over like an unset one, so the folder never depends on the
    // current directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && isAbsolute(xdg)) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && isAbsolute(home)) {
        base = join(home, ".local/share");
    } else {
        return {};
    }
    std::string dir = join(base, "velmora");
    // Create the parents as needed; the application folder itself is private to the user.
    std::string partial;
    // Starts at 1 to skip the leading slash. For "/home/u/.local/share" it makes "/home",
    // "/home/u", "/home/u/.local" and then the whole base. mkdir results are ignored because
    // existing folders make it fail.
    for (std::size_t pos = 1; pos <= base.size(); ++pos) {
        if (pos == base.size() || base[pos] == '/') {
            partial = base.substr(0, pos);
            ::mkdir(partial.c_str(), 0755);
        }
    }
    ::mkdir(dir.c_str(), 0700);
    // This check decides the outcome for all the mkdir calls above: the path is returned only if
    // the folder is really there.
    return statIs(dir, true) ? dir : std::string();
}

} // namespace engine
