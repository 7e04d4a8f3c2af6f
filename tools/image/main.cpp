// orvik-image-tool: writes deterministic MCU firmware images for building and testing the
// updater, and shows the information block of an image file.

#include "tools/image/ImageGenerator.h"
#include "update/FirmwareImage.h"
#include "update/vendor/BluetoothFirmwareFile.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

namespace
{
int usage()
{
    // Goes to stderr and returns 2, the exit code for a bad command line, so callers can return
    // this call directly. Failed file access gives 1 instead.
    std::cerr << "Usage:\n"
                 "  orvik-image-tool --write FILE --size N --version a.b.c.d [--seed S]\n"
                 "                   [--bt-version TEXT] [--device-name XXXX]\n"
                 "  orvik-image-tool --info FILE\n"
                 "  orvik-image-tool --write-bt FILE --version TEXT [--size N] [--seed S]\n"
                 "                   (a Bluetooth module firmware file, see docs/bluetooth-firmware.md)\n";
    return 2;
}

bool parseNumber (const std::string& text, uint64_t& value)
{
    // strtoull() alone would accept leading spaces and a sign, and turn "-1" into a huge number.
    // The largest 19-digit number is below 2^64, so the conversion cannot overflow; every 20-digit
    // text is refused, even one that would fit. On failure value is left untouched.
    if (text.empty() || text.find_first_not_of ("0123456789") != std::string::npos || text.size() > 19)
        return false;

    value = std::strtoull (text.c_str(), nullptr, 10);
    return true;
}

int writeImage (int argc, char** argv)
{
    imagetool::ImageRecipe recipe;
    std::string path;
    bool haveSize = false, haveVersion = false;

    // Arguments are read as pairs of option and value, starting with the --write that selected
    // this function, so the output path needs no separate handling. A repeated option replaces the
    // earlier value.
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];

        // Tested before the option's name is looked at, so an unknown option in last place is also
        // reported as missing its value.
        if (i + 1 >= argc)
        {
            std::cerr << "Missing value after " << option << "\n";
            return usage();
        }

        const std::string value = argv[++i];
        uint64_t number = 0;

        if (option == "--write")
            path = value;
        else if (option == "--size")
        {
            if (! parseNumber (value, number) || static_cast<int64_t> (number) >= update::FirmwareImage::maxSize)
            {
                std::cerr << "Invalid size '" << value << "': give a byte count below 268435456\n";
                return 2;
            }

            recipe.size = static_cast<size_t> (number);
            haveSize = true;
        }
        else if (option == "--version")
        {
            if (! imagetool::parseVersion (value, recipe.version))
            {
                std::cerr << "Invalid version '" << value << "': expected a.b.c.d with numbers 0-255\n";
                return 2;
            }

            haveVersion = true;
        }
        else if (option == "--seed")
        {
            if (! parseNumber (value, number))
            {
                std::cerr << "Invalid seed '" << value << "'\n";
                return 2;
            }

            recipe.seed = number;
        }
        else if (option == "--bt-version" || option == "--device-name")
        {
            // Refused here because the generator would silently cut the text to the four bytes its
            // field holds.
            if (value.size() > 4)
            {
                std::cerr << option << " takes at most four characters\n";
                return 2;
            }

            (option == "--bt-version" ? recipe.btVersion : recipe.deviceName) = value;
        }
        else
        {
            std::cerr << "Unknown option " << option << "\n";
            return usage();
        }
    }

    if (path.empty() || ! haveSize || ! haveVersion)
        return usage();

    const auto image = imagetool::generateImage (recipe);
    // Opening truncates an existing file, so it waits until the options have been checked and the
    // image built. A bad command line leaves the old file alone.
    std::ofstream file (path, std::ios::binary | std::ios::trunc);

    if (file)
        file.write (reinterpret_cast<const char*> (image.data()), static_cast<std::streamsize> (image.size()));

    // The stream buffers its output, so a full disk may show up only at the flush. Left to the
    // destructor, that error would be lost and the tool would exit with 0.
    if (! file || ! (file.flush()))
    {
        std::cerr << "Cannot write " << path << "\n";
        return 1;
    }

    // A small image is still a success: the file is complete, and the note goes to stderr without
    // changing the exit code.
    if (! imagetool::hasInfoBlock (image.size()))
        std::cerr << "Note: an image of " << image.size() << " bytes is too small for an information block\n";

    return 0;
}

