// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#include "EditorTestSupport.h"

using namespace brineflux::test;

namespace
{
constexpr auto pi = juce::MathConstants<float>::pi;
constexpr auto startAngle = 1.2f * pi; // a JUCE slider's default rotary travel
constexpr auto endAngle = 2.8f * pi;

const juce::Colour backdrop{0xff000000};
const juce::Colour track{0xff38424f};
const juce::Colour value{0xffe9e5d9};
const juce::Colour bodyTop{0xff3a4655};
const juce::Colour bodyBottom{0xff29323f};
const juce::Colour outline{0xff141b24};
const juce::Colour tickedOutline{0xff5f8b86};
const juce::Colour untickedOutline{0xff3c4a58};

// Draws one knob or tick box into a black image, as a component would paint it.
class EditorStyleDrawing : public ::testing::Test
{
protected:
    juce::Image drawKnob (int width, int height, float sliderPos)
    {
        auto image = blankImage (width, height, backdrop);
        juce::Graphics g (image);
        lookAndFeel.drawRotarySlider (g, 0, 0, width, height, sliderPos, startAngle, endAngle, slider);
        return image;
    }

    juce::Image drawTickBox (juce::Rectangle<float> box, bool ticked)
    {
        auto image = blankImage ((int) std::ceil (box.getRight()) + 2, (int) std::ceil (box.getBottom()) + 2, backdrop);
        juce::Graphics g (image);
        lookAndFeel.drawTickBox (g, button, box.getX(), box.getY(), box.getWidth(), box.getHeight(), ticked, true, false, false);
        return image;
    }

    KorvatoneLookAndFeel lookAndFeel;
    juce::Slider slider;
    juce::ToggleButton button;
};

// The large knob's rotary area in the editor: 162 x 132, drawn with a body of radius 56 around
// (81, 66) and a track of radius 62.
constexpr int largeWidth = 162, largeHeight = 132;
const juce::Point<float> largeCentre{81.0f, 66.0f};
constexpr float largeRadius = 56.0f, largeArcRadius = 62.0f;

bool isBackdrop (juce::Colour c) { return c == backdrop; }
} // namespace

TEST (EditorStyle, SetsTheWindowsColourDefaults)
{
    const std::pair<int, juce::uint32> expected[] = {
        {juce::ResizableWindow::backgroundColourId, 0xff1a222e}, {juce::Label::textColourId, 0xffd8dde2},
        {juce::Slider::textBoxTextColourId, 0xffccd4db},         {juce::Slider::textBoxBackgroundColourId, 0xff2b3643},
        {juce::Slider::textBoxOutlineColourId, 0x00000000},      {juce::ToggleButton::textColourId, 0xffd8dde2},
    };

    KorvatoneLookAndFeel lookAndFeel;
    for (const auto& [id, colour] : expected)
        EXPECT_EQ (lookAndFeel.findColour (id), juce::Colour (colour)) << "colour id 0x" << juce::String::toHexString (id);

    // Everything else is LookAndFeel_V4's dark scheme.
    juce::LookAndFeel_V4 dark;
    EXPECT_EQ (lookAndFeel.findColour (juce::Slider::thumbColourId), dark.findColour (juce::Slider::thumbColourId));
}

TEST (EditorStyle, GivesEveryLabelAndComboBoxOnePlainMonospacedFont)
{
    KorvatoneLookAndFeel lookAndFeel;
    juce::Label label;
    label.setFont (juce::Font (juce::FontOptions ("Serif", 30.0f, juce::Font::bold | juce::Font::italic)));
    juce::ComboBox comboBox;

    for (const auto& font : {lookAndFeel.getLabelFont (label), lookAndFeel.getComboBoxFont (comboBox)})
    {
        EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultMonospacedFontName());
        EXPECT_FLOAT_EQ (font.getHeight(), 14.0f);
        EXPECT_FALSE (font.isBold());
        EXPECT_FALSE (font.isItalic());
    }
}

TEST_F (EditorStyleDrawing, LightsTheArcFromTheStartUpToTheValue)
{
    struct Case
    {
        float sliderPos;
        float travel; // where on the arc to look, as a share of the knob's travel
        juce::Colour expected;
    };
    const Case cases[] = {
        {0.5f, 0.25f, value},
        {0.5f, 0.75f, track},
        {1.0f, 0.95f, value},
        {0.0f, 0.5f, track},
        // At the very start, where the value arc's rounded end would lie.
        {0.0f, 0.0f, track},
        {0.0005f, 0.0f, track},
        {0.001f, 0.0f, track},
        {0.0011f, 0.0f, value},
        {0.002f, 0.0f, value},
        {0.001f, 1.0f, track},
    };

    for (const auto& c : cases)
    {
        const auto image = drawKnob (largeWidth, largeHeight, c.sliderPos);
        const auto p = pixelAt (largeCentre, largeArcRadius, startAngle + c.travel * (endAngle - startAngle));
        EXPECT_TRUE (pixelNear (image, p.x, p.y, c.expected)) << "sliderPos " << c.sliderPos << ", travel " << c.travel;
    }
}

