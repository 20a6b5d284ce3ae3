#pragma once
// A sprite with named frame animations: the stand-in for the studio tool's armatures. The animations come from our
// JSON animation file (docs/scene-format.md, "Animations"; such files keep the ".ExportJson" names the screens
// use): each has a list of frames, a delay per frame and a loop flag.
//
//   auto anim = AnimatedSprite::create("Quillmar/anim/operate.ExportJson");
//   anim->play("peng");          // once, as the file says, or play("baojing", true) to loop
//   anim->stop();
//
// Loaded files are kept by name until unloadFile()/unloadAll() (a screen's deleteArmature()).
//
// Thread safety: UI thread only.

#include <map>
#include <string>
#include <vector>

#include "engine/Animation.h"
#include "engine/Sprite.h"

namespace engine {

class AnimatedSprite : public Sprite
{
public:
    struct Clip
    {
        Ptr<Animation> animation;
        bool loop = false;
    };
    struct AnimationSet
    {
        std::map<std::string, Clip> clips;
        std::string first; // shown at rest
    };

    // None when the file is missing or no animation file.
    static Ptr<AnimatedSprite> create(const std::string& animationFile);

    using Sprite::init;
    bool init(const std::string& animationFile);

    // Plays the named animation from its first frame: looped as the file says, or as `loop` when given (0 = once,
    // 1 = loop). False (and nothing changes) for an unknown name.
    bool play(const std::string& name, int loop = -1);
    void stop();
    bool isPlaying() const;
    const std::string& getCurrentAnimation() const { return current_; }
    bool hasAnimation(const std::string& name) const;
    std::vector<std::string> getAnimationNames() const;
    const std::string& getFile() const { return file_; }

    static std::shared_ptr<const AnimationSet> loadFile(const std::string& animationFile);
    static bool isFileLoaded(const std::string& animationFile);
    static void unloadFile(const std::string& animationFile);
    static void unloadAll();

protected:
    Ptr<Node> createCloneInstance() const override;
    void copySpecialProperties(const Node& source) override;

private:
    static constexpr int kPlayTag = 0x414E494D; // "ANIM"
    std::string file_;
    std::shared_ptr<const AnimationSet> set_;
    std::string current_;
};

} // namespace engine
