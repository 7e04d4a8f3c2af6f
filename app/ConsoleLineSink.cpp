/*
 * Routes each line by its stream: log-only lines go to the run log, the others to standard error
 * or standard output. The installed function shares ownership of the log, so the log lives at
 * least as long as that function does.
 */
#include "app/ConsoleLineSink.h"

#include "platform/LineSink.h"

#include <iostream>

namespace app
{
void installConsoleLineSink (std::shared_ptr<RunLog> log)
{
    platform::setLineSink ([log = std::move (log)] (platform::LineStream stream, const std::string& line)
                     {
                         if (stream == platform::LineStream::logOnly)
                         {
                             if (log != nullptr)
                                 log->write (line);

                             return;
                         }

                         auto& out = stream == platform::LineStream::failure ? std::cerr : std::cout;
                         out << line << std::endl;
                     });
}
} // namespace app
