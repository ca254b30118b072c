#include "ui/shell/window_events.h"

WindowEvents& WindowEvents::instance()
{
    static WindowEvents events;
    return events;
}
