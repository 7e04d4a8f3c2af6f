#pragma once

class MainComponent;

/** Identifies the connected amplifier (identifyAmplifier) on the message thread and shows what
    comes next: the "Wrong Device", "You're Up-to-Date" or Failed screen (after printing the line
    that says what failed), or the connected screen with its rows and the plan of what is due,
    after which monitoring starts again. */
void showIdentification (MainComponent& owner);
