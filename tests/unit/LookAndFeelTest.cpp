/*
 * Compares the drawing of buttons, fonts and the progress bar with exact colours, sizes and
 * pixels. Button backgrounds and the progress bar are painted into off-screen images, while fill
 * colours and stripes are also checked directly from the functions that compute them. The stripe
 * functions get the time as a counter argument, so the animation can be checked at fixed moments
 * without a timer.
 */
#include "ui/Fonts.h"
#include "ui/lookandfeel/ConnectButtonLookAndFeel.h"
#include "ui/lookandfeel/ProgressBarLookAndFeel.h"
#include "ui/lookandfeel/UrlButtonLookAndFeel.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// One button colour and the two fills expected from it, each written as 0xAARRGGBB.
struct FillCase
{
    juce::uint32 background, mouseOver, down;
};

// Every button colour the window uses, with its fill under the mouse and while pressed.
constexpr FillCase fillCases[] = {
    { 0xffe02020, 0xffa01616, 0xff720f0f },
    { 0xffe40009, 0xffa20006, 0xff730004 },
    { 0xff505050, 0xff393939, 0xff282828 },
    { 0xffe4af09, 0xffa27d06, 0xff735904 },
    { 0xff111111, 0xff0c0c0c, 0xff080808 },
};

juce::uint32 argb (juce::Colour colour)
{
    return colour.getARGB();
}

juce::Image paintButtonBackground (juce::LookAndFeel& lookAndFeel, juce::Button& button, juce::Colour background,
                                   bool over, bool down)
{
    // The image starts cleared, so a pixel that was not painted has alpha 0; the corner and
    // underline checks rely on this.
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g (image);
    // The call goes through the interface that JUCE buttons use, so it runs the override a real
    // button would get.
    auto& methods = static_cast<juce::Button::LookAndFeelMethods&> (lookAndFeel);
    methods.drawButtonBackground (g, button, background, over, down);
    return image;
}

int countStripes (const juce::Path& path)
{
    int stripes = 0;
    juce::Path::Iterator it (path);

    // The iterator starts before the first element, so next() has to run before elementType is
    // read. Each stripe is a sub-path of its own, which makes the number of sub-path starts the
    // number of stripes.
    while (it.next())
        if (it.elementType == juce::Path::Iterator::startNewSubPath)
            ++stripes;

    return stripes;
}
} // namespace

TEST (ConnectButtonFill, DarkensOnceUnderTheMouseAndTwiceWhilePressed)
{
    // One darkening divides red, green and blue by 1.4 and drops the fraction; the second starts
    // from that rounded result. For red 0xe4: 228 / 1.4 gives 162 (0xa2), then 162 / 1.4 gives 115
    // (0x73). Dividing 228 by 1.96 in one go would give 116 and miss the expected value.
    for (const auto& c : fillCases)
    {
        SCOPED_TRACE (juce::String::toHexString ((int) c.background).toStdString());
        const juce::Colour background (c.background);
        EXPECT_EQ (argb (ui::connectButtonFill (background, false, false)), c.background);
        EXPECT_EQ (argb (ui::connectButtonFill (background, true, false)), c.mouseOver);
        EXPECT_EQ (argb (ui::connectButtonFill (background, false, true)), c.down);
        // Pressed wins over hovered: with both flags set the fill is darkened twice, not three
        // times.
        EXPECT_EQ (argb (ui::connectButtonFill (background, true, true)), c.down);
    }
}

TEST (ConnectButtonFill, KeepsTheAlphaOfTheBackground)
{
    // The colour part is that of the first fill case, so only the alpha differs from the result
    // there.
    EXPECT_EQ (argb (ui::connectButtonFill (juce::Colour (0x80e02020), true, false)), 0x80a01616u);
}

TEST (ConnectButtonLookAndFeel, FillsACapsuleWithTheStateColour)
{
    ui::ConnectButtonLookAndFeel lookAndFeel;
    juce::TextButton button;
    button.setSize (200, 40);

    const juce::Colour red (0xffe40009);
    struct Case { bool over, down; juce::uint32 expected; };

    for (const auto& c : { Case { false, false, 0xffe40009 }, Case { true, false, 0xffa20006 },
                           Case { false, true, 0xff730004 } })
    {
        const auto image = paintButtonBackground (lookAndFeel, button, red, c.over, c.down);
        EXPECT_EQ (image.getPixelAt (100, 20).getARGB(), c.expected);
        // Capsule: the corners stay empty, the ends are round.
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (199, 39).getAlpha(), 0);
        // A round end of radius 20 reaches furthest left at half height, so pixel 1 is already
        // fully covered there while the corner is empty.
        EXPECT_EQ (image.getPixelAt (1, 20).getARGB(), c.expected);
    }
}

