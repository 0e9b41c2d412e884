// SPDX-License-Identifier: AGPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 Varno
#include "EditorTestSupport.h"

#include <thread>

using namespace brineflux::test;

namespace
{
// Builds a left-button event on the main mouse source, with one timestamp used for both the event
// and the press. `position` and `downPosition` are in the component's own coordinates. `clicks`
// and `dragged` let callers form a double click or a drag.
juce::MouseEvent mouseEventOn (juce::Component& component, juce::Point<float> position, juce::Point<float> downPosition, int clicks,
                               bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys::leftButtonModifier,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, downPosition, now, clicks, dragged);
}

// Types into a knob's value box the way a user does: open the box's editor, replace its text, press
// Return. The label hears about Return through a message, so the queue is run until the box closes.
void typeIntoValueBox (juce::Slider& slider, const juce::String& text)
{
    auto& box = valueBoxOf (slider);
    slider.showTextBox();
    auto* textEditor = box.getCurrentTextEditor();
    // gtest's ASSERT in a void helper returns only from the helper. The calling test goes on, and
    // its own checks then report the wrong value.
    ASSERT_NE (textEditor, nullptr) << "the value box did not open for typing";
    // Passing true makes the editor send its change notification, as real typing would.
    textEditor->setText (text, true);
    textEditor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // Uses the default 2000 ms limit of pumpMessagesUntil. If the box never closes, the helper
    // fails here rather than hanging.
    ASSERT_TRUE (pumpMessagesUntil ([&box] { return !box.isBeingEdited(); })) << "Return did not close the value box";
}

// Records the change gestures and values of one parameter, as a host sees them.
struct HostView final : juce::AudioProcessorParameter::Listener
{
    // The listener is registered for exactly the HostView's lifetime. Tests create it after
    // setting up the starting value, so only the action under test is recorded.
    explicit HostView (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~HostView() override { parameter.removeListener (this); }

    // A value arriving with no open gesture is logged under its own name. An expected {"begin",
    // "value", "end"} therefore fails if the change comes before begin or after end.
    void parameterValueChanged (int, float) override { events.push_back (gestureOpen ? "value" : "value outside a gesture"); }
    void parameterGestureChanged (int, bool starting) override
    {
        // Tracks only the latest begin or end, so nested or repeated gestures are not counted.
        gestureOpen = starting;
        events.push_back (starting ? "begin" : "end");
    }

    juce::AudioProcessorParameter& parameter;
    bool gestureOpen = false;
    std::vector<std::string> events;
};
} // namespace

using EditorKnobs = EditorFixture;

