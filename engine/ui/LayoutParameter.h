#pragma once
// Where a widget sits inside its parent when the parent lays out again: the relative layout of scene files.
//
// Horizontally: pinned to the left edge (its box `left` from it), to the right edge (`right` from it), centred (its
// box centre `offsetX` from the parent's centre), at a fraction of the parent's width (its anchor at percentX), or
// stretched between both edges (`left` and `right`). Vertically the same with bottom, top, offsetY and percentY.
// Width and height may also be fractions of the parent's (percentWidth, percentHeight). Margins are in design points
// and measure the widget's box (content size times scale), so a scaled panel stays pinned to its edge.
//
// Thread safety: plain values.

namespace engine::ui {

struct LayoutParameter
{
    enum class Horizontal
    {
        None,
        Left,
        Right,
        Center,
        Percent,
        Stretch,
    };
    enum class Vertical
    {
        None,
        Bottom,
        Top,
        Center,
        Percent,
        Stretch,
    };

    Horizontal horizontal = Horizontal::None;
    Vertical vertical = Vertical::None;
    float left = 0, right = 0, bottom = 0, top = 0;
    float offsetX = 0, offsetY = 0;
    float percentX = 0, percentY = 0;
    float percentWidth = 0, percentHeight = 0; // 0 = keep the size

    bool empty() const
    {
        return horizontal == Horizontal::None && vertical == Vertical::None && percentWidth <= 0 && percentHeight <= 0;
    }
};

} // namespace engine::ui
