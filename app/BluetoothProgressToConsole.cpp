/*
 * Each report becomes one standard-output line, flushed at once by std::endl; the result is stored
 * before its line is printed.
 */
#include "app/BluetoothProgressToConsole.h"

#include <iostream>

namespace app
{
void BluetoothProgressToConsole::onProgress (int32_t percent)
{
    std::cout << "BT update progress " << percent << std::endl;
}

void BluetoothProgressToConsole::onResult (int32_t value)
{
    result = value;
    std::cout << "BT firmware updated with result " << value << std::endl;
}
} // namespace app
