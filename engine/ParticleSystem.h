#pragma once
// A particle effect from our JSON particle file (docs/scene-format.md, "Particles"; such files keep the ".plist"
// names the screens use): particles emitted at a rate for a duration, each flying at a random speed and angle under
// gravity, changing size and colour over its random life. With auto-remove (the default) the system removes itself
// once it has stopped emitting and its last particle is gone ("plays once and removes itself").
//
// Particles are drawn with the file's picture, or as soft squares without one. Randomness comes from a generator
// seeded per system, so an effect is the same from run to run.
//
// Thread safety: UI thread only.

#include <random>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Texture.h"

namespace engine {

class ParticleSystem : public Node
{
public:
    struct Range
    {
        float min = 0, max = 0;
    };
    struct Config
    {
        float duration = 1.0f;    // seconds of emission; below 0: forever
        int maxParticles = 100;   // alive at once (at most kMaxParticles)
        float emissionRate = 100; // particles per second
        Range life{0.5f, 1.0f};   // seconds
        Range speed{100, 200};    // points per second
        Range angle{0, 360};      // degrees, counter-clockwise from +x
        Vec2 gravity;             // points per second²
        Range startSize{16, 16};
        Range endSize{4, 4};
        Vec2 positionVariance; // ± points around the emitter
        Color4B startColor{255, 255, 255, 255};
        Color4B endColor{255, 255, 255, 0};
        std::string texture;
        bool additive = false; // the particles' light adds to what is below (sparks, glows)
    };

    static constexpr int kMaxParticles = 2000;

    // None when the file is missing or no particle file.
    static Ptr<ParticleSystem> create(const std::string& file);
    static Ptr<ParticleSystem> createWithConfig(const Config& config);

    void setAutoRemoveOnFinish(bool remove) { autoRemove_ = remove; }
    bool isAutoRemoveOnFinish() const { return autoRemove_; }
    void stopSystem() { emitting_ = false; }
    void resetSystem();
    // Emitting, or particles still alive.
    bool isActive() const { return emitting_ || !particles_.empty(); }
    std::size_t getParticleCount() const { return particles_.size(); }
    const Config& getConfig() const { return config_; }

    void onEnter() override;
    void update(float dt) override;
    void draw(DrawListBuilder& builder, const VisitState& state) override;

private:
    struct Particle
    {
        Vec2 position;
        Vec2 velocity;
        float age = 0, life = 1;
        float startSize = 0, endSize = 0;
    };

    void emit();
    float pick(const Range& r);

    Config config_;
    Ptr<Texture> texture_;
    std::vector<Particle> particles_;
    std::mt19937 random_;
    double elapsed_ = 0;
    double owed_ = 0;
    bool emitting_ = true;
    bool autoRemove_ = true;
};

} // namespace engine
