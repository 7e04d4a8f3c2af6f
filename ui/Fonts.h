#pragma once

#include <juce_graphics/juce_graphics.h>

/** The window's four fonts, built once from the Roboto typefaces compiled into the program. */
namespace ui
{
/** Builds the four fonts from the embedded typefaces. Call once on the message thread at start-up,
    before any window exists; later calls do nothing. */
void initialiseFonts();

/** Drops the fonts and their typefaces; call at shutdown, before JUCE itself shuts down.
    An accessor used afterwards builds them again. */
void releaseFonts();

/** Roboto Medium, height 30: screen titles. */
const juce::Font& titleFont();

/** Roboto Medium, height 14: descriptions, hints and every text button. */
const juce::Font& mediumFont();

/** Roboto Regular, height 16: values of the information rows and the toast. */
const juce::Font& bodyFont();

/** Roboto Bold, height 14: names of the information rows. */
const juce::Font& boldFont();
} // namespace ui
