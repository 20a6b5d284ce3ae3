#pragma once
// The scene-file loading the card game's layers share: the file placed at (0, 0) under the name "UIRootNode" in the
// layer, and its "MainPanel" found, optionally scaled to the visible size (x by visible width / panel width, y by
// visible height / panel height).
//
// Thread safety: UI thread only.

#include "engine/Node.h"

#include <string>

namespace Quillmar {

class SceneRoot
{
public:
    static constexpr const char* kRootName = "UIRootNode";
    static constexpr const char* kMainPanel = "MainPanel";

    // The "MainPanel" of the loaded file, or none (logged) when the file cannot be loaded or has none.
    static engine::Node* load(engine::Node* layer, const std::string& fileName, bool scaleToVisible);
    // A node of that name under `parent` (anywhere below it), of type T; none (logged with the file) otherwise.
    template <class T = engine::Node>
    static T* need(engine::Node* parent, const std::string& name, const std::string& fileName)
    {
        T* node = parent != nullptr ? dynamic_cast<T*>(parent->findChildByName(name)) : nullptr;
        if (node == nullptr) {
            missing(name, fileName);
        }
        return node;
    }

private:
    static void missing(const std::string& name, const std::string& fileName);
};

} // namespace Quillmar
