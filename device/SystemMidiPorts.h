#pragma once

#include "device/MidiPortBackend.h"

namespace device
{
/** The operating system's MIDI ports, through juce::MidiInput and juce::MidiOutput, with the
    USB location of each port's device where the system tells it. */
class SystemMidiPorts final : public MidiPortBackend
{
public:
    juce::StringArray getInputNames() override;
    juce::StringArray getOutputNames() override;
    PortList listInputs() override;
    PortList listOutputs() override;
    std::unique_ptr<MidiInputPort> openInput (int index, MidiPortCallback* callback) override;
    std::unique_ptr<MidiOutputPort> openOutput (int index) override;
};
} // namespace device
