#include "app/ConsoleLineSink.h"

#include "protocol/ReportLines.h"

#include <iostream>

void installConsoleLineSink()
{
    qm::setLineSink ([] (qm::LineStream stream, const std::string& line)
                     {
                         auto& out = stream == qm::LineStream::failure ? std::cerr : std::cout;
                         out << line << std::endl;
                     });
}
