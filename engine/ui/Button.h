#pragma once
// A button: a normal picture, a pressed picture shown while a touch is held on it, a disabled picture shown while
// it is disabled (each falls back to the normal one), and an optional title text centred on it. It acts through the
// click callback when a touch ends on it (see Widget). Touch-enabled from the start.
//
// Thread safety: UI thread only.

#include <string>

#include "engine/DrawList.h"
#include "engine/Label.h"
#include "engine/SpriteFrame.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

class Button : public Widget
{
public:
    static Ptr<Button> create();
    static Ptr<Button> create(const std::string& normal, const std::string& pressed = {},
                              const std::string& disabled = {});

    Button();
    bool init() override;

    // False (and that picture unchanged) when there is no such picture.
    bool loadTextureNormal(const std::string& name);
    bool loadTexturePressed(const std::string& name);
    bool loadTextureDisabled(const std::string& name);
    void loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled = {});
    const std::string& getNormalTextureName() const { return normalName_; }

    void setTitleText(const std::string& text);
    std::string getTitleText() const;
    void setTitleColor(const Color3B& color);
    Color3B getTitleColor() const;
    void setTitleFontSize(float size);
    float getTitleFontSize() const;
    void setTitleFontName(const std::string& name);
    Label* getTitleRenderer() const { return title_.get(); }

    // 9-slice for all three pictures: stretched by these insets over the button's size (corners unscaled), so one
    // picture serves buttons of any width.
    void setCapInsets(const CapInsets& insets);
    const CapInsets& getCapInsets() const { return capInsets_; }

    void ignoreContentAdaptWithSize(bool ignore) override;
    void draw(DrawListBuilder& builder, const VisitState& state) override;

protected:
    Ptr<Node> createCloneInstance() const override;
    void copySpecialProperties(const Node& source) override;
    void onPressStateChanged() override { markSceneChanged(); }
    void onSizeChanged() override;

private:
    const Ptr<SpriteFrame>& currentFrame() const;

    Ptr<SpriteFrame> normal_, pressed_, disabled_;
    std::string normalName_, pressedName_, disabledName_;
    Ptr<Label> title_;
    CapInsets capInsets_;
};

} // namespace engine::ui
