/*
 * Loads a scene file into a layer and returns its main panel, logging each failure except a null
 * layer. The layer's child list holds the loaded tree, so the returned pointer is not owned by the
 * caller.
 */
#include "games/quillmar/ui/SceneRoot.h"

#include "base/QMLog.h"
#include "engine/Director.h"
#include "engine/SceneReader.h"

namespace Quillmar {

engine::Node* SceneRoot::load(engine::Node* layer, const std::string& fileName, bool scaleToVisible)
{
    if (layer == nullptr) {
        return nullptr;
    }
    engine::Ptr<engine::Node> root = engine::SceneReader::load(fileName);
    if (!root) {
        QM::QMLog::logError("card table: the scene file %s cannot be loaded", fileName.c_str());
        return nullptr;
    }
    root->setPosition(0, 0);
    layer->addChild(root, 0, kRootName);
    engine::Node* main = root->getName() == kMainPanel ? root.get() : root->findChildByName(kMainPanel);
    if (main == nullptr) {
        missing(kMainPanel, fileName);
        return nullptr;
    }
    if (scaleToVisible) {
        const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
        const engine::Size size = main->getContentSize();
        // Each axis scales on its own, so proportions may change: a 1000 × 500 panel on a 1500 ×
        // 1000 view gets 1.5 and 2. A zero side keeps the old scale.
        if (size.width > 0 && size.height > 0) {
            main->setScale(visible.width / size.width, visible.height / size.height);
        }
    }
    return main;
}

void SceneRoot::missing(const std::string& name, const std::string& fileName)
{
    QM::QMLog::logError("card table: %s has no node \"%s\" of the expected type", fileName.c_str(), name.c_str());
}

} // namespace Quillmar
