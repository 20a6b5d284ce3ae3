#pragma once
// QMLayer: the base layer of every screen and dialog.
//
//   building          the layer takes the window size (the visible size) and the anchor (0.5, 0.5)
//   CsbNode(file)     loads a scene file, adds it, and adapts it to the screen (below); returns the loaded root
//   getChild(name)    the node of that name anywhere under the layer, cached by name
//   getTouchInfo(...) a touch record (tag, state, data) kept by the layer, for a widget's user data
//   enableKeyboard()  key releases go to onKeyReleased(key, event) (screens react to the back key)
//   setBackGroundImage, quicklyShade, startShade, releaseUnusedRes, getRealScaleX/Y, the armature helpers
//
// Screen adaptation of a loaded file: when it has a "Panel_Parent", with W × H the window size and w × h the
// panel's designed size, sx = w / W, sy = h / H and s = max(sx, sy): "Panel_Scale", "Panel_Right_Up" and
// "Panel_Center" are scaled by 1 / s, "Panel_Up" and "Panel_Down" by 1 / sx, "Panel_Left" and "Panel_Right" by
// 1 / sy; "Image_Bg" gets the size W × H; "Panel_Parent" gets the size W × H, lays out again by the file's relative
// layout, and is placed at (0, 0) with anchor (0, 0). A file without "Panel_Parent" is added as it is.
//
// The child cache holds no ownership: it remembers weak references and checks that a cached node is still alive
// and still under the layer before handing it out (a removed node is searched again); a name that is not found is
// not cached.
//
// Lifetime: the layer owns its touch records and frees them with itself.
// Thread safety: UI thread only.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Actions.h"
#include "engine/EventListener.h"
#include "engine/Layer.h"
#include "engine/LayerColor.h"

namespace engine {
class AnimatedSprite;
}

namespace QM {

// A touch record: a screen attaches one to a widget as its user data and reads the tag in its touch handler.
struct QMTouchInfo
{
    std::int32_t tag = 0;
    std::int32_t state = 0;
    void* data = nullptr;
};

class QMLayer : public engine::Layer
{
public:
    static engine::Ptr<QMLayer> create();

    bool init() override;

    engine::Node* CsbNode(const std::string& fileName);
    engine::Node* getChild(const std::string& name);
    template <class T>
    T* getChild(const std::string& name)
    {
        return dynamic_cast<T*>(getChild(name));
    }

    QMTouchInfo* getTouchInfo(std::int32_t tag, std::int32_t state, void* data);

    void enableKeyboard();
    virtual void onKeyReleased(engine::KeyCode key, engine::Event* event);

    void setBackGroundImage(const std::string& fileName);
    void releaseUnusedRes();
    void quicklyShade(std::uint8_t opacity);
    void startShade(std::uint8_t opacity);
    engine::LayerColor* getShadeLayer() const;

    float getRealScaleX(float width) const;
    float getRealScaleY(float height) const;
    const engine::Size& getLayerSize() const { return size_; }

    void setBasePath(const std::string& basePath) { basePath_ = basePath; }
    const std::string& getBasePath() const { return basePath_; }
    // The armature (named frame animation) `name` of the file "<base path>/<name>.ExportJson", loaded on first use.
    engine::Ptr<engine::AnimatedSprite> getOneArmatureByName(const std::string& name);
    // An animation of the pictures "<base path>/<name>" for each name until "end", each shown for `delay` seconds.
    engine::Ptr<engine::Animate> getAnimation(float delay, unsigned loops, bool restoreFirstFrame,
                                              const std::vector<std::string>& names);
    void deleteArmature();

    // Shared by CsbNode; exposed for screens that load a file into a node of their own.
    static void adaptToScreen(engine::Node* root, const engine::Size& window);

protected:
    static constexpr int kShadeZOrder = 1;

private:
    engine::Size size_;
    std::string basePath_;
    engine::WeakPtr<engine::LayerColor> shade_;
    std::uint8_t shadeTarget_ = 0;
    std::unordered_map<std::string, engine::WeakPtr<engine::Node>> childCache_;
    std::vector<std::unique_ptr<QMTouchInfo>> touchInfos_;
    std::set<std::string> armatureFiles_;
    engine::Ptr<engine::EventListenerKeyboard> keyboard_;
    bool releasePending_ = false;
};

} // namespace QM
