#include "app/ConsoleLineSink.h"

#include "protocol/ReportLines.h"

#include <iostream>

namespace app
{
void installConsoleLineSink()
{
    protocol::setLineSink ([] (protocol::LineStream stream, const std::string& line)
                     {
                         auto& out = stream == protocol::LineStream::failure ? std::cerr : std::cout;
                         out << line << std::endl;
                     });
}
} // namespace app
