// The controls' test host serves the views' tests too.
#include "ui/controls/tests/VXControlsTestHost.cpp"
