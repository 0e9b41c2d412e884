// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
// The module's factory as a host reads it when it scans plug-ins: the vendor, the three classes
// with their identities, and the bundle's moduleinfo.json, which hosts read instead of loading the
// module when they can.

#include "Vst3TestHost.h"

#include <juce_core/juce_core.h>
#include <pluginterfaces/base/iplugincompatibility.h>

#include <regex>

using namespace Steinberg;
using brineflux::test::fromVst;

namespace
{
// One factory class as a scan should report it. The category and subcategory strings are compared
// with both the PClassInfo fields and the moduleinfo.json entries.
struct ExpectedClass
{
    const char* category;
    const char* subCategories;
    const char* classId; // the 16 bytes in hex
};

// Class IDs: 0xABCDEF01, a word naming the role, then "Vrno" and "Brfx", each word most
// significant byte first.
const ExpectedClass expectedClasses[] = {
    {"Audio Module Class", "Fx",
     "ABCDEF01"
     "9182FAEB"
     "56726E6F"
     "42726678"},
    {"Component Controller Class", "Fx",
     "ABCDEF01"
     "1234ABCD"
     "56726E6F"
     "42726678"},
    {"Plugin Compatibility Class", "",
     "ABCDEF01"
     "C0DEF00D"
     "56726E6F"
     "42726678"},
};

// Writes the 16 bytes of a class ID as 32 uppercase hex digits, high nibble first, e.g. byte 0xAB
// gives "AB". The cast to unsigned char keeps bytes above 0x7F from becoming negative indices
// where char is signed.
std::string hexOf (const char* bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (int i = 0; i < 16; ++i)
    {
        const auto byte = (unsigned char) bytes[i];
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

// The inverse of hexOf: it reads the text two digits at a time in base 16 into the 16-byte TUID.
// The text must hold at least 32 hex digits.
void classIdFromHex (const char* hex, TUID classId)
{
    for (int i = 0; i < 16; ++i)
        classId[i] = (char) std::stoi (std::string (hex + 2 * i, 2), nullptr, 16);
}
} // namespace

using Vst3Factory = brineflux::test::LoadedBundle;

TEST_F (Vst3Factory, NamesTheVendorWithUnicodeFlagOnly)
{
    PFactoryInfo info{};
    ASSERT_EQ (module->factory().getFactoryInfo (&info), kResultOk);

    // The vendor is set, and the URL and e-mail are left empty.
    EXPECT_STREQ (info.vendor, "Varno");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    EXPECT_EQ (info.flags, 16) << "only PFactoryInfo::kUnicode";
}

TEST_F (Vst3Factory, ListsProcessorControllerAndCompatibilityClassesInOrder)
{
    auto& factory = module->factory();
    // FUnknownPtr asks the factory for its newer interfaces. Null would mean that the factory
    // lacks them, and the second and third views of each class below need both.
    FUnknownPtr<IPluginFactory2> factory2 (&factory);
    FUnknownPtr<IPluginFactory3> factory3 (&factory);
    ASSERT_NE (factory2, nullptr);
    ASSERT_NE (factory3, nullptr);

    // There are three classes, in the index order of expectedClasses: processor, controller, then
    // compatibility.
    ASSERT_EQ (factory.countClasses(), 3);

    for (int32 index = 0; index < 3; ++index)
    {
        const auto& expected = expectedClasses[index];
        SCOPED_TRACE (expected.category);

        PClassInfo info{};
        // Each index is read through all three info structures, and all three must agree on the ID
        // and the category. The wide version additionally gives the name, vendor and versions as
        // UTF-16.
        ASSERT_EQ (factory.getClassInfo (index, &info), kResultOk);
        EXPECT_EQ (hexOf (info.cid), expected.classId);
        EXPECT_STREQ (info.category, expected.category);
        EXPECT_STREQ (info.name, "BRINEFLUX");
        // 0x7FFFFFFF is the SDK's kManyInstances, so any number of instances may be created.
        EXPECT_EQ (info.cardinality, 0x7FFFFFFF);

        PClassInfo2 info2{};
        ASSERT_EQ (factory2->getClassInfo2 (index, &info2), kResultOk);
        EXPECT_EQ (hexOf (info2.cid), expected.classId);
        EXPECT_STREQ (info2.category, expected.category);
        EXPECT_STREQ (info2.subCategories, expected.subCategories);
        EXPECT_STREQ (info2.name, "BRINEFLUX");
        EXPECT_STREQ (info2.vendor, "Varno");
        EXPECT_STREQ (info2.version, "1.0.0");
        EXPECT_STREQ (info2.sdkVersion, "VST 3.7.12");
        EXPECT_EQ (info2.classFlags, 0u);
        EXPECT_EQ (info2.cardinality, 0x7FFFFFFF);

        PClassInfoW infoW{};
        ASSERT_EQ (factory3->getClassInfoUnicode (index, &infoW), kResultOk);
        EXPECT_EQ (hexOf (infoW.cid), expected.classId);
        // PClassInfoW keeps the category and subcategories as char strings, so they are compared
        // with STREQ and not through fromVst.
        EXPECT_STREQ (infoW.category, expected.category);
        EXPECT_STREQ (infoW.subCategories, expected.subCategories);
        EXPECT_EQ (fromVst (infoW.name), u"BRINEFLUX");
        EXPECT_EQ (fromVst (infoW.vendor), u"Varno");
        EXPECT_EQ (fromVst (infoW.version), u"1.0.0");
        EXPECT_EQ (fromVst (infoW.sdkVersion), u"VST 3.7.12");
        EXPECT_EQ (infoW.classFlags, 0u);
        EXPECT_EQ (infoW.cardinality, 0x7FFFFFFF);
    }
}

TEST_F (Vst3Factory, CreatesEachClassThroughItsOwnInterface)
{
    // The unknown ID differs from the three real ones only in its role word, which is zero. A
    // factory that ignored that word would create something for it and fail the last check.
    TUID componentClass, controllerClass, compatibilityClass, unknownClass;
    classIdFromHex (expectedClasses[0].classId, componentClass);
    classIdFromHex (expectedClasses[1].classId, controllerClass);
    classIdFromHex (expectedClasses[2].classId, compatibilityClass);
    classIdFromHex ("ABCDEF01"
                    "00000000"
                    "56726E6F"
                    "42726678",
                    unknownClass);

    // create returns null when the factory does not make the class or the object lacks the
    // requested interface.
    const auto component = module->create<Vst::IComponent> (componentClass);
    ASSERT_NE (component, nullptr);
    EXPECT_NE (FUnknownPtr<Vst::IAudioProcessor> (component), nullptr);

    // Component and controller are separate objects, tied together by the component's answer.
    EXPECT_EQ (module->create<Vst::IEditController> (componentClass), nullptr);
    TUID namedController{};
    // The component reports its controller's class ID, which a host uses to create the controller.
    // It must be the second class's ID.
    ASSERT_EQ (component->getControllerClassId (namedController), kResultOk);
    EXPECT_EQ (hexOf (namedController), expectedClasses[1].classId);

    EXPECT_NE (module->create<Vst::IEditController> (controllerClass), nullptr);
    EXPECT_NE (module->create<IPluginCompatibility> (compatibilityClass), nullptr);
    EXPECT_EQ (module->create<Vst::IComponent> (unknownClass), nullptr);
}

TEST_F (Vst3Factory, CompatibilityClassNamesNoOlderPlugins)
{
    TUID compatibilityClass;
    classIdFromHex (expectedClasses[2].classId, compatibilityClass);
    const auto compatibility = module->create<IPluginCompatibility> (compatibilityClass);
    ASSERT_NE (compatibility, nullptr);

    // The MemoryStream collects whatever getCompatibilityJSON writes.
    brineflux::test::MemoryStream stream;
    ASSERT_EQ (compatibility->getCompatibilityJSON (&stream), kResultOk);

    const auto& bytes = stream.bytes();
    // The bytes are decoded with an explicit length, so the stream does not need a terminating
    // zero.
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes.data()), (int) bytes.size());
    juce::var json;
    ASSERT_TRUE (juce::JSON::parse (text, json).wasOk()) << text;
    ASSERT_TRUE (json.isArray()) << text;
    // An empty array: the compatibility class lists no older plug-ins that this one replaces.
    EXPECT_EQ (json.size(), 0) << text;
}

