#pragma once
// ResultRoundCardList: one seat's cards in the round result: the hand's columns, the exposed groups with their type
// icons and, for the winner, the winning card in its frame. Each drawing operation places its cards from the row's
// next x and advances it (row space, 700 × 140; the layer draws nothing itself).
//
//   doDrawHandCard   columns while their first cell is a real card: medium cards at 0.5, (x + 37.5, 26.75 + 35·row),
//                    z-order 2 − row; 38 per column, then 15 more after the hand when any card was drawn
//   doDrawShowCard   each group: large cards at 0.5, (x + 37.5, 59.75), 40 apart, 0xFF skipped; 10 after the group;
//                    the group's icon at (start + ⌊(40·b + 35) / 2⌋, 120) for its b cards; 15 after the groups
//   doDrawHuCard     10 more, then "frame1.png" at 0.55 at (x + 29, 69) holding a large card at (52.5, 134.5)
//
// Thread safety: UI thread only.

#include "engine/Layer.h"
#include "games/quillmar/CardDefine.h"

#include <cstdint>
#include <string>

namespace Quillmar {

class ResultRoundCardList : public engine::Layer
{
public:
    static constexpr float kWidth = 700.0f;
    static constexpr float kHeight = 140.0f;
    static constexpr const char* kHuFrameName = "imgHuFrame";

    static engine::Ptr<ResultRoundCardList> create();
    bool init() override;

    void doDrawHandCard(const std::uint8_t (&columns)[kHandColumns][kColumnRows]);
    void doDrawShowCard(const std::int32_t (&types)[kRoundEndGroups],
                        const std::uint8_t (&groups)[kRoundEndGroups][kMaxGroupCards], int count);
    void doDrawHuCard(std::uint8_t card);

    // The icon of a group type.
    static std::string getShowTypeFile(std::int32_t type);
    float getNextX() const { return x_; }

private:
    float x_ = 0;
};

} // namespace Quillmar
