/*
 * Lets JUCE supply the program's entry point and start the application object.
 */
#include "app/UpdaterApplication.h"

START_JUCE_APPLICATION (app::UpdaterApplication)
