// The atlas "Quillmar/PinCard.plist": every real card and the back in the three sizes, and the two frames behind the
// current card.

#include "games/quillmar/CardDefine.h"
#include "tools/assetgen/AtlasWriter.h"
#include "tools/quillmar/ArtKit.h"
#include "tools/quillmar/Cards.h"
#include "tools/quillmar/QuillmarArt.h"

namespace quillmar {

std::vector<FileSetOutput> cardAtlases()
{
    return {
        {"Quillmar/PinCard.plist", [](const std::filesystem::path& root) {
             struct Job
             {
                 std::uint8_t card;
                 CardSize size;
                 int frame; // 0: a card, 1 / 2: frame1.png / frame2.png
             };
             std::vector<Job> jobs;
             for (const CardSize size : {CardSize::Small, CardSize::Medium, CardSize::Large}) {
                 jobs.push_back({0, size, 0});
                 for (int b = 0; b < 256; ++b) {
                     if (Quillmar::IsRealCard(static_cast<std::uint8_t>(b))) {
                         jobs.push_back({static_cast<std::uint8_t>(b), size, 0});
                     }
                 }
             }
             jobs.push_back({0, CardSize::Large, 1});
             jobs.push_back({0, CardSize::Large, 2});
             std::vector<assetgen::AtlasFrame> frames(jobs.size());
             parallelFor(jobs.size(), [&](std::size_t i) {
                 const Job& j = jobs[i];
                 if (j.frame == 0) {
                     frames[i] = {frameName(j.card, j.size), drawCard(j.card, j.size).toImage()};
                 } else {
                     frames[i] = {j.frame == 1 ? "frame1.png" : "frame2.png", drawCardFrame(j.frame == 2).toImage()};
                 }
             });
             // The discard rows and groups draw cards at a fraction of their size: the renderers sample halved copies.
             return assetgen::writeAtlas(root, "Quillmar/PinCard.plist", "PinCard.png", frames, 1024, true);
         }}};
}

} // namespace quillmar
