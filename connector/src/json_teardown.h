// JSON documents that are destroyed without allocating. nlohmann's destructor of a non-empty array or object first
// allocates a stack to flatten it, and a failure there, inside a destructor, ends the process; emptying the document
// from the leaves up beforehand leaves it nothing to allocate.
#pragma once

#include <nlohmann/json.hpp>

namespace vexo {

// Empties every array and object of `value`, innermost first, without allocating. The depth of the documents the
// connector builds is small, so the recursion is too.
inline void emptyWithoutAllocating(nlohmann::json& value) noexcept {
    if (value.is_array()) {
        auto& array = *value.get_ptr<nlohmann::json::array_t*>();
        for (auto& element : array)
            emptyWithoutAllocating(element);
        array.clear();
    } else if (value.is_object()) {
        auto& object = *value.get_ptr<nlohmann::json::object_t*>();
        for (auto& member : object)
            emptyWithoutAllocating(member.second);
        object.clear();
    }
}

// Declared right after a document, empties it when the scope ends, on every way out, before it is destroyed.
class JsonTeardown {
public:
    explicit JsonTeardown(nlohmann::json& value) : value_(value) {}
    ~JsonTeardown() { emptyWithoutAllocating(value_); }
    JsonTeardown(const JsonTeardown&) = delete;
    JsonTeardown& operator=(const JsonTeardown&) = delete;

private:
    nlohmann::json& value_;
};

} // namespace vexo
