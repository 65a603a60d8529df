// The controls' test host serves the tools' tests too.
#include "ui/controls/tests/VXControlsTestHost.cpp"