TEST (ConnectButtonLookAndFeel, DisabledButtonKeepsItsFullFill)
{
    ui::ConnectButtonLookAndFeel lookAndFeel;
    juce::TextButton button ("Connecting...");
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xffe02020));
    button.setLookAndFeel (&lookAndFeel);
    button.setBounds (0, 0, 251, 40);
    // JUCE's own look and feel draws a disabled button at half opacity; the expectation below
    // demands the full colour.
    button.setEnabled (false);

    const auto snapshot = button.createComponentSnapshot (button.getLocalBounds(), false);
    // The pixel lies near the left end, away from the centred caption, so it shows the fill alone.
    EXPECT_EQ (snapshot.getPixelAt (20, 20).getARGB(), 0xffe02020u);

    // JUCE requires that no component still uses a look and feel when it is destroyed, so the
    // button lets go of it first.
    button.setLookAndFeel (nullptr);
}

TEST (UrlButtonLookAndFeel, DrawsOnlyAFaintUnderlineInsetBy38Pixels)
{
    ui::UrlButtonLookAndFeel lookAndFeel;
    juce::TextButton button;
    button.setSize (375, 40);

    for (const bool over : { false, true })
    {
        // One flag feeds both states: the button is drawn once idle and once hovered and pressed,
        // and both must look the same.
        const auto image = paintButtonBackground (lookAndFeel, button, juce::Colour (0x00000000), over, over);

        EXPECT_EQ (image.getPixelAt (37, 39).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (38, 39).getAlpha(), 0x80);
        // The button is 375 wide, so with 38 pixels left free on each side the line covers x = 38
        // to 336, in the bottom row only.
        EXPECT_EQ (image.getPixelAt (336, 39).getAlpha(), 0x80);
        EXPECT_EQ (image.getPixelAt (337, 39).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (187, 38).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (187, 0).getAlpha(), 0);
        // The image stores premultiplied pixels, so the grey may come back one step darker.
        EXPECT_NEAR (image.getPixelAt (187, 39).getRed(), 0x42, 1);
        EXPECT_EQ (image.getPixelAt (187, 39).getRed(), image.getPixelAt (187, 39).getBlue());
    }
}

TEST (GenericButtonLookAndFeel, WritesEveryButtonInRobotoMedium14)
{
    ui::ConnectButtonLookAndFeel connect;
    ui::UrlButtonLookAndFeel link;
    juce::TextButton button;

    for (auto* lookAndFeel : { static_cast<ui::BaseButtonLookAndFeel*> (&connect),
                               static_cast<ui::BaseButtonLookAndFeel*> (&link) })
    {
        // A font size derived from the button height, as JUCE does by default, would differ at a
        // height of 10; the size here has to stay at 14.
        for (const int height : { 10, 40, 120 })
        {
            const auto font = lookAndFeel->getTextButtonFont (button, height);
            EXPECT_FLOAT_EQ (font.getHeight(), 14.0f);
            EXPECT_EQ (font.getTypefacePtr()->getName(), "Roboto");
            EXPECT_EQ (font.getTypefacePtr()->getStyle(), "Medium");
        }
    }
}

TEST (Fonts, AreBuiltFromTheEmbeddedRobotoFaces)
{
    // The fonts are set up before the table below takes their addresses.
    ui::initialiseFonts();

    struct Case { const juce::Font* font; float height; const char* style; };
    const Case cases[] = {
        { &ui::titleFont(), 30.0f, "Medium" },
        { &ui::mediumFont(), 14.0f, "Medium" },
        { &ui::bodyFont(), 16.0f, "Regular" },
        { &ui::boldFont(), 14.0f, "Bold" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.style);
        EXPECT_FLOAT_EQ (c.font->getHeight(), c.height);
        EXPECT_EQ (c.font->getTypefacePtr()->getName(), "Roboto");
        EXPECT_EQ (c.font->getTypefacePtr()->getStyle(), c.style);
        // A width above zero shows that the face can measure text and does not merely carry the
        // right name.
        EXPECT_GT (c.font->getStringWidthFloat ("Orvik GO"), 0.0f);
    }
}

