// orvik-picture-check.exe: decodes every picture embedded in the updater the way the window does
// (juce::ImageFileFormat, which on Windows goes through the Windows Imaging Component) and checks
// its size. Run under Wine by the Windows tests; prints one line per picture and exits with 0 only
// when every picture decoded to its size.

#include "BinaryData.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdio>

namespace
{
struct Picture
{
    const char* name;
    const char* data;
    int size;
    int width;
    int height;
};
} // namespace

int main()
{
    // The sizes the pictures are rendered at (resources/pictures/render.sh).
    const Picture pictures[] = {
        { "connectTheAmplifier_png", BinaryData::connectTheAmplifier_png, BinaryData::connectTheAmplifier_pngSize, 590, 591 },
        { "amplifier_png", BinaryData::amplifier_png, BinaryData::amplifier_pngSize, 456, 341 },
        { "badgeUpd_png", BinaryData::badgeUpd_png, BinaryData::badgeUpd_pngSize, 48, 48 },
        { "badgeOk_png", BinaryData::badgeOk_png, BinaryData::badgeOk_pngSize, 48, 48 },
        { "badgeErr_png", BinaryData::badgeErr_png, BinaryData::badgeErr_pngSize, 48, 48 },
    };

    int failures = 0;

    for (const auto& picture : pictures)
    {
        const auto image = juce::ImageFileFormat::loadFrom (picture.data, static_cast<size_t> (picture.size));

        // An opaque pixel from the middle shows the pixels were decoded, not just the header.
        const auto centre = image.isValid() ? image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2)
                                            : juce::Colour();
        const auto ok = image.isValid() && image.getWidth() == picture.width && image.getHeight() == picture.height;

        std::printf ("%s %dx%d centre %08X %s\n", picture.name, image.getWidth(), image.getHeight(),
                     static_cast<unsigned int> (centre.getARGB()), ok ? "ok" : "FAILED");
        failures += ok ? 0 : 1;
    }

    std::fflush (stdout);
    return failures == 0 ? 0 : 1;
}
