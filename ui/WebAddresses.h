#pragma once

/** Web pages the window opens in the default browser, kept in one place.

    PLACEHOLDERS: these are not the maker's real addresses (the .example domain is reserved and
    never resolves). Replace them with the product page and help-centre pages before a release. */
namespace ui::web
{
/** The amplifier's product page ("Learn more about Orvik GO"). */
inline constexpr const char* productPage = "https://www.orvik-audio.example/products/orvik-go";

/** The help centre's support request form ("Help Center"). */
inline constexpr const char* supportRequestForm = "https://support.orvik-audio.example/hc/requests/new";

/** Help-centre article with the video tutorial on updating the amplifier family's firmware
    (" Download " on the wrong-device screen for an Orvik 40). */
inline constexpr const char* orvik40UpdaterPage =
    "https://support.orvik-audio.example/hc/articles/firmware-update-video-tutorial";

/** Help-centre article on updating the firmware of the Orvik MINI class ("Download" on the
    wrong-device screen for an Orvik MINI). */
inline constexpr const char* miniUpdaterPage =
    "https://support.orvik-audio.example/hc/articles/orvik-mini-firmware-update";
} // namespace ui::web