TEST_F (EditorKnobs, AreRotaryKnobsWithAnEditableValueBoxBelow)
{
    for (size_t i = 0; i < 4; ++i)
    {
        auto& s = knob (i);
        SCOPED_TRACE (editorKnobs[i].parameterId);
        EXPECT_EQ (s.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
        EXPECT_EQ (s.getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_TRUE (s.isTextBoxEditable());
        EXPECT_EQ (s.getTextBoxWidth(), 78);
        EXPECT_EQ (s.getTextBoxHeight(), 22);
        EXPECT_EQ (s.getTextValueSuffix(), " %");
        EXPECT_EQ (s.getNumDecimalPlacesToDisplay(), 0);
        // 250 pixels of drag cover the full travel; the drag test below depends on this.
        EXPECT_EQ (s.getMouseDragSensitivity(), 250);

        const auto rotary = s.getRotaryParameters();
        // The travel runs from 1.2π to 2.8π: 1.6π, or 288 degrees, centred on straight up at 2π.
        EXPECT_FLOAT_EQ (rotary.startAngleRadians, 1.2f * juce::MathConstants<float>::pi);
        EXPECT_FLOAT_EQ (rotary.endAngleRadians, 2.8f * juce::MathConstants<float>::pi);
        EXPECT_TRUE (rotary.stopAtEnd);

        // The parameter's own range, copied in by the attachment.
        EXPECT_EQ (s.getMinimum(), 0.0);
        EXPECT_EQ (s.getMaximum(), 100.0);
        // An interval of 0.1 snaps values to tenths, so typed 12.34 becomes 12.3.
        EXPECT_NEAR (s.getInterval(), 0.1, 1e-6);

        EXPECT_EQ (s.findColour (juce::Slider::textBoxTextColourId), juce::Colour (0xffccd4db));
        EXPECT_EQ (s.findColour (juce::Slider::textBoxBackgroundColourId), juce::Colour (0xff2b3643));
        EXPECT_EQ (s.findColour (juce::Slider::textBoxOutlineColourId), juce::Colour (0x00000000));
        EXPECT_TRUE (s.isVisible());
        EXPECT_EQ (s.getTooltip(), juce::String());
    }
}

TEST_F (EditorKnobs, ValueBoxesReadTheDefaultsWithAPercentSign)
{
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (valueBoxOf (knob (i)).getText(), editorKnobs[i].defaultText) << editorKnobs[i].parameterId;
        EXPECT_FLOAT_EQ ((float) knob (i).getValue(), editorKnobs[i].defaultValue) << editorKnobs[i].parameterId;
    }
}

TEST_F (EditorKnobs, TypedTextSetsTheParameterWithOrWithoutTheSuffix)
{
    struct Case
    {
        size_t knob;
        const char* typed;
        float value;
        const char* shown;
    };
    // The cases cover clamping ("150 %" to 100, "-3" to 0), snapping to tenths, and text with no
    // number ("abc" reads as 0). The shown text always carries one decimal and the suffix.
    const Case cases[] = {
        {0, "72.5", 72.5f, "72.5 %"},    {0, "61 %", 61.0f, "61.0 %"}, {1, "12.34 %", 12.3f, "12.3 %"}, {1, "5", 5.0f, "5.0 %"},
        {2, "150 %", 100.0f, "100.0 %"}, {2, "-3", 0.0f, "0.0 %"},     {3, "66.6 %", 66.6f, "66.6 %"},  {3, "abc", 0.0f, "0.0 %"},
    };

    for (const auto& c : cases)
    {
        const auto* id = editorKnobs[c.knob].parameterId;
        SCOPED_TRACE (std::string (id) + " typed \"" + c.typed + "\"");
        // Each case starts from 50, so a result of 0 or 100 can only come from the typed text.
        setPercent (processor, id, 50.0f);
        typeIntoValueBox (knob (c.knob), c.typed);
        EXPECT_FLOAT_EQ (parameterValue (processor, id), c.value);
        EXPECT_EQ (valueBoxOf (knob (c.knob)).getText(), c.shown);
    }
}

TEST_F (EditorKnobs, DoubleClickReturnsToTheParameterDefault)
{
    for (size_t i = 0; i < 4; ++i)
    {
        const auto& k = editorKnobs[i];
        SCOPED_TRACE (k.parameterId);
        auto& s = knob (i);
        EXPECT_DOUBLE_EQ (s.getDoubleClickReturnValue(), (double) k.defaultValue);

        // Moving to 90 first makes the return to the default a real change. The assert checks that
        // the attachment reached the slider before the click.
        setPercent (processor, k.parameterId, 90.0f);
        ASSERT_FLOAT_EQ ((float) s.getValue(), 90.0f);

        HostView host (*processor.parameters.getParameter (k.parameterId));
        // Two clicks at (50, 50) inside the knob make a double click.
        s.mouseDoubleClick (mouseEventOn (s, {50.0f, 50.0f}, {50.0f, 50.0f}, 2, false));

        EXPECT_FLOAT_EQ (parameterValue (processor, k.parameterId), k.defaultValue);
        EXPECT_EQ (valueBoxOf (s).getText(), k.defaultText);
        // The reset must reach the host as one gesture holding one value.
        EXPECT_EQ (host.events, (std::vector<std::string>{"begin", "value", "end"}));
    }
}

TEST_F (EditorKnobs, VerticalDragTurnsTheKnobInsideOneGesture)
{
    // 250 pixels of vertical travel cover the whole range: 50 up adds 20, 50 down takes 20, and a
    // drag past the end stops there.
    const std::pair<float, float> drags[] = {{-50.0f, 55.0f}, {50.0f, 15.0f}, {-200.0f, 100.0f}};

    auto& melt = knob (0);
    // Each drag starts from 35. Up 50 gives 35 + 20 = 55, down 50 gives 15, and up 200 would give
    // 115 but clamps to 100.
    for (const auto& [dy, expected] : drags)
    {
        setPercent (processor, params::meltId, 35.0f);
        HostView host (*processor.parameters.getParameter (params::meltId));
        // (81, 66) is the centre of the Melt knob's rotary area in knob coordinates.
        const juce::Point<float> down{81.0f, 66.0f};
        // Press, one drag and release must together produce exactly one begin, one value and one
        // end.
        melt.mouseDown (mouseEventOn (melt, down, down, 1, false));
        melt.mouseDrag (mouseEventOn (melt, down.translated (0.0f, dy), down, 1, true));
        melt.mouseUp (mouseEventOn (melt, down.translated (0.0f, dy), down, 1, true));

        EXPECT_FLOAT_EQ (parameterValue (processor, params::meltId), expected) << dy;
        EXPECT_EQ (host.events, (std::vector<std::string>{"begin", "value", "end"})) << dy;
    }
}

TEST_F (EditorKnobs, FollowHostChangesMadeOnTheMessageThread)
{
    // The values cover both ends of the range and one with a fractional tenth.
    const float values[] = {0.0f, 12.3f, 100.0f};
    for (size_t i = 0; i < 4; ++i)
        for (const auto v : values)
        {
            setPercent (processor, editorKnobs[i].parameterId, v);
            EXPECT_FLOAT_EQ ((float) knob (i).getValue(), v) << editorKnobs[i].parameterId;
            // juce::String (v, 1) formats with one decimal, so 0 shows as "0.0 %" and 12.3 as
            // "12.3 %".
            EXPECT_EQ (valueBoxOf (knob (i)).getText(), juce::String (v, 1) + " %") << editorKnobs[i].parameterId;
        }
}

TEST_F (EditorKnobs, FollowHostAutomationFromTheAudioThreadOnTheMessageThread)
{
    // Automation arrives on another thread; the attachments bring it to the knobs through the
    // message queue.
    const float automated[] = {81.2f, 3.4f, 56.7f, 99.9f};
    // The audio thread finishes all four changes before any message is pumped. The knobs can then
    // only catch up through queued updates.
    std::thread audio (
        [this, &automated]
        {
            for (size_t i = 0; i < 4; ++i)
                setPercent (processor, editorKnobs[i].parameterId, automated[i]);
        });
    audio.join();

    const auto allFollowed = [&]
    {
        for (size_t i = 0; i < 4; ++i)
            if (std::abs (knob (i).getValue() - (double) automated[i]) > 1e-4)
                return false;
        return true;
    };
    // Fails if the knobs have not followed within the helper's default 2000 ms.
    ASSERT_TRUE (pumpMessagesUntil (allFollowed));
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (valueBoxOf (knob (i)).getText(), juce::String (automated[i], 1) + " %") << editorKnobs[i].parameterId;
}

TEST (EditorWindow, ShowsTheCurrentValuesEachTimeItOpens)
{
    BrinefluxAudioProcessor processor;
    // Two sessions with different values, including both range ends, check that each new editor
    // reads current state rather than earlier values.
    const std::array<std::array<float, 4>, 2> sessions{{{10.0f, 20.5f, 30.0f, 99.9f}, {0.0f, 100.0f, 44.4f, 7.0f}}};

    for (const auto& values : sessions)
    {
        for (size_t i = 0; i < 4; ++i)
            setPercent (processor, editorKnobs[i].parameterId, values[i]);

        // Opened after the change, then closed again; closing leaves the parameters as they were.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        // The editor is built after the values change, so the knobs must take the parameters'
        // current values when it opens.
        auto parts = EditorParts::of (*editor);
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ ((float) parts.knobs[i]->getValue(), values[i]) << editorKnobs[i].parameterId;
            EXPECT_EQ (valueBoxOf (*parts.knobs[i]).getText(), juce::String (values[i], 1) + " %") << editorKnobs[i].parameterId;
        }
        // Destroying the editor first shows that tearing down the window writes nothing back to
        // the parameters.
        editor.reset();

        for (size_t i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ (parameterValue (processor, editorKnobs[i].parameterId), values[i]);
    }
}

TEST (EditorWindow, LabelsCarryTheirTextsColoursAndPlacement)
{
    struct Expected
    {
        const char* text;
        juce::uint32 colour;
        juce::Justification justification;
    };
    // The title and maker's name share one dark text colour and sit at opposite ends of the
    // header.
    const Expected header[] = {{"BRINEFLUX", 0xff16202b, juce::Justification::centredLeft},
                               {"VARNO", 0xff16202b, juce::Justification::centredRight}};

    BrinefluxAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    const auto parts = EditorParts::of (*editor);

    std::vector<std::pair<juce::Label*, Expected>> labels{{parts.title, header[0]}, {parts.vendor, header[1]}};
    for (size_t i = 0; i < 4; ++i)
        labels.push_back ({parts.captions[i], {editorKnobs[i].caption, 0xffd8dde2, juce::Justification::centred}});

    for (const auto& [label, e] : labels)
    {
        SCOPED_TRACE (e.text);
        EXPECT_EQ (label->getText(), e.text);
        EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colour (e.colour));
        EXPECT_EQ (label->getJustificationType(), e.justification);
        // A zero border lets the text use the label's full bounds.
        EXPECT_EQ (label->getBorderSize(), juce::BorderSize<int> (0));
        EXPECT_TRUE (label->findColour (juce::Label::backgroundColourId).isTransparent()) << "the band shows through";
        EXPECT_TRUE (label->isVisible());
    }

    // Everything inside the window takes its style from the editor's own look-and-feel.
    EXPECT_NE (dynamic_cast<KorvatoneLookAndFeel*> (&editor->getLookAndFeel()), nullptr);
    // The Melt knob resolves to the editor's own look-and-feel object, rather than one of its own.
    EXPECT_EQ (&parts.knobs[0]->getLookAndFeel(), &editor->getLookAndFeel());
}
