// The shared table of console runs (ConsoleCases.h), run with the Linux updater over both
// variants of the virtual MIDI ports: the Unix-socket ports and the TCP ports.

#include "e2e/ConsoleCaseRunner.h"

namespace
{
consolecases::Launcher linuxLauncher (bool tcp)
{
    consolecases::Launcher launcher;
    launcher.command = { ORVIK_UPDATER_PATH };
    launcher.tcpPorts = tcp;
    launcher.folderAsSeen = [] (const std::string& folder) { return folder + "/"; };
    return launcher;
}

class ConsoleCasesTest : public testing::TestWithParam<std::tuple<bool, consolecases::Case>>
{
};
} // namespace

TEST_P (ConsoleCasesTest, PrintsTheSameLinesOnEitherVariantOfThePorts)
{
    consolecases::runCase (std::get<1> (GetParam()), linuxLauncher (std::get<0> (GetParam())));
}

INSTANTIATE_TEST_SUITE_P (Console, ConsoleCasesTest,
                          testing::Combine (testing::Bool(), testing::ValuesIn (consolecases::cases())),
                          [] (const auto& test)
                          {
                              return std::string (std::get<0> (test.param) ? "Tcp" : "Unix") + "_" + std::get<1> (test.param).name;
                          });
