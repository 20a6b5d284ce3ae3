#pragma once
// Where a job of the asset tool writes: files under the output folder by resource name (folders made as needed,
// each file written to a temporary name and renamed into place), counted for the catalogue's report.
//
// Thread safety: one Output per job; several jobs' Outputs may write under the same folder at once.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Image.h"

namespace assetgen {

class Output
{
public:
    Output(std::filesystem::path root, std::string job);

    const std::filesystem::path& root() const { return root_; }
    // The full path of a resource name; its folder is made.
    std::filesystem::path path(const std::string& name);

    bool writePng(const std::string& name, const engine::Image& image);
    bool writeText(const std::string& name, const std::string& text);
    // Counts a file that an outside program wrote (it must exist).
    bool adopt(const std::string& name);

    // A reason the job failed, printed by the catalogue.
    void fail(const std::string& why);
    const std::string& failure() const { return failure_; }

    const std::vector<std::string>& written() const { return written_; }
    std::uintmax_t bytes() const { return bytes_; }

private:
    std::filesystem::path root_;
    std::string job_;
    std::vector<std::string> written_;
    std::uintmax_t bytes_ = 0;
    std::string failure_;
};

} // namespace assetgen
