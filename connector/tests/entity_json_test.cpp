// Scene, light, camera and metadata entities: addressing through the exports and their JSON texts.
#include "vexo_plugin.h"

#include "entity_json.h"
#include "session.h"
#include "session_fixture.h"
#include "text_conversion.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace vexo;

namespace {

// Each helper renders one part of the fixture's session context to JSON through VexoSync and turns
// the wide text into UTF-8, so that the tests compare it with narrow literals.
class EntityTest : public SessionFixture {
protected:
    std::string camera() { return wideToUtf8(VexoSync::entityJsonText(context().camera())); }
    std::string scenes() { return wideToUtf8(VexoSync::scenesJsonText(context())); }
    std::string lights() { return wideToUtf8(VexoSync::lightsJsonText(context())); }
};

// Each property kind, written alone on the camera: what the JSON text becomes.
TEST_F(EntityTest, EachPropertyKindAsWritten) {
    // One case: a label, a function that sets a single camera property through the exports, and
    // the JSON text expected afterwards.
    struct Case {
        const char* what;
        void (*set)(VexoHandle);
        const char* json;
    };
    // Entity type 0 with an empty name is the camera that camera() reads. As the expected texts
    // show, a float is written as the double it widens to, an integral value keeps ".0", and NaN
    // and infinity become null. A one-element array is written as a plain number. An empty array
    // leaves no property at all, so the whole text is "null".
    const Case cases[] = {
        {"negative int", [](VexoHandle h) { VexoSetEntityIntProperty(h, 0, u"", u"i", -5); }, R"({"i":-5})"},
        {"float widened to double", [](VexoHandle h) { VexoSetEntityFloatProperty(h, 0, u"", u"f", 0.1f); },
         R"({"f":0.10000000149011612})"},
        {"integral float keeps .0", [](VexoHandle h) { VexoSetEntityFloatProperty(h, 0, u"", u"f", 45.0f); },
         R"({"f":45.0})"},
        {"negative zero", [](VexoHandle h) { VexoSetEntityFloatProperty(h, 0, u"", u"f", -0.0f); }, R"({"f":-0.0})"},
        {"small and large exponents",
         [](VexoHandle h) {
             // Neither value is exact in float, so the expected text spells out the doubles they
             // widen to.
             const float v[2] = {1e-5f, 1e15f};
             VexoSetEntityFloatArrayProperty(h, 0, u"", u"f", v, 2);
         },
         R"({"f":[9.999999747378752e-06,999999986991104.0]})"},
        {"not a number and infinity",
         [](VexoHandle h) {
             // Both values are not finite, and each is written as JSON null.
             const float v[2] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
             VexoSetEntityFloatArrayProperty(h, 0, u"", u"f", v, 2);
         },
         R"({"f":[null,null]})"},
        {"one-element array is a number",
         [](VexoHandle h) {
             const float v[1] = {2.5f};
             VexoSetEntityFloatArrayProperty(h, 0, u"", u"f", v, 1);
         },
         R"({"f":2.5})"},
        {"empty array is left out", [](VexoHandle h) { VexoSetEntityFloatArrayProperty(h, 0, u"", u"f", nullptr, 0); },
         "null"},
        {"string without its NUL", [](VexoHandle h) { VexoSetEntityStringProperty(h, 0, u"", u"s", u"a\"\\/\u00e9"); },
         "{\"s\":\"a\\\"\\\\/\xC3\xA9\"}"},
        {"lone surrogates become U+FFFD, keys too",
         [](VexoHandle h) { VexoSetEntityStringProperty(h, 0, u"", u"k\xD800", u"v\xDC00"); },
         "{\"k\xEF\xBF\xBD\":\"v\xEF\xBF\xBD\"}"},
    };
    for (const auto& c : cases) {
        // The camera is reset before each case, so its text holds only that case's property.
        VexoResetEntityProperty(h, 0, u"");
        c.set(h);
        EXPECT_EQ(camera(), c.json) << c.what;
    }
}

TEST_F(EntityTest, AStringPropertyKeepsItsNulAndIsWrittenUpToTheFirstNul) {
    VexoSetEntityStringProperty(h, 0, u"", u"s", u"abc");
    // The record is looked up by propertyKey, the key under which the export stored the name "s".
    const auto& record = context().camera().properties.at(propertyKey(u"s"));
    // For "abc" the count is 4: three characters plus the NUL that the record keeps.
    EXPECT_EQ(propertyElementCount(record), 4u);

    // The array holds 6 units: a, b, NUL, c, d and the literal's own NUL. All 6 are stored, but
    // the text stops at the first NUL, which gives "ab".
    const char16_t embedded[] = u"ab\0cd";
    context().camera().setStringProperty(u"s", embedded, 6);
    EXPECT_EQ(camera(), R"({"s":"ab"})");
}

TEST_F(EntityTest, ModelFilePathJoinsAndOverridesThePropertyOfThatName) {
    // A camera with no properties is written as "null".
    EXPECT_EQ(camera(), "null");
    VexoSetEntityStringProperty(h, 0, u"", u"model_file_path", u"mine");
    VexoSetEntityIntProperty(h, 0, u"", u"Name", 1);
    // Keys come out sorted, so "Name" comes before "model_file_path".
    EXPECT_EQ(camera(), R"({"Name":1,"model_file_path":"mine"})");
    // The session's model file path replaces the camera's own property of that name, and the
    // metadata carries it too. JSON escaping doubles the backslashes.
    SetModelFilePath(h, u"C:\\scenes\\a.max");
    EXPECT_EQ(camera(), R"({"Name":1,"model_file_path":"C:\\scenes\\a.max"})");
    EXPECT_EQ(wideToUtf8(VexoSync::entityJsonText(context().metadata())), R"({"model_file_path":"C:\\scenes\\a.max"})");
}

// Type codes as the results show: 0 is the camera (its name is ignored), 1 a named light, 2 a
// named scene and 3 the metadata. Codes 5 and 0xFFFFFFFF change nothing, since "q" appears
// nowhere.
TEST_F(EntityTest, AddressingByType) {
    VexoAddLight(h, u"sun");
    VexoAddScene(h, u"day");
    VexoSetEntityIntProperty(h, 0, u"whatever", u"p", 0);
    VexoSetEntityIntProperty(h, 1, u"sun", u"p", 1);
    VexoSetEntityIntProperty(h, 1, u"moon", u"p", 9);
    VexoSetEntityIntProperty(h, 2, u"day", u"p", 2);
    VexoSetEntityIntProperty(h, 3, u"", u"p", 3);
    VexoSetEntityIntProperty(h, 5, u"sun", u"q", 5);
    VexoSetEntityIntProperty(h, 0xFFFFFFFFu, u"sun", u"q", 5);

    EXPECT_EQ(camera(), R"({"p":0})");
    EXPECT_EQ(context().lights().size(), 1u) << "an unknown light is not created";
    EXPECT_EQ(wideToUtf8(VexoSync::entityJsonText(*context().lights().find(u"sun"))), R"({"p":1})");
    EXPECT_EQ(wideToUtf8(VexoSync::entityJsonText(*context().scenes().find(u"day"))), R"({"p":2})");
    EXPECT_EQ(wideToUtf8(VexoSync::entityJsonText(context().metadata())), R"({"p":3})");

    // Deleting the light's only property and resetting the scene both leave "null". Resetting the
    // unknown light "moon" does nothing.
    VexoDeleteEntityProperty(h, 1, u"sun", u"p");
    VexoResetEntityProperty(h, 2, u"day");
    VexoResetEntityProperty(h, 1, u"moon");
    EXPECT_EQ(wideToUtf8(VexoSync::entityJsonText(*context().lights().find(u"sun"))), "null");
    EXPECT_EQ(wideToUtf8(VexoSync::entityJsonText(*context().scenes().find(u"day"))), "null");
}

// Adding a scene under an existing name replaces it with an empty one, so the count stays at 1.
// Deleting unknown scenes, lights or path element names leaves everything as it was.
TEST_F(EntityTest, AddingAnExistingNameStartsEmptyAndDeletingTheUnknownIsHarmless) {
    VexoAddScene(h, u"s");
    VexoSetEntityIntProperty(h, 2, u"s", u"p", 1);
    VexoAddScene(h, u"s");
    ASSERT_EQ(context().scenes().size(), 1u);
    EXPECT_TRUE(context().scenes().find(u"s")->properties.empty());
    VexoDeleteScene(h, u"other");
    VexoDeleteLight(h, u"other");
    VexoDeletePathElementName(h, u"other");
    EXPECT_EQ(context().scenes().size(), 1u);
    VexoDeleteScene(h, u"s");
    EXPECT_TRUE(context().scenes().empty());
}

TEST_F(EntityTest, ScenesPayload) {
    // With no scenes, the payload holds only model_file_path, which is empty before it is set.
    EXPECT_EQ(scenes(), R"({"model_file_path":""})");
    SetModelFilePath(h, u"p");
    VexoAddScene(h, u"unnamed in the payload");
    // A scene with no properties appears in the list as null.
    EXPECT_EQ(scenes(), R"({"model_file_path":"p","scenes":[null]})");
    VexoAddScene(h, u"b");
    VexoSetEntityStringProperty(h, 2, u"b", u"Name", u"b");
    // Scene order follows the map; compare as a multiset.
    auto payload = nlohmann::json::parse(scenes());
    auto list = payload.at("scenes").get<std::vector<nlohmann::json>>();
    // nlohmann::json orders values by type first, so null sorts before the object and the
    // comparison does not depend on map order.
    std::sort(list.begin(), list.end());
    EXPECT_EQ(nlohmann::json(list).dump(), R"([null,{"Name":"b"}])");
    VexoClearScenes(h);
    // Once cleared, the "scenes" key is left out entirely rather than written as an empty list.
    EXPECT_EQ(scenes(), R"({"model_file_path":"p"})");
}

TEST_F(EntityTest, LightsPayload) {
    EXPECT_EQ(lights(), R"({"model_file_path":""})");
    SetModelFilePath(h, u"p");
    VexoSetPathElementName(h, u"g", u"first");
    // Setting the same id again replaces "first" with "n", so only one group entry remains.
    VexoSetPathElementName(h, u"g", u"n");
    VexoAddLight(h, u"l");
    VexoSetEntityIntProperty(h, 1, u"l", u"t", 1);
    EXPECT_EQ(lights(), R"({"groups":[{"id":"g","name":"n"}],"lights":[{"t":1}],"model_file_path":"p"})");

    VexoClearLights(h);
    // Clearing the lights drops the "lights" key. Clearing the path element names then drops
    // "groups" as well.
    EXPECT_EQ(lights(), R"({"groups":[{"id":"g","name":"n"}],"model_file_path":"p"})");
    VexoClearPathElementNames(h);
    EXPECT_EQ(lights(), R"({"model_file_path":"p"})");
}

} // namespace
