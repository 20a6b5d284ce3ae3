#pragma once
// The file loader: resource search paths, existence checks and whole-file reads, and the user's data folder.
//
// A relative resource name ("platform/prompt/prompt.csb", "config.json") is looked up in each search path in order;
// the first existing match wins. An absolute name is used as it is. The start sequence appends "Games" after the
// default paths.
//
// The resource key: resources may one day be shipped enciphered. The key is accepted and kept (never logged); the
// resources of this build are plain files, so reads do not use it.
//
// Thread safety: every member is safe to call from any thread (HTTP and download workers resolve paths too).

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class FileUtils
{
public:
    static FileUtils& shared();

    // Replaces the search paths. Relative paths are taken relative to the resource root.
    void setSearchPaths(std::vector<std::string> paths);
    // Adds a path at the end (or at the front).
    void addSearchPath(const std::string& path, bool front = false);
    std::vector<std::string> searchPaths() const;

    // The folder that relative search paths hang from. Defaults to $VELMORA_RESOURCES, else the resources folder of
    // the source tree this program was built from, else the current directory.
    void setResourceRoot(const std::string& root);
    std::string resourceRoot() const;
    // Further folders that relative search paths also hang from, searched after the resource root for each search
    // path in turn. By default the folder of the pictures that the build's asset tool generated, when it exists.
    void addResourceRoot(const std::string& root);
    std::vector<std::string> extraResourceRoots() const;

    // Full path of the first search-path match of a file, or the empty text.
    std::string fullPathForFilename(const std::string& name) const;
    bool isFileExist(const std::string& name) const;
    // True when a folder of that name exists in one of the search paths.
    bool isDirectoryExist(const std::string& name) const;

    std::optional<std::vector<std::uint8_t>> getDataFromFile(const std::string& name) const;
    std::optional<std::string> getStringFromFile(const std::string& name) const;

    void setResourceKey(std::string key);
    bool hasResourceKey() const;

    // The user's data folder for this application ($XDG_DATA_HOME/velmora, or ~/.local/share/velmora), created on
    // first use with mode 0700. Ends without a slash. Empty when no home folder can be found.
    std::string writablePath() const;

private:
    FileUtils();
    std::string resolveLocked(const std::string& name, bool directory) const;

    mutable std::mutex mutex_;
    std::string root_;
    std::vector<std::string> extraRoots_;
    std::vector<std::string> paths_;
    std::string resourceKey_;
};

} // namespace engine
