#pragma once
// A JSON value for the files the asset tool writes (atlases, bitmap fonts, animations, scene files): objects keep
// their keys in the order they were set, numbers are written in their shortest exact form, so the same value always
// gives the same bytes.
//
//   Json scene = Json::object();
//   scene.set("format", "velmora-scene").set("version", 1);
//   scene.set("root", Json::object().set("type", "Node"));
//   std::string text = scene.dump();
//
// Thread safety: plain values.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/Color.h"

namespace assetgen {

class Json
{
public:
    using Array = std::vector<Json>;
    using Object = std::vector<std::pair<std::string, Json>>;

    Json() = default; // null
    Json(bool v) : value_(v) {}
    Json(int v) : value_(static_cast<double>(v)) {}
    Json(unsigned v) : value_(static_cast<double>(v)) {}
    Json(long v) : value_(static_cast<double>(v)) {}
    Json(double v) : value_(v) {}
    Json(float v) : value_(static_cast<double>(v)) {}
    Json(const char* v) : value_(std::string(v)) {}
    Json(std::string v) : value_(std::move(v)) {}
    Json(std::initializer_list<Json> items) : value_(Array(items)) {}
    // A colour as [r, g, b] when opaque, else [r, g, b, a].
    Json(engine::Color4B c);

    static Json object() { return Json(Object{}); }
    static Json array() { return Json(Array{}); }

    // Objects: sets (or replaces) a key; arrays: appends. Both return *this for chaining.
    Json& set(const std::string& key, Json value);
    Json& push(Json value);
    // The value of a key (none: a null added under it).
    Json& operator[](const std::string& key);
    bool has(const std::string& key) const;
    bool isObject() const { return std::holds_alternative<Object>(value_); }
    bool isArray() const { return std::holds_alternative<Array>(value_); }
    std::size_t size() const;

    // Compact text, one line; `indent` > 0 puts each object member and array item of the first `depth` levels on
    // its own line (scene files stay readable, atlases small).
    std::string dump(int indent = 0, int depth = 2) const;

private:
    explicit Json(Array a) : value_(std::move(a)) {}
    explicit Json(Object o) : value_(std::move(o)) {}
    void write(std::string& out, int indent, int depth, int level) const;

    std::variant<std::nullptr_t, bool, double, std::string, Array, Object> value_ = nullptr;
};

} // namespace assetgen
