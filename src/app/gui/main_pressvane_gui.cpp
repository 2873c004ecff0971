// pressvane-gui: the service with its window.
#include "app/gui/GuiService.h"
#include "platform/TimeZone.h"

int main(int argc, char** argv) {
    pv::platform::ReadTimeZoneOnce();
    return pv::gui::RunGuiService(argc, argv);
}
