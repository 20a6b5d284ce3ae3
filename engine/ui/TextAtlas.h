#pragma once
// A text widget on a char map (a text atlas: equal cells of one picture, the first cell showing `startCharMap`).
// Its size follows the text.
//
// Thread safety: UI thread only.

#include <string>

#include "engine/Label.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

class TextAtlas : public Widget
{
public:
    static Ptr<TextAtlas> create();
    static Ptr<TextAtlas> create(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                                 const std::string& startCharMap);

    // False when the picture is missing.
    bool setProperty(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                     const std::string& startCharMap);
    void setString(const std::string& text);
    const std::string& getString() const { return text_; }

    void draw(DrawListBuilder& builder, const VisitState& state) override;

protected:
    Ptr<Node> createCloneInstance() const override;
    void copySpecialProperties(const Node& source) override;

private:
    std::string text_;
    std::string file_;
    int itemWidth_ = 0, itemHeight_ = 0;
    std::string start_;
    Ptr<Label> label_;
};

} // namespace engine::ui
