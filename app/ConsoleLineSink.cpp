#include "app/ConsoleLineSink.h"

#include "platform/LineSink.h"

#include <iostream>

namespace app
{
void installConsoleLineSink()
{
    platform::setLineSink ([] (platform::LineStream stream, const std::string& line)
                     {
                         auto& out = stream == platform::LineStream::failure ? std::cerr : std::cout;
                         out << line << std::endl;
                     });
}
} // namespace app