TEST_F (EditorStyleDrawing, LeavesAGapBetweenTheTrackAndTheBody)
{
    const auto image = drawKnob (largeWidth, largeHeight, 0.5f);
    // The track is 3 pixels wide around radius 62; the body's outline reaches out to 56.75.
    for (const auto angle : {0.5f * pi, 1.5f * pi, 2.0f * pi})
    {
        const auto p = pixelAt (largeCentre, 59.0f, angle);
        EXPECT_TRUE (isBackdrop (image.getPixelAt (p.x, p.y))) << "angle " << angle;
    }
    // The track's outer edge comes to 2.5 pixels from the top of the area.
    EXPECT_TRUE (isBackdrop (image.getPixelAt (81, 1)));
    EXPECT_FALSE (isBackdrop (image.getPixelAt (81, 3)));
}

TEST_F (EditorStyleDrawing, PointsFromTheCentreInTheValuesDirection)
{
    struct Case
    {
        float sliderPos;
        float pointerDegrees; // clockwise from straight up
        float elsewhereDegrees;
    };
    const Case cases[] = {
        {0.0f, 216.0f, 144.0f}, // the minimum: down and to the left
        {1.0f, 144.0f, 216.0f}, // the maximum: down and to the right
        {0.5f, 0.0f, 180.0f},   // the middle: straight up
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("sliderPos " + std::to_string (c.sliderPos));
        const auto image = drawKnob (largeWidth, largeHeight, c.sliderPos);
        const auto toRadians = [] (float degrees) { return juce::degreesToRadians (degrees); };

        // Along the pointer, from 0.3 to 0.86 of the radius, and nothing beyond either end.
        for (const auto share : {0.35f, 0.6f, 0.8f})
        {
            const auto p = pixelAt (largeCentre, share * largeRadius, toRadians (c.pointerDegrees));
            EXPECT_TRUE (pixelNear (image, p.x, p.y, value, 60)) << "at " << share << " of the radius";
        }
        for (const auto share : {0.15f, 0.95f})
        {
            const auto p = pixelAt (largeCentre, share * largeRadius, toRadians (c.pointerDegrees));
            EXPECT_LT (image.getPixelAt (p.x, p.y).getBrightness(), 0.4f) << "at " << share << " of the radius";
        }

        const auto away = pixelAt (largeCentre, 0.6f * largeRadius, toRadians (c.elsewhereDegrees));
        EXPECT_LT (image.getPixelAt (away.x, away.y).getBrightness(), 0.4f) << "no pointer at " << c.elsewhereDegrees << " degrees";
    }
}

TEST_F (EditorStyleDrawing, FillsTheBodyWithAVerticalGradientAndOutlinesIt)
{
    // One pixel wider than the editor's large knob: the body's centre moves to (81.5, 66), which puts
    // its left and right rims on pixel centres, so the outline's 1.5-pixel stroke covers whole pixels.
    const auto image = drawKnob (largeWidth + 1, largeHeight, 0.0f);
    const juce::Point<float> centre{81.5f, 66.0f};
    const auto radius = largeRadius;

    // Linear from top to bottom: each row one colour, darkening downwards. The pointer lies down and
    // to the left at the minimum, so the samples keep to its right.
    const std::pair<float, std::vector<int>> rows[] = {
        {4.0f, {0, 12}}, {30.0f, {0, 12}}, {56.0f, {-40, 0, 40}}, {82.0f, {0, 12}}, {108.0f, {0, 12}}};
    for (const auto& [depth, offsets] : rows)
    {
        const auto y = (int) (centre.y - radius + depth);
        const auto expected = bodyTop.interpolatedWith (bodyBottom, (depth + 0.5f) / (2.0f * radius));
        for (const auto dx : offsets)
            EXPECT_TRUE (pixelNear (image, (int) centre.x + dx, y, expected, 1)) << "depth " << depth << ", dx " << dx;
    }

    EXPECT_TRUE (pixelNear (image, 25, 66, outline, 1)) << "left rim";
    EXPECT_TRUE (pixelNear (image, 137, 66, outline, 1)) << "right rim";

    // The 1.5-pixel stroke reaches a quarter of a pixel into the body on either side.
    const auto bodyMiddle = bodyTop.interpolatedWith (bodyBottom, 0.5f);
    EXPECT_TRUE (pixelNear (image, 26, 66, bodyMiddle.interpolatedWith (outline, 0.25f), 2)) << "inside the left rim";
    EXPECT_TRUE (pixelNear (image, 136, 66, bodyMiddle.interpolatedWith (outline, 0.25f), 2)) << "inside the right rim";
}

