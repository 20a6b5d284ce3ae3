/*
 * Plays named frame animations that are read from a JSON file. loadFile() parses a file once and
 * keeps the result in a map shared by all sprites, each of which holds its set through a shared
 * pointer. play() wraps a clip in an Animate action, repeated forever if looped, and runs it under
 * a fixed tag by which stop() and isPlaying() find it again.
 */
#include "engine/AnimatedSprite.h"

#include <rapidjson/document.h>

#include "base/QMJson.h"
#include "base/QMLog.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/SpriteFrameCache.h"

namespace engine {

namespace {

// Created on first use, so it doesn't depend on the initialisation order of other statics.
std::map<std::string, std::shared_ptr<const AnimatedSprite::AnimationSet>>& sets()
{
    static std::map<std::string, std::shared_ptr<const AnimatedSprite::AnimationSet>> loaded;
    return loaded;
}

} // namespace

// Returns the cached set or builds it. A failed load returns null and is not remembered, so the
// next call tries the file again.
std::shared_ptr<const AnimatedSprite::AnimationSet> AnimatedSprite::loadFile(const std::string& animationFile)
{
    auto it = sets().find(animationFile);
    if (it != sets().end()) {
        return it->second;
    }
    auto text = FileUtils::shared().getStringFromFile(animationFile);
    if (!text) {
        QM::QMLog::logWarning("engine: animation file \"%s\" not found", animationFile.c_str());
        return nullptr;
    }
    rapidjson::Document doc;
    if (!QM::parseJson(doc, *text) || !doc.IsObject() || !doc.HasMember("animations") ||
        !doc["animations"].IsObject()) {
        QM::QMLog::logWarning("engine: \"%s\" is not an animation file", animationFile.c_str());
        return nullptr;
    }
    const auto slash = animationFile.rfind('/');
    // Keeps the slash: "a/b/c.json" gives "a/b/", and a bare file name gives an empty folder.
    const std::string folder = slash == std::string::npos ? std::string() : animationFile.substr(0, slash + 1);
    // Comes before the clips, so the atlas frames are in the cache when frame names are resolved.
    if (doc.HasMember("atlas") && doc["atlas"].IsString()) {
        Director::getInstance()->getSpriteFrameCache()->addSpriteFramesWithFile(folder + doc["atlas"].GetString());
    }
    auto set = std::make_shared<AnimationSet>();
    for (auto a = doc["animations"].MemberBegin(); a != doc["animations"].MemberEnd(); ++a) {
        const auto& v = a->value;
        if (!v.IsObject() || !v.HasMember("frames") || !v["frames"].IsArray()) {
            continue;
        }
        std::vector<Ptr<SpriteFrame>> frames;
        for (const auto& f : v["frames"].GetArray()) {
            if (!f.IsString()) {
                continue;
            }
            // The name is tried as written, then relative to the file's folder. A frame found in
            // neither place is left out, which shortens the clip.
            Ptr<SpriteFrame> frame = resolvePicture(f.GetString());
            if (!frame) {
                frame = resolvePicture(folder + f.GetString());
            }
            if (frame) {
                frames.push_back(std::move(frame));
            }
        }
        if (frames.empty()) {
            continue;
        }
        // A missing, non-numeric, zero or negative delay becomes 0.1.
        const float delay = v.HasMember("delay") && v["delay"].IsNumber() ? v["delay"].GetFloat() : 0.1f;
        Clip clip;
        clip.animation = Animation::create(std::move(frames), delay > 0 ? delay : 0.1f);
        clip.loop = v.HasMember("loop") && v["loop"].IsBool() && v["loop"].GetBool();
        // The default is the first usable clip in file order; "first" below replaces it only if it
        // names a clip that was loaded.
        if (set->first.empty()) {
            set->first = a->name.GetString();
        }
        set->clips[a->name.GetString()] = std::move(clip);
    }
    if (doc.HasMember("first") && doc["first"].IsString() && set->clips.count(doc["first"].GetString()) != 0) {
        set->first = doc["first"].GetString();
    }
    sets()[animationFile] = set;
    return set;
}

bool AnimatedSprite::isFileLoaded(const std::string& animationFile)
{
    return sets().count(animationFile) != 0;
}

// Sprites that already use the set keep it alive and go on playing; only later loads read the file
// again. Frames the atlas added to the sprite frame cache stay there.
void AnimatedSprite::unloadFile(const std::string& animationFile)
{
    sets().erase(animationFile);
}

void AnimatedSprite::unloadAll()
{
    sets().clear();
}

Ptr<AnimatedSprite> AnimatedSprite::create(const std::string& animationFile)
{
    return makeInit<AnimatedSprite>(animationFile);
}

bool AnimatedSprite::init(const std::string& animationFile)
{
    if (!Sprite::init()) {
        return false;
    }
    set_ = loadFile(animationFile);
    if (!set_) {
        return false;
    }
    file_ = animationFile;
    // Shows the first frame of the default clip, so the sprite has a picture before anything is
    // played.
    auto it = set_->clips.find(set_->first);
    if (it != set_->clips.end() && !it->second.animation->getFrames().empty()) {
        setSpriteFrame(it->second.animation->getFrames().front());
    }
    return true;
}

// A negative `loop` takes the clip's own setting, 0 plays once and a positive value loops. An
// unknown name returns false before stop() is reached, so the current animation goes on.
bool AnimatedSprite::play(const std::string& name, int loop)
{
    if (!set_) {
        return false;
    }
    auto it = set_->clips.find(name);
    if (it == set_->clips.end()) {
        return false;
    }
    stop();
    const bool looped = loop < 0 ? it->second.loop : loop != 0;
    Ptr<Action> action;
    if (looped) {
        action = RepeatForever::create(Animate::create(it->second.animation));
    } else {
        action = Animate::create(it->second.animation);
    }
    action->setTag(kPlayTag);
    // Set after stop(), which clears it.
    current_ = name;
    runAction(action);
    return true;
}

void AnimatedSprite::stop()
{
    stopActionByTag(kPlayTag);
    current_.clear();
}

// Asks for the action instead of testing current_, which keeps its name when a clip played once
// ends by itself.
bool AnimatedSprite::isPlaying() const
{
    return getActionByTag(kPlayTag) != nullptr;
}

bool AnimatedSprite::hasAnimation(const std::string& name) const
{
    return set_ && set_->clips.count(name) != 0;
}

std::vector<std::string> AnimatedSprite::getAnimationNames() const
{
    std::vector<std::string> names;
    if (set_) {
        for (const auto& [name, clip] : set_->clips) {
            names.push_back(name);
        }
    }
    return names;
}

Ptr<Node> AnimatedSprite::createCloneInstance() const
{
    auto copy = std::make_shared<AnimatedSprite>();
    // The qualified call sets up a plain sprite without loading a file; copySpecialProperties()
    // supplies the set.
    copy->Sprite::init();
    return copy;
}

// `source` must be an AnimatedSprite, as the cast is unchecked. The set is shared, so the copy
// works even after the file is unloaded. The playing animation is not copied here.
void AnimatedSprite::copySpecialProperties(const Node& source)
{
    Sprite::copySpecialProperties(source);
    const auto& s = static_cast<const AnimatedSprite&>(source);
    file_ = s.file_;
    set_ = s.set_;
}

} // namespace engine
