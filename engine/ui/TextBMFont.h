#pragma once
// A text widget in a bitmap font (our JSON font files). Its size follows the text.
//
// Thread safety: UI thread only.

#include <string>

#include "engine/ui/LabelWidget.h"

namespace engine::ui {

class TextBMFont : public LabelWidget
{
public:
    static Ptr<TextBMFont> create();
    static Ptr<TextBMFont> create(const std::string& text, const std::string& fontFile);

    // False when the font cannot be loaded.
    bool setFntFile(const std::string& fontFile);

protected:
    Ptr<Node> createCloneInstance() const override;
    void copySpecialProperties(const Node& source) override;

private:
    std::string fontFile_;
};

} // namespace engine::ui
