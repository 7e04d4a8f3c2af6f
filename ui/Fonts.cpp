/*
 * Keeps four fonts in one shared set that is built on first need and handed out by reference. Each
 * accessor goes through fonts(), which calls initialiseFonts() first and so finds the set filled.
 * releaseFonts() empties it, after which references obtained earlier dangle, so a caller that
 * outlives the release must hold a copy.
 */
#include "ui/Fonts.h"

#include <BinaryData.h>

#include <memory>

namespace ui
{
namespace
{
struct FontSet
{
    juce::Font title, medium, body, bold;
};

std::unique_ptr<FontSet>& fontSet()
{
    static std::unique_ptr<FontSet> fonts;
    return fonts;
}

juce::Font makeFont (const char* data, int size, float height)
{
    juce::Font font (juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size)));
    font.setHeight (height);
    return font;
}

// An accessor reached before initialiseFonts() still gets the right font rather than JUCE's default.
const FontSet& fonts()
{
    initialiseFonts();
    return *fontSet();
}
} // namespace

void initialiseFonts()
{
    // The set has no lock; staying on the message thread keeps two builds from overlapping.
    JUCE_ASSERT_MESSAGE_THREAD

    auto& fonts = fontSet();

    if (fonts != nullptr)
        return;

    // The initialisers go by position and must follow FontSet's order: title, medium, body, bold.
    fonts = std::make_unique<FontSet> (FontSet {
        makeFont (BinaryData::RobotoMedium_ttf, BinaryData::RobotoMedium_ttfSize, 30.0f),
        makeFont (BinaryData::RobotoMedium_ttf, BinaryData::RobotoMedium_ttfSize, 14.0f),
        makeFont (BinaryData::RobotoRegular_ttf, BinaryData::RobotoRegular_ttfSize, 16.0f),
        makeFont (BinaryData::RobotoBold_ttf, BinaryData::RobotoBold_ttfSize, 14.0f) });
}

void releaseFonts()
{
    fontSet().reset();
}

const juce::Font& titleFont()  { return fonts().title; }
const juce::Font& mediumFont() { return fonts().medium; }
const juce::Font& bodyFont()   { return fonts().body; }
const juce::Font& boldFont()   { return fonts().bold; }
} // namespace ui
