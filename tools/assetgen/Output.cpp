/*
 * Resolves resource names under one root folder, writes the files and keeps the tally of the job.
 * Both write methods end in adopt, which measures the file on disk, so only files that exist there
 * are counted. Failures go through fail, which keeps the first reason and drops later ones.
 */
#include "tools/assetgen/Output.h"

#include <unistd.h>

#include <fstream>

namespace assetgen {

Output::Output(std::filesystem::path root, std::string job) : root_(std::move(root)), job_(std::move(job)) {}

std::filesystem::path Output::path(const std::string& name)
{
    std::filesystem::path p = root_ / name;
    std::error_code ec;
    std::filesystem::create_directories(p.parent_path(), ec);
    return p;
}

bool Output::writePng(const std::string& name, const engine::Image& image)
{
    const std::filesystem::path p = path(name);
    if (!image.savePng(p.string())) {
        fail("cannot write " + p.string());
        return false;
    }
    return adopt(name);
}

bool Output::writeText(const std::string& name, const std::string& text)
{
    const std::filesystem::path p = path(name);
    // The process id keeps two processes writing the same name off each other's temporary file,
    // and staying in the target's folder lets the rename replace the file in one step.
    const std::filesystem::path tmp = p.string() + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!out) {
            fail("cannot write " + p.string());
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, p, ec);
    if (ec) {
        // This overwrites ec, which is no longer needed.
        std::filesystem::remove(tmp, ec);
        fail("cannot write " + p.string());
        return false;
    }
    return adopt(name);
}

bool Output::adopt(const std::string& name)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(root_ / name, ec);
    if (ec) {
        fail(name + " was not written");
        return false;
    }
    written_.push_back(name);
    bytes_ += size;
    return true;
}

void Output::fail(const std::string& why)
{
    if (failure_.empty()) {
        failure_ = why;
    }
}

} // namespace assetgen
