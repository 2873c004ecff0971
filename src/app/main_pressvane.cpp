// pressvane: the headless service.
#include <string>
#include <vector>

#include "app/ConsoleService.h"
#include "platform/TimeZone.h"

// Reads the time zone first, then runs the console service on the arguments after the program
// name, and on that name.
int main(int argc, char** argv) {
    pv::platform::ReadTimeZoneOnce();
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return pv::RunConsoleService(arguments, argc > 0 ? argv[0] : "");
}
