// Camera animations: the animation list, key frames and their properties, and the animation JSON.
#include "vexo_plugin.h"

#include "camera_animation.h"
#include "session.h"
#include "session_fixture.h"
#include "text_conversion.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <type_traits>

using namespace vexo;

namespace {

// The entity type the animation exports take here; other types, such as 3 or 0 below, make them
// return -1 and change nothing.
constexpr int32_t kAnimation = 4;

class AnimationTest : public SessionFixture {
protected:
    // The session's animation JSON as UTF-8, so tests can compare the exact text, key order and
    // number format included.
    std::string json() { return wideToUtf8(VexoSync::cameraAnimationsJson(context())); }
    // Dereferences the result of find without a check, so it must only be called with a name that
    // exists; find returns nullptr for an unknown one.
    std::vector<VexoAnimationKeyFrame>& frames(const char16_t* name) {
        return context().cameraAnimations().find(name)->keyFrames;
    }
};

TEST(AnimProperty, IsAPlainRecordOfFiveDoublesWhoseMoveCopies) {
    // Five doubles and nothing else, in standard layout, so the record can be handed across the
    // plugin boundary as plain memory.
    static_assert(sizeof(VexoAnimProperty) == 40);
    static_assert(std::is_standard_layout_v<VexoAnimProperty>);
    static_assert(std::is_copy_constructible_v<VexoAnimProperty>);
    VexoAnimProperty a(1, 2, 3, 4, 5);
    VexoAnimProperty b(0, 0, 0, 0, 0);
    b = std::move(a);
    // Moving a plain record copies it, so the source keeps its value of 1.
    EXPECT_EQ(a.value, 1);
    EXPECT_EQ(b.leftTangentTime, 2);
    EXPECT_EQ(b.leftTangentValue, 3);
    EXPECT_EQ(b.rightTangentTime, 4);
    EXPECT_EQ(b.rightTangentValue, 5);
    VexoAnimProperty c(b);
    EXPECT_EQ(c.rightTangentValue, 5);
}

TEST(AnimationKeyFrame, AMoveTakesTheBagAndCopiesTheTime) {
    VexoAnimationKeyFrame source(2.5);
    const double values[5] = {1, 2, 3, 4, 5};
    source.setDoubleArrayProperty(u"p", values, 5);
    // The move takes the property map and leaves the source's map empty, while the time, a plain
    // double, is copied.
    VexoAnimationKeyFrame moved(std::move(source));
    EXPECT_TRUE(source.properties.empty());
    EXPECT_EQ(moved.properties.size(), 1u);
    EXPECT_EQ(moved.time, 2.5);

    VexoAnimationKeyFrame target(9);
    target.setDoubleArrayProperty(u"q", values, 5);
    // Move assignment replaces the target's properties rather than merging them, so q is gone and
    // p arrives.
    target = std::move(moved);
    EXPECT_TRUE(moved.properties.empty());
    EXPECT_EQ(target.properties.count(propertyKey(u"p")), 1u);
    EXPECT_EQ(target.properties.count(propertyKey(u"q")), 0u);
    EXPECT_EQ(target.time, 2.5);
    // A nothrow move lets a std::vector of frames move them instead of copying when it grows.
    static_assert(std::is_nothrow_move_constructible_v<VexoAnimationKeyFrame>);
}

TEST_F(AnimationTest, TheDocumentedExampleAndANewAnimation) {
    EXPECT_EQ(json(), R"({"CameraAnimations":[]})");
    VexoAddCameraAnims(h, u"cam");
    // Keys come out sorted: FrameData before Name, and LT, LV, RT, RV, V inside each property.
    EXPECT_EQ(json(), R"({"CameraAnimations":[{"FrameData":[],"Name":"cam"}]})");
    ASSERT_EQ(VexoAddAnimEntityFrame(h, kAnimation, u"cam", 0), 0);
    const VexoAnimProperty p(1, 0, 1, 2, 1);
    VexoSetAnimProperty(h, kAnimation, u"cam", u"p", 0, &p);
    EXPECT_EQ(json(), R"({"CameraAnimations":[{"FrameData":[{"T":0.0,"p":[{"LT":0.0,"LV":1.0,"RT":2.0,"RV":1.0,)"
                      R"("V":1.0}]}],"Name":"cam"}]})");
}

TEST_F(AnimationTest, FramesAreAppendedInCallOrderAndFoundByAnAbsoluteBound) {
    VexoAddCameraAnims(h, u"a");
    // The returned index is the frame's place in call order; frames are never sorted by time, so
    // 5.0 lands at index 1 after 10.0.
    EXPECT_EQ(VexoAddAnimEntityFrame(h, kAnimation, u"a", 10.0), 0);
    EXPECT_EQ(VexoAddAnimEntityFrame(h, kAnimation, u"a", 5.0), 1);
    EXPECT_EQ(VexoAddAnimEntityFrame(h, kAnimation, u"a", 5.0), 2);
    EXPECT_EQ(VexoAddAnimEntityFrame(h, kAnimation, u"a", 10.000000000000002), 3);

    // Find returns the first frame whose time lies within an absolute bound: frames 1 and 2 both
    // hold 5.0, and index 1 comes back.
    EXPECT_EQ(VexoFindAnimEntityFrame(h, kAnimation, u"a", 5.0), 1) << "the first of equal times";
    EXPECT_EQ(VexoFindAnimEntityFrame(h, kAnimation, u"a", 10.0), 0);
    // One ulp above 10 is 2^-49, more than 2^-52, so it does not match frame 0 and finds its own
    // frame, 3.
    EXPECT_EQ(VexoFindAnimEntityFrame(h, kAnimation, u"a", 10.000000000000002), 3)
        << "one ulp above 10 is more than 2^-52 away";
    EXPECT_EQ(VexoFindAnimEntityFrame(h, kAnimation, u"a", std::nan("")), -1);
    EXPECT_EQ(VexoFindAnimEntityFrame(h, kAnimation, u"a", 7.0), -1);
}

TEST_F(AnimationTest, WrongTypeUnknownNameAndBadIndexesChangeNothing) {
    VexoAddCameraAnims(h, u"a");
    // Type 3 and the unknown name "b" both give -1 and create neither a frame nor an animation.
    EXPECT_EQ(VexoAddAnimEntityFrame(h, 3, u"a", 0), -1);
    EXPECT_EQ(VexoAddAnimEntityFrame(h, kAnimation, u"b", 0), -1);
    EXPECT_EQ(VexoFindAnimEntityFrame(h, 0, u"a", 0), -1);
    EXPECT_TRUE(frames(u"a").empty());
    EXPECT_EQ(context().cameraAnimations().find(u"b"), nullptr);

    for (double t : {0.0, 1.0, 2.0})
        VexoAddAnimEntityFrame(h, kAnimation, u"a", t);
    const VexoAnimProperty p(1, 2, 3, 4, 5);
    // Indexes outside 0 to 2, the int32 extremes included, are ignored by both delete and set.
    for (int32_t index : {-1, 3, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
        VexoDeleteAnimEntityFrame(h, kAnimation, u"a", index);
        VexoSetAnimProperty(h, kAnimation, u"a", u"p", index, &p);
    }
    ASSERT_EQ(frames(u"a").size(), 3u);
    for (const auto& frame : frames(u"a"))
        EXPECT_TRUE(frame.properties.empty());

    VexoSetAnimProperty(h, kAnimation, u"a", u"p", 1, &p);
    // Deleting frame 0 shifts the remaining frames down, so the frame at time 1.0 is now index 0
    // and time 2.0 is found at 1.
    VexoDeleteAnimEntityFrame(h, kAnimation, u"a", 0);
    ASSERT_EQ(frames(u"a").size(), 2u);
    EXPECT_EQ(frames(u"a")[0].time, 1.0);
    EXPECT_EQ(frames(u"a")[0].properties.size(), 1u) << "the frame moved down with its properties";
    EXPECT_EQ(frames(u"a")[1].time, 2.0);
    EXPECT_EQ(VexoFindAnimEntityFrame(h, kAnimation, u"a", 2.0), 1);
}

TEST_F(AnimationTest, PropertiesAreReplacedNeverAppended) {
    VexoAddCameraAnims(h, u"a");
    VexoAddAnimEntityFrame(h, kAnimation, u"a", 1);
    const VexoAnimProperty two[2] = {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}};
    VexoSetAnimArrayProperty(h, kAnimation, u"a", u"p", 0, two, 2);
    VexoSetAnimArrayProperty(h, kAnimation, u"a", u"q", 0, nullptr, 0);
    EXPECT_EQ(json(), R"({"CameraAnimations":[{"FrameData":[{"T":1.0,"p":[{"LT":2.0,"LV":3.0,"RT":4.0,"RV":5.0,)"
                      R"("V":1.0},{"LT":7.0,"LV":8.0,"RT":9.0,"RV":10.0,"V":6.0}]}],"Name":"a"}]})")
        << "an empty property is left out";

    const VexoAnimProperty one(0.5, 0, 0, 0, 0);
    // Setting one value replaces p's two-element array with a one-element array.
    VexoSetAnimProperty(h, kAnimation, u"a", u"p", 0, &one);
    EXPECT_EQ(json(), R"({"CameraAnimations":[{"FrameData":[{"T":1.0,"p":[{"LT":0.0,"LV":0.0,"RT":0.0,"RV":0.0,)"
                      R"("V":0.5}]}],"Name":"a"}]})");

    VexoDeleteAnimProperty(h, kAnimation, u"a", u"p", 0);
    EXPECT_EQ(frames(u"a")[0].properties.size(), 1u);
    VexoResetAnimProperty(h, kAnimation, u"a", 0);
    EXPECT_TRUE(frames(u"a")[0].properties.empty());
}

TEST_F(AnimationTest, WholeAnimationPropertyOperations) {
    VexoAddCameraAnims(h, u"a");
    const VexoAnimProperty p(1, 2, 3, 4, 5);
    for (int32_t i = 0; i < 3; ++i) {
        VexoAddAnimEntityFrame(h, kAnimation, u"a", i);
        VexoSetAnimProperty(h, kAnimation, u"a", u"p", i, &p);
        VexoSetAnimProperty(h, kAnimation, u"a", u"q", i, &p);
    }
    ASSERT_EQ(frames(u"a").size(), 3u);
    for (const auto& frame : frames(u"a"))
        ASSERT_EQ(frame.properties.size(), 2u) << "the frame at " << frame.time << " holds p and q";

    // Removes p from every frame while keeping q and the frames themselves.
    VexoDeleteAllAnimProperty(h, kAnimation, u"a", u"p");
    ASSERT_EQ(frames(u"a").size(), 3u) << "deleting a property keeps the frames";
    for (const auto& frame : frames(u"a")) {
        EXPECT_EQ(frame.properties.count(propertyKey(u"p")), 0u) << "p is left at " << frame.time;
        EXPECT_EQ(frame.properties.count(propertyKey(u"q")), 1u) << "q is gone at " << frame.time;
        EXPECT_EQ(frame.properties.size(), 1u) << "at " << frame.time;
    }

    // Empties every frame's properties but keeps the three frames; only the clear below removes
    // them.
    VexoResetAllAnimProperty(h, kAnimation, u"a");
    ASSERT_EQ(frames(u"a").size(), 3u) << "resetting the properties keeps the frames";
    for (const auto& frame : frames(u"a"))
        EXPECT_TRUE(frame.properties.empty()) << "at " << frame.time;
    VexoClearAnimEntityFrames(h, kAnimation, u"a");
    EXPECT_TRUE(frames(u"a").empty());
}

TEST_F(AnimationTest, OwnPropertiesFollowTheEntityRulesAndFrameDataWins) {
    VexoAddCameraAnims(h, u"a");
    VexoSetEntityFloatProperty(h, kAnimation, u"a", u"Fov", 45.0f);
    // An entity property named FrameData is overridden in the JSON by the real frame array, which
    // is empty here.
    VexoSetEntityIntProperty(h, kAnimation, u"a", u"FrameData", 7);
    VexoSetEntityStringProperty(h, kAnimation, u"a", u"model_file_path", u"kept as a property");
    EXPECT_EQ(
        json(),
        R"({"CameraAnimations":[{"Fov":45.0,"FrameData":[],"Name":"a","model_file_path":"kept as a property"}]})");

    // Reset and delete of entity properties stop at the four scene entities.
    VexoResetEntityProperty(h, kAnimation, u"a");
    VexoDeleteEntityProperty(h, kAnimation, u"a", u"Fov");
    // Four properties remain: Name, Fov, FrameData and model_file_path, none of which reset or
    // delete may remove.
    EXPECT_EQ(context().cameraAnimations().find(u"a")->properties.size(), 4u);
}

TEST_F(AnimationTest, AFramePropertyNamedTKeepsTheTime) {
    VexoAddCameraAnims(h, u"a");
    VexoAddAnimEntityFrame(h, kAnimation, u"a", 3);
    const VexoAnimProperty p(1, 2, 3, 4, 5);
    VexoSetAnimProperty(h, kAnimation, u"a", u"T", 0, &p);
    // A frame property named T would collide with the time key; the JSON keeps T as 3.0, and the
    // property does not appear.
    EXPECT_EQ(json(), R"({"CameraAnimations":[{"FrameData":[{"T":3.0}],"Name":"a"}]})");
}

TEST_F(AnimationTest, ListOperations) {
    VexoAddCameraAnims(h, u"a");
    VexoAddAnimEntityFrame(h, kAnimation, u"a", 1);
    VexoSetEntityIntProperty(h, kAnimation, u"a", u"x", 1);
    // Adding a name that already exists starts the animation over: frames and properties go, and
    // only Name is left.
    VexoAddCameraAnims(h, u"a");
    EXPECT_TRUE(frames(u"a").empty()) << "adding an existing name starts over";
    EXPECT_EQ(context().cameraAnimations().find(u"a")->properties.size(), 1u) << "only Name";

    VexoAddCameraAnims(h, u"b");
    VexoDeleteCameraAnims(h, u"a");
    // Deleting a name that is not there changes nothing, and "b" survives the delete of "a".
    VexoDeleteCameraAnims(h, u"none");
    EXPECT_NE(context().cameraAnimations().find(u"b"), nullptr);
    VexoClearCameraAnims(h);
    EXPECT_TRUE(context().cameraAnimations().empty());

    // The list functions take a null handle and do nothing.
    VexoAddCameraAnims(nullptr, u"a");
    VexoDeleteCameraAnims(nullptr, u"a");
    VexoClearCameraAnims(nullptr);
    VexoSendCameraAnims(nullptr);
}

TEST_F(AnimationTest, SeveralAnimationsInAnyOrder) {
    for (const char16_t* name : {u"x", u"y", u"z"})
        VexoAddCameraAnims(h, name);
    // The JSON does not fix the order of animations, so the names are sorted before they are
    // compared.
    auto list = nlohmann::json::parse(json()).at("CameraAnimations");
    std::vector<std::string> names;
    for (const auto& animation : list)
        names.push_back(animation.at("Name").get<std::string>());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"x", "y", "z"}));
}

} // namespace
