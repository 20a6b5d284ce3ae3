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

bool TextAtlas::setProperty(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                            const std::string& startCharMap)
{
    const int start = startCharMap.empty() ? 0 : static_cast<unsigned char>(startCharMap[0]);
    auto label = Label::createWithCharMap(charMapFile, itemWidth, itemHeight, start);
    if (!label) {
        return false;
    }
    file_ = charMapFile;
    itemWidth_ = itemWidth;
    itemHeight_ = itemHeight;
    start_ = startCharMap;
    label_ = std::move(label);
    label_->setAnchorPoint({0, 0});
    setString(text);
    return true;
}

void TextAtlas::setString(const std::string& text)
{
    text_ = text;
    if (label_) {
        label_->setString(text);
        setContentSize(label_->getContentSize());
    }
    markSceneChanged();
}

void TextAtlas::draw(DrawListBuilder& builder, const VisitState& state)
{
    if (label_) {
        label_->draw(builder, dimmed(state));
    }
}

Ptr<Node> TextAtlas::createCloneInstance() const
{
    return TextAtlas::create();
}

void TextAtlas::copySpecialProperties(const Node& source)
{
    Widget::copySpecialProperties(source);
    const auto& s = static_cast<const TextAtlas&>(source);
    if (!s.file_.empty()) {
        setProperty(s.text_, s.file_, s.itemWidth_, s.itemHeight_, s.start_);
    }
}

} // namespace engine::ui
