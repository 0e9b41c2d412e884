// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#include "PluginEditor.h"
#include "Parameters.h"

namespace
{
namespace colours
{
// Window and text.
const juce::Colour windowBackground{0xff1a222e};
const juce::Colour headerBand{0xff5f8b86};
const juce::Colour headerText{0xff16202b};
const juce::Colour captionText{0xffd8dde2};
const juce::Colour valueBoxText{0xffccd4db};
const juce::Colour valueBoxBackground{0xff2b3643};
const juce::Colour valueBoxOutline{0x00000000};

// Knobs.
const juce::Colour knobTrack{0xff38424f};
const juce::Colour knobValue{0xffe9e5d9}; // value arc, pointer, and the cross of a ticked box
const juce::Colour knobBodyTop{0xff3a4655};
const juce::Colour knobBodyBottom{0xff29323f};
const juce::Colour knobOutline{0xff141b24};

// Tick boxes.
const juce::Colour tickBoxTicked{0xff5f8b86};
const juce::Colour tickBoxUnticked{0xff3c4a58};
} // namespace colours

juce::Font plainMonospaced (float height)
{
    return juce::Font (juce::FontOptions (juce::Font::getDefaultMonospacedFontName(), height, juce::Font::plain));
}

// Window geometry, in pixels.
constexpr int windowWidth = 480;
constexpr int windowHeight = 404;
constexpr int headerHeight = 44;
constexpr int headerMarginX = 16;
constexpr int headerMarginY = 6;
constexpr int bodyMarginX = 16;
constexpr int bodyMarginY = 14;
constexpr int meltSectionHeight = 176;
constexpr int sectionGap = 10;
constexpr int rowHeight = 146;
constexpr int captionHeight = 22;
constexpr int meltKnobWidth = 162;
constexpr int smallKnobWidth = 112;
constexpr int valueBoxWidth = 78;
constexpr int valueBoxHeight = 22;
} // namespace

//==============================================================================
KorvatoneLookAndFeel::KorvatoneLookAndFeel()
{
    setColour (juce::ResizableWindow::backgroundColourId, colours::windowBackground);
    setColour (juce::Label::textColourId, colours::captionText);
    setColour (juce::Slider::textBoxTextColourId, colours::valueBoxText);
    setColour (juce::Slider::textBoxBackgroundColourId, colours::valueBoxBackground);
    setColour (juce::Slider::textBoxOutlineColourId, colours::valueBoxOutline);
    setColour (juce::ToggleButton::textColourId, colours::captionText);
}

KorvatoneLookAndFeel::~KorvatoneLookAndFeel() = default;

void KorvatoneLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h, bool ticked, bool, bool,
                                        bool)
{
    const juce::Rectangle<float> area (x, y, w, h);

    g.setColour (ticked ? colours::tickBoxTicked : colours::tickBoxUnticked);
    g.drawRoundedRectangle (area.reduced (1.0f), 3.0f, 1.6f);

    if (ticked)
    {
        // The box's width sets the inset on all four sides, so the cross keeps its margins in a
        // box that is taller than it is wide.
        const auto inner = area.reduced (0.3f * w);
        g.setColour (colours::knobValue);
        g.drawLine (inner.getX(), inner.getY(), inner.getRight(), inner.getBottom(), 1.8f);
        g.drawLine (inner.getX(), inner.getBottom(), inner.getRight(), inner.getY(), 1.8f);
    }
}

juce::Font KorvatoneLookAndFeel::getComboBoxFont (juce::ComboBox&) { return plainMonospaced (14.0f); }

juce::Font KorvatoneLookAndFeel::getLabelFont (juce::Label&) { return plainMonospaced (14.0f); }

void KorvatoneLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                             float rotaryStartAngle, float rotaryEndAngle, juce::Slider&)
{
    const auto bounds = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (6.0f);
    const auto radius = juce::jmin (bounds.getWidth(), bounds.getHeight()) / 2.0f - 4.0f;

    // An area under 20 pixels leaves no room for a body; such a knob is not drawn at all rather
    // than as an inside-out ellipse.
    if (radius < 0.0f)
        return;

    const auto centre = bounds.getCentre();
    const auto arcRadius = radius + 6.0f;
    const juce::PathStrokeType arcStroke (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path track;
    track.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (colours::knobTrack);
    g.strokePath (track, arcStroke);

    const auto toAngle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    if (sliderPos > 0.001f)
    {
        juce::Path valueArc;
        valueArc.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, rotaryStartAngle, toAngle, true);
        g.setColour (colours::knobValue);
        g.strokePath (valueArc, arcStroke);
    }

    const juce::Rectangle<float> body (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);
    g.setGradientFill (juce::ColourGradient (colours::knobBodyTop, centre.x, centre.y - radius, colours::knobBodyBottom, centre.x,
                                             centre.y + radius, false));
    g.fillEllipse (body);

    g.setColour (colours::knobOutline);
    g.drawEllipse (body, 1.5f);

    // Angles run clockwise from straight up, as they do for the arcs above.
    const auto pointerStart = centre.getPointOnCircumference (0.3f * radius, toAngle);
    const auto pointerEnd = centre.getPointOnCircumference (0.86f * radius, toAngle);
    g.setColour (colours::knobValue);
    g.drawLine ({pointerStart, pointerEnd}, 2.4f);
}