TEST_F (EditorStyleDrawing, DrawsNothingInAnAreaTooSmallForABody)
{
    const auto tooSmall = drawKnob (19, 40, 0.5f);
    for (int y = 0; y < tooSmall.getHeight(); ++y)
        for (int x = 0; x < tooSmall.getWidth(); ++x)
            ASSERT_TRUE (isBackdrop (tooSmall.getPixelAt (x, y))) << x << ", " << y;

    // At 20 pixels the body has shrunk to a point, but the track still shows.
    const auto smallest = drawKnob (20, 40, 0.5f);
    int drawn = 0;
    for (int y = 0; y < smallest.getHeight(); ++y)
        for (int x = 0; x < smallest.getWidth(); ++x)
            drawn += isBackdrop (smallest.getPixelAt (x, y)) ? 0 : 1;
    EXPECT_GT (drawn, 20);
}

TEST_F (EditorStyleDrawing, OutlinesATickBoxInTheColourOfItsState)
{
    // Placed at 0.2 so that the 1.6-pixel outline, one pixel in, covers column and row 1 whole.
    const juce::Rectangle<float> box{0.2f, 0.2f, 20.0f, 20.0f};
    const std::pair<bool, juce::Colour> cases[] = {{true, tickedOutline}, {false, untickedOutline}};

    for (const auto& [ticked, colour] : cases)
    {
        SCOPED_TRACE (ticked ? "ticked" : "not ticked");
        const auto image = drawTickBox (box, ticked);
        EXPECT_TRUE (pixelNear (image, 1, 10, colour, 1)) << "left side";
        EXPECT_TRUE (pixelNear (image, 10, 1, colour, 1)) << "top side";
        EXPECT_TRUE (pixelNear (image, 19, 10, colour, 1)) << "right side";
        EXPECT_TRUE (pixelNear (image, 10, 19, colour, 1)) << "bottom side";
        EXPECT_TRUE (isBackdrop (image.getPixelAt (3, 10))) << "not filled";

        // The cross meets in the middle, only when ticked.
        if (ticked)
            EXPECT_TRUE (pixelNear (image, 10, 10, value, 1));
        else
            EXPECT_TRUE (isBackdrop (image.getPixelAt (10, 10)));
    }
}

TEST_F (EditorStyleDrawing, InsetsTheCrossByThreeTenthsOfTheWidthOnEverySide)
{
    // The width sets the inset on all sides, so a tall box keeps a 6-pixel margin at the top and
    // bottom too; a wide box's cross flattens to the height that is left.
    const juce::Rectangle<float> boxes[] = {{0.2f, 0.2f, 20.0f, 20.0f}, {0.2f, 0.2f, 20.0f, 30.0f}, {0.2f, 0.2f, 30.0f, 40.0f}};

    for (const auto& box : boxes)
    {
        SCOPED_TRACE (box.toString().toStdString());
        const auto image = drawTickBox (box, true);
        const auto inset = 0.3f * box.getWidth();
        const auto inner = box.reduced (inset);

        const std::pair<juce::Point<float>, juce::Point<float>> strokes[] = {{inner.getTopLeft(), inner.getBottomRight()},
                                                                             {inner.getBottomLeft(), inner.getTopRight()}};
        for (const auto& [from, to] : strokes)
        {
            const auto along = (to - from) / from.getDistanceFrom (to); // one pixel along the stroke
            const auto lit = [&] (juce::Point<float> p)
            { return image.getPixelAt ((int) std::floor (p.x), (int) std::floor (p.y)).getBrightness() > 0.5f; };

            EXPECT_TRUE (lit (from + along * 1.5f)) << "just inside the start";
            EXPECT_TRUE (lit (to - along * 1.5f)) << "just inside the end";
            EXPECT_FALSE (lit (from - along * 1.5f)) << "beyond the start";
            EXPECT_FALSE (lit (to + along * 1.5f)) << "beyond the end";
        }
    }
}
