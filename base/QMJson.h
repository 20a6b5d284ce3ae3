#pragma once
// parseJson: reads a JSON text into a RapidJSON document with a bounded nesting depth. Every JSON text the library
// reads (web answers, the settings file, config.json, scene files, atlases, fonts, animations, particles, the user
// defaults and the protected storage) comes through here: RapidJSON's recursive parser follows the text's nesting
// with the thread's stack, so a few hundred thousand "[" in one answer overflow it. This runs the iterative parser
// (its stack is on the heap) and refuses a text nested deeper than `maxDepth` objects and arrays, so that the readers
// that walk a document recursively afterwards stay shallow too.
//
//   rapidjson::Document d;
//   if (!QM::parseJson(d, text) || !d.IsObject()) { ... not ours ... }
//
// On failure the document is left null and `result` (when given) says why: a syntax error with its offset, or
// kParseErrorTermination for a text nested too deep.
//
// Thread safety: a pure function; distinct documents are safe from any thread.

#include <rapidjson/document.h>
#include <rapidjson/encodedstream.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <string_view>

namespace QM {

// Objects and arrays nested in one another, at most, unless a reader gives its own bound (scene files nest two
// levels per level of nodes). The web answers and the settings nest two or three.
inline constexpr unsigned kMaxJsonDepth = 64;

namespace detail {

// Passes every event on to `next`, and stops the parse when the nesting goes past `max`.
template <class Handler>
struct JsonDepthLimit
{
    Handler& next;
    unsigned max;
    unsigned depth = 0;

    bool Null() { return next.Null(); }
    bool Bool(bool b) { return next.Bool(b); }
    bool Int(int i) { return next.Int(i); }
    bool Uint(unsigned u) { return next.Uint(u); }
    bool Int64(std::int64_t i) { return next.Int64(i); }
    bool Uint64(std::uint64_t u) { return next.Uint64(u); }
    bool Double(double d) { return next.Double(d); }
    bool RawNumber(const char* s, rapidjson::SizeType n, bool copy) { return next.RawNumber(s, n, copy); }
    bool String(const char* s, rapidjson::SizeType n, bool copy) { return next.String(s, n, copy); }
    bool Key(const char* s, rapidjson::SizeType n, bool copy) { return next.Key(s, n, copy); }
    bool StartObject() { return ++depth <= max && next.StartObject(); }
    bool EndObject(rapidjson::SizeType members)
    {
        --depth;
        return next.EndObject(members);
    }
    bool StartArray() { return ++depth <= max && next.StartArray(); }
    bool EndArray(rapidjson::SizeType elements)
    {
        --depth;
        return next.EndArray(elements);
    }
};

} // namespace detail

inline bool parseJson(rapidjson::Document& document, std::string_view text, rapidjson::ParseResult* result = nullptr,
                      unsigned maxDepth = kMaxJsonDepth)
{
    rapidjson::ParseResult outcome;
    auto generate = [&](rapidjson::Document& handler) {
        rapidjson::MemoryStream bytes(text.data(), text.size());
        rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> in(bytes);
        detail::JsonDepthLimit<rapidjson::Document> limited{handler, maxDepth};
        rapidjson::Reader reader;
        outcome = reader.Parse<rapidjson::kParseIterativeFlag>(in, limited);
        return !outcome.IsError();
    };
    document.SetNull();
    document.Populate(generate);
    if (result != nullptr) {
        *result = outcome;
    }
    return !outcome.IsError();
}

} // namespace QM
