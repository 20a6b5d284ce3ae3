#pragma once
// A text widget on a char map (a text atlas: equal cells of one picture, the first cell showing `startCharMap`).
// Its size follows the text.
//
// Thread safety: UI thread only.

#include <string>

#include "engine/ui/LabelWidget.h"

namespace engine::ui {

class TextAtlas : public LabelWidget
{
public:
    static Ptr<TextAtlas> create();
    static Ptr<TextAtlas> create(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                                 const std::string& startCharMap);

    // False when the picture is missing.
    bool setProperty(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                     const std::string& startCharMap);

protected:
    Ptr<Node> createCloneInstance() const override;
    void copySpecialProperties(const Node& source) override;

private:
    std::string file_;
    int itemWidth_ = 0, itemHeight_ = 0;
    std::string start_;
};

} // namespace engine::ui
