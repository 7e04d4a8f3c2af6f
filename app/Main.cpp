#include "app/FerrunFwUpgradeLauncherApplication.h"

START_JUCE_APPLICATION (FerrunFwUpgradeLauncherApplication)
