// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#include "EditorTestSupport.h"

using namespace brineflux::test;

namespace
{
// Bounds of the ten children, in the order in which the editor adds them.
struct ExpectedLayout
{
    int width, height;
    std::array<juce::Rectangle<int>, 10> bounds;
};

const char* const childNames[] = {"titleLabel", "vendorLabel", "meltLabel",   "spaceLabel", "gritLabel",
                                  "driftLabel", "meltSlider",  "spaceSlider", "gritSlider", "driftSlider"};

void expectLayout (juce::Component& editor, const ExpectedLayout& expected)
{
    editor.setSize (expected.width, expected.height);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (editor.getChildComponent (i)->getBounds(), expected.bounds[(size_t) i])
            << childNames[i] << " at " << expected.width << " x " << expected.height;
}

// The window at its own size: header band 44, margin 14, Melt section 176, gap 10, row 146,
// margin 14.
const ExpectedLayout windowLayout{480,
                                  404,
                                  {{{16, 6, 298, 32},
                                    {314, 6, 150, 32},
                                    {16, 58, 448, 22},
                                    {16, 244, 149, 22},
                                    {165, 244, 149, 22},
                                    {314, 244, 150, 22},
                                    {159, 80, 162, 154},
                                    {34, 266, 112, 124},
                                    {183, 266, 112, 124},
                                    {333, 266, 112, 124}}}};

const juce::Colour windowBackground{0xff1a222e};
const juce::Colour headerBand{0xff5f8b86};
} // namespace

using EditorLayout = EditorFixture;

TEST_F (EditorLayout, OpensAtItsFixedSizeWithTheDesignedBounds)
{
    EXPECT_EQ (editor->getWidth(), 480);
    EXPECT_EQ (editor->getHeight(), 404);
    EXPECT_FALSE (editor->isResizable());

    expectLayout (*editor, windowLayout);
}

TEST_F (EditorLayout, ClampsAtZeroAndKeepsKnobWidthsWhenLaidOutSmaller)
{
    const ExpectedLayout cases[] = {
        // Columns of 89, 89 and 91: the small knobs overhang them; odd overhangs truncate toward zero.
        {301,
         300,
         {{
             {16, 6, 179, 32},
             {195, 6, 90, 32},
             {16, 58, 269, 22},
             {16, 244, 89, 22},
             {105, 244, 89, 22},
             {194, 244, 91, 22},
             {69, 80, 162, 154},
             {5, 266, 112, 20},
             {94, 266, 112, 20},
             {184, 266, 112, 20},
         }}},
        // Lower than the header band: the body is empty, and every knob is centred on nothing.
        {150,
         30,
         {{
             {16, 6, 78, 18},
             {94, 6, 40, 18},
             {16, 44, 118, 0},
             {16, 44, 39, 0},
             {55, 44, 39, 0},
             {94, 44, 40, 0},
             {-6, 44, 162, 0},
             {-20, 44, 112, 0},
             {19, 44, 112, 0},
             {58, 44, 112, 0},
         }}},
    };

    for (const auto& c : cases)
        expectLayout (*editor, c);

    // And back to the window's own size.
    expectLayout (*editor, windowLayout);
}

TEST_F (EditorLayout, PutsEachValueBoxBelowItsKnob)
{
    // Value boxes are 78 x 22, centred under the rotary area.
    const juce::Rectangle<int> expected[] = {{42, 132, 78, 22}, {17, 102, 78, 22}, {17, 102, 78, 22}, {17, 102, 78, 22}};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (valueBoxOf (knob (i)).getBounds(), expected[i]) << editorKnobs[i].parameterId;
}

TEST_F (EditorLayout, PaintsTheBackgroundAndAHeaderBandAcrossTheTop)
{
    struct Case
    {
        int width, height;
        std::vector<std::pair<juce::Point<int>, juce::Colour>> pixels;
    };
    const Case cases[] = {
        {480,
         404,
         {{{0, 0}, headerBand},
          {{479, 43}, headerBand},
          {{0, 44}, windowBackground},
          {{479, 403}, windowBackground},
          {{8, 200}, windowBackground}}},
        {150, 30, {{{0, 0}, headerBand}, {{149, 29}, headerBand}}},
    };

    for (const auto& c : cases)
    {
        editor->setSize (c.width, c.height);
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
        for (const auto& [point, colour] : c.pixels)
            EXPECT_TRUE (pixelNear (image, point.x, point.y, colour, 0)) << c.width << " x " << c.height;
    }
}

TEST_F (EditorLayout, DrawsEveryKnobWithTheWindowStyleAtItsPlace)
{
    const juce::Colour track{0xff38424f}, value{0xffe9e5d9}, bodyTop{0xff3a4655}, bodyBottom{0xff29323f};
    const juce::Colour valueBoxBackground{0xff2b3643};
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());

    // Rotary areas: the knob's width by its height less the 22-pixel value box, reduced by 6.
    struct Geometry
    {
        float radius;
        juce::Point<float> centreInKnob;
    };
    const Geometry large{56.0f, {81.0f, 66.0f}}, small{41.0f, {56.0f, 51.0f}};

    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (editorKnobs[i].parameterId);
        const auto& g = i == 0 ? large : small;
        const auto centre = g.centreInKnob + knob (i).getPosition().toFloat();
        const auto arcRadius = g.radius + 6.0f;

        // All four defaults lie between 18.75 % (pointing left) and 50 % (pointing up), so the arc
        // is lit on the left and dark at the top.
        const auto left = pixelAt (centre, arcRadius, 1.5f * juce::MathConstants<float>::pi);
        const auto up = pixelAt (centre, arcRadius, 0.0f);
        EXPECT_TRUE (pixelNear (image, left.x, left.y, value));
        EXPECT_TRUE (pixelNear (image, up.x, up.y, track));

        // The body's middle, clear of the pointer (which starts at 0.3 of the radius).
        EXPECT_TRUE (pixelNear (image, (int) centre.x, (int) centre.y, bodyTop.interpolatedWith (bodyBottom, 0.5f), 2));

        const auto box = valueBoxOf (knob (i)).getBounds() + knob (i).getPosition();
        EXPECT_TRUE (pixelNear (image, box.getX() + 1, box.getY() + 1, valueBoxBackground, 0));
    }
}
