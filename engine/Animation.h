#pragma once
// A frame animation: a list of sprite frames, a delay per frame in seconds and a number of loops; the Animate action
// plays it on a sprite. AnimationCache keeps animations by name.
//
// Thread safety: UI thread only.

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/SpriteFrame.h"

namespace engine {

class Animation
{
public:
    static Ptr<Animation> create(std::vector<Ptr<SpriteFrame>> frames, float delayPerUnit, unsigned loops = 1);
    // Frames by picture name: a frame of a loaded atlas when there is one of that name, else a picture file. Names
    // that are neither are skipped.
    static Ptr<Animation> createWithNames(const std::vector<std::string>& names, float delayPerUnit,
                                          unsigned loops = 1);

    Animation(std::vector<Ptr<SpriteFrame>> frames, float delay, unsigned loops)
        : frames_(std::move(frames)), delay_(delay), loops_(loops == 0 ? 1 : loops)
    {}

    const std::vector<Ptr<SpriteFrame>>& getFrames() const { return frames_; }
    float getDelayPerUnit() const { return delay_; }
    unsigned getLoops() const { return loops_; }
    float getDuration() const { return static_cast<float>(frames_.size()) * delay_ * static_cast<float>(loops_); }
    void setRestoreOriginalFrame(bool restore) { restore_ = restore; }
    bool getRestoreOriginalFrame() const { return restore_; }

private:
    std::vector<Ptr<SpriteFrame>> frames_;
    float delay_;
    unsigned loops_;
    bool restore_ = false;
};

class AnimationCache
{
public:
    void addAnimation(const Ptr<Animation>& animation, const std::string& name) { animations_[name] = animation; }
    Ptr<Animation> getAnimation(const std::string& name) const
    {
        auto it = animations_.find(name);
        return it == animations_.end() ? nullptr : it->second;
    }
    void removeAnimation(const std::string& name) { animations_.erase(name); }
    void removeAll() { animations_.clear(); }

private:
    std::unordered_map<std::string, Ptr<Animation>> animations_;
};

// A frame from a picture name: a frame of a loaded atlas when one has that name, else the whole picture file.
Ptr<SpriteFrame> resolvePicture(const std::string& name);

} // namespace engine
