/*
 * Shows text with glyphs cut from a character-map image in cells of equal size. setProperty()
 * builds the label and remembers its arguments, and cloning replays them on the new widget, which
 * makes a label of its own.
 */
#include "engine/ui/TextAtlas.h"

namespace engine::ui {

Ptr<TextAtlas> TextAtlas::create()
{
    return makeInit<TextAtlas>();
}

Ptr<TextAtlas> TextAtlas::create(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                                 const std::string& startCharMap)
{
    auto widget = create();
    widget->setProperty(text, charMapFile, itemWidth, itemHeight, startCharMap);
    return widget;
}

// Returns false when the label cannot be made, before any member has changed, so an earlier map
// and text stay in use.
bool TextAtlas::setProperty(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                            const std::string& startCharMap)
{
    // Only the first byte counts: "0" gives 48. The cast keeps bytes above 127 from turning
    // negative.
    const int start = startCharMap.empty() ? 0 : static_cast<unsigned char>(startCharMap[0]);
    auto label = Label::createWithCharMap(charMapFile, itemWidth, itemHeight, start);
    if (!label) {
        return false;
    }
    file_ = charMapFile;
    itemWidth_ = itemWidth;
    itemHeight_ = itemHeight;
    start_ = startCharMap;
    setLabel(std::move(label));
    setString(text);
    return true;
}

Ptr<Node> TextAtlas::createCloneInstance() const
{
    return TextAtlas::create();
}

void TextAtlas::copySpecialProperties(const Node& source)
{
    Widget::copySpecialProperties(source);
    const auto& s = static_cast<const TextAtlas&>(source);
    // An empty name means no map was ever set on the source, so there is nothing to replay.
    if (!s.file_.empty()) {
        setProperty(s.text_, s.file_, s.itemWidth_, s.itemHeight_, s.start_);
    }
}

} // namespace engine::ui
