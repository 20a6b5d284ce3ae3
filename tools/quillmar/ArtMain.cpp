// velmora-quillmar-art: draws the card table's pictures, atlases, bitmap fonts and animations at build time.
//
//   velmora-quillmar-art OUTPUT_FOLDER               every file under its resource name
//   velmora-quillmar-art --sheet FILE.png [--scale S] a contact sheet of the table's pictures on the felt, for review
//   velmora-quillmar-art --table FILE.png            a table in the middle of a round composed from them
//
// Exit 0 on success, 1 when a file cannot be written or no brush font is installed, 2 on a usage error.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "tools/assetgen/AtlasWriter.h"
#include "tools/assetgen/GlyphPainter.h"
#include "tools/quillmar/ArtKit.h"
#include "tools/quillmar/ContactSheet.h"
#include "tools/quillmar/QuillmarArt.h"

namespace {

int usage(int code)
{
    std::fprintf(code == 0 ? stdout : stderr,
                 "usage: velmora-quillmar-art OUTPUT_FOLDER\n"
                 "       velmora-quillmar-art --sheet FILE.png [--scale S]\n"
                 "       velmora-quillmar-art --table FILE.png\n"
                 "Draws the card table's pictures, atlases, bitmap fonts and animations under OUTPUT_FOLDER, or a\n"
                 "contact sheet of them on the felt (S = 1 or 2: the 1x pictures, or the cards drawn at 2x), or a\n"
                 "table in the middle of a round composed from them.\n");
    return code;
}

int writeAll(const std::filesystem::path& root)
{
    const auto started = std::chrono::steady_clock::now();
    auto pictures = quillmar::tablePictures();
    for (auto& p : quillmar::expressionPictures()) {
        pictures.push_back(std::move(p));
    }
    auto sets = quillmar::cardAtlases();
    for (auto& s : quillmar::effectFiles()) {
        sets.push_back(std::move(s));
    }
    std::mutex mutex;
    std::vector<std::string> failed;
    // The file sets draw their own frames in parallel; the single pictures are spread over the cores here.
    for (const auto& set : sets) {
        if (!set.write(root)) {
            failed.push_back(set.name);
        }
    }
    quillmar::parallelFor(pictures.size(), [&](std::size_t i) {
        if (!assetgen::writePicture(root / pictures[i].name, pictures[i].draw().toImage())) {
            std::lock_guard lock(mutex);
            failed.push_back(pictures[i].name);
        }
    });
    for (const auto& name : failed) {
        std::fprintf(stderr, "velmora-quillmar-art: cannot write %s\n", name.c_str());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("velmora-quillmar-art: %zu pictures and %zu file sets in %s (%.2f s)\n", pictures.size(), sets.size(),
                root.string().c_str(), seconds);
    return failed.empty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::string output, sheet, table;
    float scale = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            return usage(0);
        } else if (a == "--sheet" && i + 1 < argc) {
            sheet = argv[++i];
        } else if (a == "--table" && i + 1 < argc) {
            table = argv[++i];
        } else if (a == "--scale" && i + 1 < argc) {
            scale = static_cast<float>(std::atof(argv[++i]));
            if (scale != 1 && scale != 2) {
                return usage(2);
            }
        } else if (!a.empty() && a[0] != '-' && output.empty()) {
            output = a;
        } else {
            return usage(2);
        }
    }
    if (static_cast<int>(!output.empty()) + static_cast<int>(!sheet.empty()) + static_cast<int>(!table.empty()) != 1) {
        return usage(2);
    }
    if (assetgen::fontPath(assetgen::FontKind::Brush).empty() || assetgen::fontPath(assetgen::FontKind::Sans).empty()) {
        std::fprintf(stderr, "velmora-quillmar-art: the brush font (fonts-lxgw-wenkai or fonts-arphic-ukai) and "
                             "fonts-wqy-microhei must be installed (scripts/install-deps)\n");
        return 1;
    }
    if (!table.empty()) {
        return assetgen::writePicture(table, quillmar::tableMock().toImage()) ? 0 : 1;
    }
    if (!sheet.empty()) {
        return assetgen::writePicture(sheet, quillmar::contactSheet(scale).toImage()) ? 0 : 1;
    }
    return writeAll(output);
}
