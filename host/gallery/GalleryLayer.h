#pragma once
// The gallery screen: a list view, a page view with page indicators, edit boxes over the scene file's text fields,
// a check box, a loading bar, a round head, and buttons that open the prompt (one button or yes/no) and the loading
// overlay. Built from "gallery/gallery.csb".
//
// Thread safety: UI thread only.

#include <vector>

#include "common/ui/QMEditBox.h"
#include "common/ui/QMLayer.h"
#include "engine/Sprite.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Text.h"

namespace gallery {

class GalleryLayer : public QM::QMLayer, public engine::ui::EditBoxDelegate
{
public:
    static constexpr const char* kSceneFile = "gallery/gallery.csb";
    static constexpr float kLoadingSeconds = 2.0f;

    // None when the scene file or its widgets are missing.
    static engine::Ptr<GalleryLayer> create();
    bool init() override;

    void showPrompt();
    void showQuestion();
    // The loading overlay, removed after `seconds` (0: stays).
    void showLoading(float seconds);
    // Puts a sample account and password into the edit boxes (the password shows as stars), for screenshots.
    void fillSampleInput();

    void editBoxReturn(engine::ui::EditBox* box) override;
    void onKeyReleased(engine::KeyCode key, engine::Event* event) override;

private:
    void buildList();
    void buildPages();
    void showPage(long index);
    void setStatus(const std::string& text);

    engine::ui::Text* status_ = nullptr;
    engine::ui::PageView* pages_ = nullptr;
    std::vector<engine::Ptr<engine::Sprite>> indicators_;
    engine::Ptr<QM::QMEditBox> account_;
    engine::Ptr<QM::QMEditBox> secret_;
};

} // namespace gallery