TEST (ProgressBarStripes, RepeatEveryTwoHeightsAsForwardSlashes)
{
    // A 5-pixel bar at progress 0.5 of 100 pixels, phase 0: stripes start at 0, 10, ..., 50.
    const auto stripes = ui::progressBarStripes (100, 5, 0.5, 0);
    EXPECT_EQ (countStripes (stripes), 6);

    const auto bounds = stripes.getBounds();
    EXPECT_FLOAT_EQ (bounds.getX(), -5.0f);  // bottom edge of the first stripe
    // The last stripe starts at 50 and its top edge is 5 wide, so it ends at 55, past the
    // progress.
    EXPECT_FLOAT_EQ (bounds.getRight(), 55.0f);
    EXPECT_FLOAT_EQ (bounds.getHeight(), 5.0f);

    // The top edge lies half a period to the right of the bottom edge.
    EXPECT_TRUE (stripes.contains (4.0f, 0.5f));
    // The first stripe spans x = -0.5 to 4.5 at y = 0.5, but -4.5 to 0.5 at y = 4.5. So x = -4 is
    // outside near the top and inside near the bottom, which fixes the direction of the slant.
    EXPECT_FALSE (stripes.contains (-4.0f, 0.5f));
    EXPECT_TRUE (stripes.contains (-4.0f, 4.5f));
    // At y = 2.5 the first stripe ends at 2.5 and the second begins at 7.5.
    EXPECT_FALSE (stripes.contains (7.0f, 2.5f)); // the gap between two stripes
}

TEST (ProgressBarStripes, MoveOnePixelLeftEvery15Milliseconds)
{
    struct Case { juce::uint32 counter; float left; };

    // The shift is counter / 15 in whole numbers, modulo the period of 10, and is taken off -5. So
    // 14 gives no shift, 135 gives 9 (-14), 150 wraps back to 0, and 15045 gives 1003, hence 3
    // (-8).
    for (const auto& c : { Case { 14, -5.0f }, Case { 15, -6.0f }, Case { 30, -7.0f }, Case { 135, -14.0f },
                           Case { 150, -5.0f }, Case { 1000 * 15 + 3 * 15, -8.0f } })
    {
        SCOPED_TRACE (c.counter);
        EXPECT_FLOAT_EQ (ui::progressBarStripes (100, 5, 0.0, c.counter).getBounds().getX(), c.left);
    }
}

TEST (ProgressBarStripes, AtZeroProgressCoverTheLeftEdgeAndAtMostOneAndAHalfPeriods)
{
    // 300 milliseconds are two full periods; steps of 5 visit each one-pixel shift several times,
    // also between two moves.
    for (juce::uint32 counter = 0; counter < 20 * 15; counter += 5)
    {
        const auto bounds = ui::progressBarStripes (295, 5, 0.0, counter).getBounds();
        EXPECT_LE (bounds.getX(), 0.0f) << counter;
        EXPECT_LE (bounds.getRight(), 15.0f) << counter;
        EXPECT_GE (bounds.getRight(), 5.0f) << counter;
    }
}

TEST (ProgressBarStripes, ReachOnePeriodPastTheProgress)
{
    for (juce::uint32 counter = 0; counter < 10 * 15; counter += 15)
    {
        // At each of the ten shifts the last stripe has to reach the end of a full bar, and may
        // pass it by less than one and a half periods.
        const auto bounds = ui::progressBarStripes (200, 5, 1.0, counter).getBounds();
        EXPECT_GE (bounds.getRight(), 200.0f) << counter;
        EXPECT_LT (bounds.getRight(), 215.0f) << counter;
    }
}

TEST (ProgressBarStripes, NoneOnABarWithoutHeight)
{
    // The period is two heights, so a height of 0 leaves no distance at which stripes could
    // repeat; the path has to be empty whatever the counter is.
    EXPECT_TRUE (ui::progressBarStripes (200, 0, 0.5, 12345).isEmpty());
}

TEST (ProgressBarLookAndFeel, DrawsACapsuleTrackInTheBackgroundColour)
{
    ui::ProgressBarLookAndFeel lookAndFeel;
    // juce::ProgressBar keeps a reference to this variable, so it is declared before the bar and
    // outlives it.
    double progress = 0.0;
    juce::ProgressBar bar (progress);
    bar.setColour (juce::ProgressBar::backgroundColourId, juce::Colour (0xff646464));
    bar.setColour (juce::ProgressBar::foregroundColourId, juce::Colour (0xffe40009));
    bar.setSize (295, 5);

    juce::Image image (juce::Image::ARGB, 295, 5, true);
    {
        // The inner block ends the graphics context before pixels are read, so no drawing is still
        // pending.
        juce::Graphics g (image);
        lookAndFeel.drawProgressBar (g, bar, 295, 5, 0.0, {});
    }

    // Stripes reach at most 15 pixels at progress 0; beyond them lies the bare track.
    EXPECT_EQ (image.getPixelAt (200, 2).getARGB(), 0xff646464u);
    EXPECT_EQ (image.getPixelAt (20, 2).getARGB(), 0xff646464u);
    // Radius 2.5: the corner pixels are only partly covered.
    EXPECT_LT (image.getPixelAt (294, 0).getAlpha(), 0xff);
    EXPECT_LT (image.getPixelAt (294, 4).getAlpha(), 0xff);
}