//==============================================================================
BrinefluxAudioProcessorEditor::BrinefluxAudioProcessorEditor (BrinefluxAudioProcessor& p) : juce::AudioProcessorEditor (p), processorRef (p)
{
    setLookAndFeel (&editorLookAndFeel);

    // The header labels carry a font of their own (a large bold title, a small bold maker's name),
    // but the look-and-feel draws every label in its one plain monospaced font at 14 pixels, and
    // that is what the window shows. We keep it that way: a single face and size across the header,
    // the captions and the value boxes is what gives the window its terminal-like calm, and the band's
    // colour already sets the header apart. The fonts stay set so that the labels say what they would
    // be drawn in under a look-and-feel that honours a label's own font.
    titleLabel.setText ("BRINEFLUX", juce::dontSendNotification);
    titleLabel.setFont (juce::Font (juce::FontOptions (juce::Font::getDefaultMonospacedFontName(), 22.0f, juce::Font::bold)));
    titleLabel.setColour (juce::Label::textColourId, colours::headerText);
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    titleLabel.setBorderSize (juce::BorderSize<int> (0));
    addAndMakeVisible (titleLabel);

    vendorLabel.setText ("VARNO", juce::dontSendNotification);
    vendorLabel.setFont (juce::Font (juce::FontOptions (juce::Font::getDefaultMonospacedFontName(), 13.0f, juce::Font::bold)));
    vendorLabel.setColour (juce::Label::textColourId, colours::headerText);
    vendorLabel.setJustificationType (juce::Justification::centredRight);
    vendorLabel.setBorderSize (juce::BorderSize<int> (0));
    addAndMakeVisible (vendorLabel);

    const std::pair<juce::Label*, const char*> captions[] = {
        {&meltLabel, "MELT"}, {&spaceLabel, "SPACE"}, {&gritLabel, "GRIT"}, {&driftLabel, "DRIFT"}};
    for (auto [label, text] : captions)
    {
        label->setText (text, juce::dontSendNotification);
        label->setColour (juce::Label::textColourId, colours::captionText);
        label->setJustificationType (juce::Justification::centred);
        label->setBorderSize (juce::BorderSize<int> (0));
        addAndMakeVisible (*label);
    }

    configureSlider (meltSlider);
    configureSlider (spaceSlider);
    configureSlider (gritSlider);
    configureSlider (driftSlider);

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    meltAttachment = std::make_unique<SliderAttachment> (processorRef.parameters, brineflux::params::meltId, meltSlider);
    spaceAttachment = std::make_unique<SliderAttachment> (processorRef.parameters, brineflux::params::spaceId, spaceSlider);
    gritAttachment = std::make_unique<SliderAttachment> (processorRef.parameters, brineflux::params::gritId, gritSlider);
    driftAttachment = std::make_unique<SliderAttachment> (processorRef.parameters, brineflux::params::driftId, driftSlider);

    // Fixed size: no setResizable and no limits, so the host keeps the window at this size.
    setSize (windowWidth, windowHeight);
}

BrinefluxAudioProcessorEditor::~BrinefluxAudioProcessorEditor() { setLookAndFeel (nullptr); }

void BrinefluxAudioProcessorEditor::configureSlider (juce::Slider& slider)
{
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, valueBoxWidth, valueBoxHeight);

    // Only shows while no attachment supplies the parameter's own text.
    slider.setNumDecimalPlacesToDisplay (0);
    slider.setTextValueSuffix (" %");

    slider.setColour (juce::Slider::textBoxTextColourId, colours::valueBoxText);
    slider.setColour (juce::Slider::textBoxBackgroundColourId, colours::valueBoxBackground);
    slider.setColour (juce::Slider::textBoxOutlineColourId, colours::valueBoxOutline);

    addAndMakeVisible (slider);
}

void BrinefluxAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (colours::windowBackground);

    const auto bounds = getLocalBounds().toFloat();
    g.setColour (colours::headerBand);
    g.fillRect (bounds.withHeight (juce::jmin (bounds.getHeight(), (float) headerHeight)));
}

void BrinefluxAudioProcessorEditor::resized()
{
    auto area = getLocalBounds();

    auto header = area.removeFromTop (headerHeight).reduced (headerMarginX, headerMarginY);
    titleLabel.setBounds (header.removeFromLeft (header.getWidth() * 2 / 3));
    vendorLabel.setBounds (header);

    auto body = area.reduced (bodyMarginX, bodyMarginY);

    auto top = body.removeFromTop (meltSectionHeight);
    meltLabel.setBounds (top.removeFromTop (captionHeight));
    meltSlider.setBounds (top.withSizeKeepingCentre (meltKnobWidth, top.getHeight()));

    body.removeFromTop (sectionGap);

    auto row = body.removeFromTop (rowHeight);
    const auto columnWidth = row.getWidth() / 3;

    auto spaceColumn = row.removeFromLeft (columnWidth);
    auto gritColumn = row.removeFromLeft (columnWidth);
    auto driftColumn = row; // takes the remainder of the division

    const std::tuple<juce::Rectangle<int>&, juce::Label&, juce::Slider&> columns[] = {
        {spaceColumn, spaceLabel, spaceSlider}, {gritColumn, gritLabel, gritSlider}, {driftColumn, driftLabel, driftSlider}};
    for (auto& [column, label, slider] : columns)
    {
        label.setBounds (column.removeFromTop (captionHeight));
        slider.setBounds (column.withSizeKeepingCentre (smallKnobWidth, column.getHeight()));
    }
}