int writeBluetoothFile (int argc, char** argv)
{
    std::string path, version;
    // Size and seed are optional here, unlike the size for --write, and the defaults make repeated
    // runs ask for the same payload.
    uint64_t size = 65536, seed = 1;

    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];

        if (i + 1 >= argc)
        {
            std::cerr << "Missing value after " << option << "\n";
            return usage();
        }

        const std::string value = argv[++i];

        if (option == "--write-bt")
            path = value;
        else if (option == "--version")
            version = value;
        else if (option == "--size")
        {
            // parseNumber() writes straight into size, replacing the default. Zero is refused here
            // although --write accepts it, since the payload needs at least one byte.
            if (! parseNumber (value, size) || size == 0 || size > bluetoothfw::maxPayloadSize)
            {
                std::cerr << "Invalid size '" << value << "': give a payload of 1 to "
                          << bluetoothfw::maxPayloadSize << " bytes\n";
                return 2;
            }
        }
        else if (option == "--seed")
        {
            if (! parseNumber (value, seed))
            {
                std::cerr << "Invalid seed '" << value << "'\n";
                return 2;
            }
        }
        else
        {
            std::cerr << "Unknown option " << option << "\n";
            return usage();
        }
    }

    if (path.empty())
        return usage();

    // An omitted --version arrives here as empty text, so it gets this message rather than the
    // usage text.
    if (! bluetoothfw::isValidVersionText (version))
    {
        std::cerr << "Invalid version '" << version << "': give 1 to 4 printable ASCII characters\n";
        return 2;
    }

    const auto bytes = bluetoothfw::buildFirmwareFile (version, bluetoothfw::samplePayload (static_cast<size_t> (size), seed));
    std::ofstream file (path, std::ios::binary | std::ios::trunc);

    if (file)
        file.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));

    if (! file || ! (file.flush()))
    {
        std::cerr << "Cannot write " << path << "\n";
        return 1;
    }

    return 0;
}

// Prints the information block and checks it against the file. The exit code is 0 only when both
// the stored length and the stored checksum match, so a script can use it as a test; an unreadable
// or too short image gives 1.
int showInfo (const std::string& path)
{
    update::FirmwareImage image;
    const auto result = image.load (path);

    if (result != update::FirmwareImage::LoadResult::loaded)
    {
        std::cerr << path << " " << update::FirmwareImage::describe (result) << "\n";
        return 1;
    }

    const auto size = static_cast<size_t> (image.size());
    std::cout << "Image size: " << size << " bytes\n";

    // Must come before the block is read: it lies at offset 1024, and parsing it in a shorter
    // image would read past the end of the data.
    if (! imagetool::hasInfoBlock (size))
    {
        std::cout << "No information block: the image is shorter than 1116 bytes\n";
        return 1;
    }

    const auto info = protocol::bootloader::FwInfo::fromBytes (image.data() + update::FirmwareImage::infoBlockOffset);
    const auto words = update::FirmwareImage::wordLength (size);
    // Cast to the signed type of the stored field, so that both numbers compare and print alike
    // when the top bit is set.
    const auto sum = static_cast<int32_t> (update::FirmwareImage::checksum (image.data(), size));
    // Lengths are compared in whole words, so one to three stray bytes at the end of the file do
    // not cause a mismatch.
    const bool lengthMatches = info.fwLength == words;
    const bool checksumMatches = info.checksum == sum;

    std::cout << "Device Name: " << protocol::bootloader::shortText (info.deviceName) << "\n"
              << "Bootloader Version: " << protocol::bootloader::versionText (info.bootloaderVersion) << "\n"
              << "FW Version: " << info.mcuVersionText() << "\n"
              << "FW Length: " << info.fwLength << " words (" << (lengthMatches ? "matches" : "does not match")
              << " the file's " << words << " whole words)\n"
              << "Checksum: " << info.checksum << " (" << (checksumMatches ? "matches" : "does not match")
              << " the computed " << sum << ")\n";

    // Sector values are printed as stored. They are not recomputed and have no effect on the exit
    // code.
    for (size_t i = 0; i < info.sectors.size(); ++i)
        std::cout << "Sector " << i << ": length " << info.sectors[i].length
                  << " words, checksum " << info.sectors[i].checksum << "\n";

    std::cout << "Device Type Code: " << info.deviceTypeCode << "\n"
              << "BT Version: " << info.btVersionText() << "\n";

    return lengthMatches && checksumMatches ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    // The mode must be the first argument: "--size 2048 --write FILE" ends in the usage text.
    // --info takes exactly one path, while the two writing modes get the whole command line and
    // report their own errors.
    if (argc == 3 && std::string (argv[1]) == "--info")
        return showInfo (argv[2]);

    if (argc >= 2 && std::string (argv[1]) == "--write")
        return writeImage (argc, argv);

    if (argc >= 2 && std::string (argv[1]) == "--write-bt")
        return writeBluetoothFile (argc, argv);

    return usage();
}