TEST_F (Vst3Factory, ModuleInfoDescribesTheSameFactory)
{
    // The bundle carries moduleinfo.json under Contents/Resources.
    const auto file = juce::File (BRINEFLUX_VST3_BUNDLE).getChildFile ("Contents/Resources/moduleinfo.json");
    ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();

    // The file is JSON5: drop its trailing commas so that a plain JSON reader takes it.
    const auto text = std::regex_replace (file.loadFileAsString().toStdString(), std::regex (",(\\s*[}\\]])"), "$1");
    juce::var info;
    // The regex removes only the comma and keeps the whitespace and closing bracket, so "[1,
    // 2,\n]" becomes "[1, 2\n]".
    ASSERT_TRUE (juce::JSON::parse (juce::String (text), info).wasOk()) << text;

    EXPECT_EQ (info["Version"].toString(), "1.0.0");

    const auto& factoryInfo = info["Factory Info"];
    EXPECT_EQ (factoryInfo["Vendor"].toString(), "Varno");
    EXPECT_EQ (factoryInfo["URL"].toString(), "");
    EXPECT_EQ (factoryInfo["E-Mail"].toString(), "");
    // The file writes the factory flags as named booleans. Unicode being the only true one matches
    // the flags value of 16 checked through the factory.
    EXPECT_TRUE ((bool) factoryInfo["Flags"]["Unicode"]);
    EXPECT_FALSE ((bool) factoryInfo["Flags"]["Classes Discardable"]);
    EXPECT_FALSE ((bool) factoryInfo["Flags"]["Component Non Discardable"]);

    // getArray returns null when "Classes" is missing or is not an array.
    const auto* classes = info["Classes"].getArray();
    ASSERT_NE (classes, nullptr);
    ASSERT_EQ (classes->size(), 3);

    for (int index = 0; index < 3; ++index)
    {
        const auto& expected = expectedClasses[index];
        const auto& entry = classes->getReference (index);
        SCOPED_TRACE (expected.category);

        // The file's CID must match the same 32 uppercase digits that hexOf produces from the
        // factory, and the classes must appear in the same order.
        EXPECT_EQ (entry["CID"].toString(), expected.classId);
        EXPECT_EQ (entry["Category"].toString(), expected.category);
        EXPECT_EQ (entry["Name"].toString(), "BRINEFLUX");
        EXPECT_EQ (entry["Vendor"].toString(), "Varno");
        EXPECT_EQ (entry["Version"].toString(), "1.0.0");
        EXPECT_EQ (entry["SDKVersion"].toString(), "VST 3.7.12");
        EXPECT_EQ ((int) entry["Class Flags"], 0);
        EXPECT_EQ ((juce::int64) entry["Cardinality"], 0x7FFFFFFF);

        juce::StringArray subCategories;
        // The file lists subcategories as an array, and joining them with "|" gives the factory's
        // single-string form. A missing entry leaves the list empty, which matches the
        // compatibility class's "".
        if (const auto* list = entry["Sub Categories"].getArray())
            for (const auto& item : *list)
                subCategories.add (item.toString());
        EXPECT_EQ (subCategories.joinIntoString ("|"), expected.subCategories);
    }
}
