/*
 * Checks the property bag: a property's key is the FNV-1a hash of its name's UTF-16 little-endian
 * bytes. A second set under the same name replaces the type and data. Arrays may shrink or be
 * empty. A single float and a one-element float array store identical records. Removing or
 * resetting absent properties leaves the bag unchanged.
 */
#include "property_bag.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vexo;

namespace {

TEST(PropertyKey, FnvOneAOverUtf16LittleEndianBytes) {
    struct Case {
        std::u16string name;
        uint64_t key;
    };
    // The empty name hashes no bytes, so its key is the FNV-1a starting value.
    const Case cases[] = {
        {u"", 0xcbf29ce484222325ull},
        {u"A", 0x0908a207b5a15704ull},
        {u"Name", 0xf4ce0862aa45f482ull},
        {u"\U0001F600", 0xf39a100fb654058aull}, // a surrogate pair: four bytes
    };
    // The name's length in code units is streamed so that a failure shows which case broke.
    for (const auto& c : cases)
        EXPECT_EQ(propertyKey(c.name), c.key) << c.name.size();
}

TEST(PropertyBag, ASetReplacesTypeAndDataAndKeepsTheFirstName) {
    VexoEntity entity;
    entity.setIntProperty(u"Size", 7);
    const char16_t text[] = u"abc";
    // The count of 4 includes the terminator of "abc", so the stored element count shows the data
    // is kept exactly as passed.
    entity.setStringProperty(u"Size", text, 4);
    ASSERT_EQ(entity.properties.size(), 1u);
    const PropertyValue& record = entity.properties.at(propertyKey(u"Size"));
    EXPECT_EQ(record.type, PropertyType::String);
    EXPECT_EQ(record.name, u"Size");
    EXPECT_EQ(propertyElementCount(record), 4u);
    EXPECT_EQ(std::memcmp(record.data.data(), text, sizeof text), 0);
}

TEST(PropertyBag, ArraysShrinkAndEmptyArraysReadNoPointer) {
    VexoEntity entity;
    const double ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    entity.setDoubleArrayProperty(u"Curve", ten, 10);
    EXPECT_EQ(propertyElementCount(entity.properties.at(propertyKey(u"Curve"))), 10u);
    const double two[2] = {-1, -2};
    entity.setDoubleArrayProperty(u"Curve", two, 2);
    const auto& curve = entity.properties.at(propertyKey(u"Curve"));
    ASSERT_EQ(propertyElementCount(curve), 2u);
    double back[2];
    std::memcpy(back, curve.data.data(), sizeof back);
    EXPECT_EQ(back[0], -1);
    EXPECT_EQ(back[1], -2);

    // A null pointer with a count of 0 still creates a Float record, just with no elements.
    entity.setFloatArrayProperty(u"Empty", nullptr, 0);
    const auto& empty = entity.properties.at(propertyKey(u"Empty"));
    EXPECT_EQ(empty.type, PropertyType::Float);
    EXPECT_EQ(propertyElementCount(empty), 0u);
}

TEST(PropertyBag, OneFloatAndAOneElementArrayAreTheSameRecord) {
    VexoEntity a, b;
    a.setFloatProperty(u"X", 0.25f);
    const float one[] = {0.25f};
    b.setFloatArrayProperty(u"X", one, 1);
    const auto& ra = a.properties.at(propertyKey(u"X"));
    const auto& rb = b.properties.at(propertyKey(u"X"));
    EXPECT_EQ(ra.type, rb.type);
    EXPECT_EQ(ra.data, rb.data);
}

TEST(PropertyBag, RemoveAndResetIgnoreWhatIsNotThere) {
    VexoEntity entity;
    // Both calls run on an empty bag and must leave it empty without failing.
    entity.removeProperty(u"Missing");
    entity.resetProperties();
    EXPECT_TRUE(entity.properties.empty());
    entity.setIntProperty(u"A", 1);
    entity.setIntProperty(u"B", 2);
    entity.removeProperty(u"A");
    EXPECT_EQ(entity.properties.count(propertyKey(u"A")), 0u);
    EXPECT_EQ(entity.properties.size(), 1u);
    entity.resetProperties();
    EXPECT_TRUE(entity.properties.empty());
}

} // namespace
