/*
 * Reads a JSON particle file into a Config, then simulates and draws the particles it describes.
 * create() passes the values to createWithConfig(), which limits them, loads the picture and seeds
 * the generator. Once the node has entered, update() moves and ages particles, drops dead ones,
 * emits new ones and ends its own schedule when nothing is left. draw() works out size and colour
 * from age alone and changes no particle.
 */
#include "engine/ParticleSystem.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/QMJson.h"
#include "base/QMLog.h"
#include "engine/Director.h"
#include "engine/DrawList.h"
#include "engine/FileUtils.h"
#include "engine/TextureCache.h"

namespace engine {

namespace {

// One number gives a fixed value (5 becomes {5, 5}); two may come in either order, so [200, 100]
// becomes {100, 200}. Anything else yields the fallback, so a malformed key acts like a missing
// one.
ParticleSystem::Range range(const rapidjson::Value& doc, const char* key, ParticleSystem::Range fallback)
{
    if (!doc.HasMember(key)) {
        return fallback;
    }
    const auto& v = doc[key];
    if (v.IsNumber()) {
        return {v.GetFloat(), v.GetFloat()};
    }
    if (v.IsArray() && v.Size() == 2 && v[0].IsNumber() && v[1].IsNumber()) {
        return {std::min(v[0].GetFloat(), v[1].GetFloat()), std::max(v[0].GetFloat(), v[1].GetFloat())};
    }
    return fallback;
}

Vec2 point(const rapidjson::Value& doc, const char* key)
{
    if (doc.HasMember(key) && doc[key].IsArray() && doc[key].Size() == 2 && doc[key][0].IsNumber() &&
        doc[key][1].IsNumber()) {
        return {doc[key][0].GetFloat(), doc[key][1].GetFloat()};
    }
    return {};
}

// All four entries must be integers; a single 0.5 gives the whole fallback, not a half-read
// colour. Out-of-range values are clamped, so 300 becomes 255.
Color4B colour(const rapidjson::Value& doc, const char* key, Color4B fallback)
{
    if (!doc.HasMember(key) || !doc[key].IsArray() || doc[key].Size() != 4) {
        return fallback;
    }
    std::uint8_t c[4];
    for (unsigned i = 0; i < 4; ++i) {
        if (!doc[key][i].IsInt()) {
            return fallback;
        }
        c[i] = static_cast<std::uint8_t>(std::clamp(doc[key][i].GetInt(), 0, 255));
    }
    return {c[0], c[1], c[2], c[3]};
}

// The bytes widen to int, so b - a may be negative: 255 to 0 at t = 0.25 gives 191.25, rounded to
// 191. t must lie in 0..1.
std::uint8_t mix(std::uint8_t a, std::uint8_t b, float t)
{
    return static_cast<std::uint8_t>(std::lround(a + (b - a) * t));
}

std::uint32_t nextSeed()
{
    static std::uint32_t seed = 0x5EED;
    return seed++;
}

} // namespace

Ptr<ParticleSystem> ParticleSystem::create(const std::string& file)
{
    auto text = FileUtils::shared().getStringFromFile(file);
    if (!text) {
        QM::QMLog::logWarning("engine: particle file \"%s\" not found", file.c_str());
        return nullptr;
    }
    rapidjson::Document doc;
    if (!QM::parseJson(doc, *text) || !doc.IsObject() || !doc.HasMember("format") || !doc["format"].IsString() ||
        std::string(doc["format"].GetString()) != "velmora-particles") {
        QM::QMLog::logWarning("engine: \"%s\" is not a particle file", file.c_str());
        return nullptr;
    }
    Config c;
    c.duration = doc.HasMember("duration") && doc["duration"].IsNumber() ? doc["duration"].GetFloat() : c.duration;
    c.maxParticles =
        doc.HasMember("maxParticles") && doc["maxParticles"].IsInt() ? doc["maxParticles"].GetInt() : c.maxParticles;
    c.emissionRate = doc.HasMember("emissionRate") && doc["emissionRate"].IsNumber() ? doc["emissionRate"].GetFloat()
                                                                                     : c.emissionRate;
    c.life = range(doc, "life", c.life);
    c.speed = range(doc, "speed", c.speed);
    c.angle = range(doc, "angle", c.angle);
    c.gravity = point(doc, "gravity");
    c.startSize = range(doc, "startSize", c.startSize);
    c.endSize = range(doc, "endSize", c.endSize);
    c.positionVariance = point(doc, "positionVariance");
    c.startColor = colour(doc, "startColor", c.startColor);
    c.endColor = colour(doc, "endColor", c.endColor);
    c.additive = doc.HasMember("additive") && doc["additive"].IsBool() && doc["additive"].GetBool();
    // The picture is looked for beside the particle file: "fx/spark.plist" with "dot.png" gives
    // "fx/dot.png".
    if (doc.HasMember("texture") && doc["texture"].IsString()) {
        const auto slash = file.rfind('/');
        c.texture =
            (slash == std::string::npos ? std::string() : file.substr(0, slash + 1)) + doc["texture"].GetString();
    }
    return createWithConfig(c);
}

Ptr<ParticleSystem> ParticleSystem::createWithConfig(const Config& config)
{
    auto system = makeInit<ParticleSystem>();
    system->config_ = config;
    // Clamped before the reserve below, where a negative count would turn into a huge size_t.
    // update() keeps to this cap, so emit() stays within the reserved memory.
    system->config_.maxParticles = std::clamp(config.maxParticles, 0, kMaxParticles);
    // draw() divides by a particle's life, so it must be above zero. max follows min: {0, 0}
    // becomes {0.01, 0.01}.
    system->config_.life.min = std::max(0.01f, config.life.min);
    system->config_.life.max = std::max(system->config_.life.min, config.life.max);
    if (!config.texture.empty()) {
        system->texture_ = Director::getInstance()->getTextureCache()->addImage(config.texture);
    }
    system->random_.seed(nextSeed());
    system->particles_.reserve(static_cast<std::size_t>(system->config_.maxParticles));
    return system;
}

// Keeps the config and the picture. The generator is not reseeded, so the new run draws other
// random values than the last.
void ParticleSystem::resetSystem()
{
    particles_.clear();
    elapsed_ = 0;
    owed_ = 0;
    emitting_ = true;
    markSceneChanged();
}

void ParticleSystem::onEnter()
{
    Node::onEnter();
    scheduleUpdate();
}

float ParticleSystem::pick(const Range& r)
{
    // The distribution needs min <= max, so a reversed range is caught here. A fixed value takes
    // no number from the generator.
    if (r.max <= r.min) {
        return r.min;
    }
    return std::uniform_real_distribution<float>(r.min, r.max)(random_);
}

void ParticleSystem::emit()
{
    Particle p;
    // Braces evaluate left to right, so x is picked before y. The order of the pick() calls
    // decides which random number each property gets; reordering them changes how a seeded effect
    // looks.
    p.position = {pick({-config_.positionVariance.x, config_.positionVariance.x}),
                  pick({-config_.positionVariance.y, config_.positionVariance.y})};
    const float a = pick(config_.angle) * std::numbers::pi_v<float> / 180.0f;
    const float v = pick(config_.speed);
    p.velocity = {v * std::cos(a), v * std::sin(a)};
    p.life = pick(config_.life);
    p.startSize = pick(config_.startSize);
    p.endSize = pick(config_.endSize);
    particles_.push_back(p);
}

void ParticleSystem::update(float dt)
{
    elapsed_ += dt;
    // Velocity changes before position, so this frame's gravity already counts in the move.
    // Particles emitted further down keep age 0 and their starting point until the next update.
    for (auto& p : particles_) {
        p.age += dt;
        p.velocity += config_.gravity * dt;
        p.position += p.velocity * dt;
    }
    // Dead particles go before emission, so their places can be filled in the same frame.
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
    if (emitting_) {
        // Fractions of a particle carry over: at 100 per second and dt 0.016 the first frame owes
        // 1.6, emits one and keeps 0.6; the next owes 2.2, emits two and keeps 0.2.
        owed_ += config_.emissionRate * dt;
        while (owed_ >= 1.0 && static_cast<int>(particles_.size()) < config_.maxParticles) {
            emit();
            owed_ -= 1.0;
        }
        // At the particle cap the debt would grow frame by frame and come out as a burst once
        // places free up.
        owed_ = std::min(owed_, 1.0);
        if (config_.duration >= 0 && elapsed_ >= config_.duration) {
            emitting_ = false;
        }
    }
    markSceneChanged();
    if (!isActive()) {
        unscheduleUpdate();
        if (autoRemove_) {
            removeFromParent();
        }
    }
}

void ParticleSystem::draw(DrawListBuilder& builder, const VisitState& state)
{
    for (const auto& p : particles_) {
        const float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
        const float size = p.startSize + (p.endSize - p.startSize) * t;
        const Color4B c(
            mix(config_.startColor.r, config_.endColor.r, t), mix(config_.startColor.g, config_.endColor.g, t),
            mix(config_.startColor.b, config_.endColor.b, t), mix(config_.startColor.a, config_.endColor.a, t));
        const Rect local(p.position.x - size / 2, p.position.y - size / 2, size, size);
        if (texture_) {
            VisitState tinted = state;
            // Each particle starts from a fresh copy of the node's state, so tints do not pile up
            // from one to the next.
            tinted.color = state.color * c.rgb();
            tinted.opacity = mul8(state.opacity, c.a);
            builder.addTexturedQuad(texture_,
                                    Rect(0, 0, static_cast<float>(texture_->getPixelsWide()),
                                         static_cast<float>(texture_->getPixelsHigh())),
                                    local, tinted, config_.additive ? BlendMode::Additive : BlendMode::Normal);
        } else {
            builder.addSolidQuad(local, c, state);
        }
    }
}

} // namespace engine
